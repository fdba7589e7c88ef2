"use strict";

// navigator.setAppBadge() and clearAppBadge(). WebKitGTK has none, and the WebView2
// runtime's, where it has one, badges an installed web app, never this program's
// window, so the shell's take their place. Runs in every frame at document start; only
// a top document can set the badge, and only one of an origin the shell grants (the
// shell refuses the others), so a frame's call is refused here at once.
(function () {
  if (typeof Navigator === "undefined") {
    return;
  }
  const bridge = window["@NAMING_bridge_global@"];
  const topDocument = window === window.top;

  function refused() {
    return Promise.reject(new DOMException("Only the application's top document has a badge", "NotAllowedError"));
  }

  // [EnforceRange] unsigned long long, as the web's own reads the count.
  function count(value) {
    const number = Number(value);
    if (!Number.isFinite(number) || number < 0 || number > Number.MAX_SAFE_INTEGER) {
      throw new TypeError("The badge's count is out of range");
    }
    return Math.trunc(number);
  }

  function send(args) {
    if (!topDocument || !bridge) {
      return refused();
    }
    return bridge.invoke("plugin:notification|set_app_badge", args).then(() => undefined);
  }

  function define(name, method) {
    Object.defineProperty(Navigator.prototype, name, {
      value: { [name]: method }[name],
      writable: true,
      enumerable: true,
      configurable: true,
    });
  }

  define("setAppBadge", function (contents) {
    try {
      return send(contents === undefined ? {} : { count: count(contents) });
    } catch (error) {
      return Promise.reject(error);
    }
  });
  define("clearAppBadge", function () {
    return send({ count: 0 });
  });
})();
