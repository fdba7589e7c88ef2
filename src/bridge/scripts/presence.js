// Marks the page as running inside the shell and creates the bridge object.
(function () {
  Object.defineProperty(window, "@NAMING_presence_flag@", { value: true });
  if (!window["@NAMING_bridge_global@"]) {
    window["@NAMING_bridge_global@"] = { plugins: {} };
  }
})();
