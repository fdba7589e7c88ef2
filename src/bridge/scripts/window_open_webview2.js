// window.open gives null and opens nothing. The host marks every new-window request
// handled without a new web view, and WebView2 then hands the opener a dummy window
// object; a request with "noopener" is answered null by the browser itself (HTML's
// window open steps), and "_blank" keeps it from navigating this or a named frame.
(function () {
  const open = window.open;
  if (typeof open !== "function") return;
  window.open = function (url) {
    return open.call(window, url === undefined ? "" : url, "_blank", "noopener");
  };
})();
