// The page end of event delivery. The shell calls the dispatch function with one
// delivery record and the ids of the listeners it reaches in this document; each
// listener still recorded here gets its own copy of the record with its id.
(function () {
  const bridge = window["@NAMING_bridge_global@"];
  Object.defineProperty(window, "@NAMING_event_dispatch_function@", {
    value: function (delivery, ids) {
      const all = window["@NAMING_event_listeners_object@"];
      const listeners = all && all[delivery.event];
      if (!listeners) {
        return;
      }
      for (const id of ids) {
        const record = listeners[id];
        if (record) {
          bridge.runCallback(record.handlerId, { event: delivery.event, payload: delivery.payload, id });
        }
      }
    },
  });
})();
