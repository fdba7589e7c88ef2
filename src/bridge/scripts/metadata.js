// Tells the page which window and web view it runs in.
(function () {
  const label = __LABEL__;
  Object.defineProperty(window["@NAMING_bridge_global@"], "metadata", {
    value: { currentWindow: { label }, currentWebview: { label } },
  });
})();
