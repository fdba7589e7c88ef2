// Hands one notification event to the bridge callback of the document that made the
// notification. The shell appends the call: (origin, callback, message). A document of
// another origin gets nothing, whatever its scripts have done to the bridge, and a
// callback that no longer exists (a later document) is no error.
(function (origin, callback, message) {
  if (window.location.origin !== origin) {
    return;
  }
  const bridge = window["@NAMING_bridge_global@"];
  if (bridge && bridge.callbacks && bridge.callbacks.has(callback)) {
    bridge.runCallback(callback, message);
  }
})
