// Records how pages reach the bridge: directly ("brownfield").
(function () {
  Object.defineProperty(window["@NAMING_bridge_global@"], "@NAMING_pattern_record@", {
    value: Object.freeze({ pattern: __PATTERN__ }),
  });
})();
