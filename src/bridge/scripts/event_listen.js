// Records a new listener in this document, called by the shell with the event name,
// the listener id, its target and its callback id. The record stays until the page
// goes; unregisterListener releases only the callback.
(function (event, id, target, handlerId) {
  const name = "@NAMING_event_listeners_object@";
  if (!Object.prototype.hasOwnProperty.call(window, name)) {
    Object.defineProperty(window, name, { value: Object.create(null) });
  }
  const listeners = window[name];
  if (!listeners[event]) {
    listeners[event] = Object.create(null);
  }
  Object.defineProperty(listeners[event], id, { value: { target, handlerId }, configurable: true });
})
