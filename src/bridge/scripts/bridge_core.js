// The page's entry point into the shell: invoke, and the callback table behind it.
(function () {
  const bridge = window["@NAMING_bridge_global@"];
  const SCHEME_PREFIX = __SCHEME_PREFIX__;
  const SCHEME_SUFFIX = __SCHEME_SUFFIX__;
  const callbacks = new Map();

  // Random, so that no page script can guess the id of another caller, and never
  // one still in use: with thousands of calls waiting, two draws meet now and then,
  // and the later callback would take the earlier one's place and its answer.
  const draw = new Uint32Array(1);
  function freshId() {
    let id;
    do {
      id = window.crypto.getRandomValues(draw)[0];
    } while (callbacks.has(id));
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function transformCallback(callback, once = false) {
    const id = freshId();
    callbacks.set(id, (data) => {
      if (once) {
        unregisterCallback(id);
      }
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        "No callback with id " + id + ". This can happen when the page was reloaded " +
          "while the shell was still working on an asynchronous operation."
      );
    }
  }

  // Calls made before the router exists wait for it, in order.
  const waiting = [];
  let checking = false;

  function whenRouterExists() {
    if (bridge.ipc) {
      checking = false;
      waiting.splice(0).forEach((message) => bridge.ipc(message));
    } else {
      setTimeout(whenRouterExists, 50);
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((failure) => {
        reject(failure);
        unregisterCallback(callback);
      }, true);
      const message = { cmd, callback, error, payload, options };
      if (bridge.ipc) {
        bridge.ipc(message);
      } else {
        waiting.push(message);
        if (!checking) {
          checking = true;
          whenRouterExists();
        }
      }
    });
  }

  function convertFileSrc(filePath, protocol = "asset") {
    return SCHEME_PREFIX + protocol + SCHEME_SUFFIX + encodeURIComponent(filePath);
  }

  const members = {
    convertFileSrc,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    invoke,
  };
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(bridge, name, { value });
  }
})();
