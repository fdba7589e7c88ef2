// Routes each invoke message according to the bridge pattern.
(function () {
  const bridge = window["@NAMING_bridge_global@"];
  const pattern = bridge["@NAMING_pattern_record@"].pattern;

  function ipc(message) {
    if (pattern === "brownfield") {
      bridge.postMessage(message);
    } else if (pattern === "isolation") {
      console.error("The isolation pattern is not available in this shell.");
    } else {
      console.error("Unknown bridge pattern: " + pattern);
    }
  }

  Object.defineProperty(bridge, "ipc", { value: Object.freeze(ipc) });
})();
