// The event set's page object. Removing a listener is two steps: the page calls
// unlisten for the shell's record, and this for its own callback.
Object.defineProperty(window, "@NAMING_event_plugin_global@", {
  value: Object.freeze({
    unregisterListener(event, id) {
      const all = window["@NAMING_event_listeners_object@"];
      const listeners = all && all[event];
      const record = listeners && listeners[id];
      if (record) {
        window["@NAMING_bridge_global@"].unregisterCallback(record.handlerId);
      }
    },
  }),
});
