// The bridge's transport. The invoke key lives only in this closure: page code cannot
// read it from the bridge object, and the shell drops calls that lack it.
(function () {
  const INVOKE_KEY = __INVOKE_KEY__;
  const IPC_URL = __IPC_URL__;
  const BRIDGE = "@NAMING_bridge_global@";
  const SERIALIZE_HOOK = "@NAMING_serialize_hook_key@";
  const CALLBACK_HEADER = "@NAMING_callback_header@";
  const ERROR_HEADER = "@NAMING_error_header@";
  const INVOKE_KEY_HEADER = "@NAMING_invoke_key_header@";
  const RESPONSE_HEADER = "@NAMING_response_kind_header@";
  const INVOKE_KEY_FIELD = "@NAMING_invoke_key_field@";

  // Set for good once a call over the IPC scheme has failed as a whole.
  let customProtocolIpcFailed = false;

  function replacer(_key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries());
    }
    if (value instanceof Uint8Array) {
      return Array.from(value);
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value));
    }
    if (value !== null && typeof value === "object" && SERIALIZE_HOOK in value) {
      return value[SERIALIZE_HOOK]();
    }
    return value;
  }

  function encodePayload(payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload)) {
      return { contentType: "application/octet-stream", body: payload };
    }
    return { contentType: "application/json", body: JSON.stringify(payload, replacer) };
  }

  function readAnswer(response) {
    const contentType = (response.headers.get("Content-Type") || "").split(",")[0];
    if (contentType === "application/json") {
      return response.json();
    }
    if (contentType === "text/plain") {
      return response.text();
    }
    return response.arrayBuffer();
  }

  function schemeHeaders(options, contentType, callback, error) {
    // Without extra headers a plain record is enough: fetch reads it into the same
    // header list, and the call saves building a Headers object of its own.
    if (!(options && options.headers)) {
      return {
        "Content-Type": contentType,
        [CALLBACK_HEADER]: String(callback),
        [ERROR_HEADER]: String(error),
        [INVOKE_KEY_HEADER]: INVOKE_KEY,
      };
    }
    const headers = new Headers(options.headers);
    headers.set("Content-Type", contentType);
    headers.set(CALLBACK_HEADER, String(callback));
    headers.set(ERROR_HEADER, String(error));
    headers.set(INVOKE_KEY_HEADER, INVOKE_KEY);
    return headers;
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, body } = encodePayload(payload);
    const headers = schemeHeaders(options, contentType, callback, error);

    let id = error;
    fetch(IPC_URL + encodeURIComponent(cmd), { method: "POST", body, headers })
      .then((response) => {
        if (response.headers.get(RESPONSE_HEADER) === "ok") {
          id = callback;
        }
        return readAnswer(response);
      })
      .then(
        (value) => window[BRIDGE].runCallback(id, value),
        (failure) => {
          console.warn(
            "The IPC scheme failed; the message-post interface is used from now on.",
            failure
          );
          customProtocolIpcFailed = true;
          send(message);
        }
      );
  }

  function sendOverMessagePost(message) {
    const { cmd, callback, error, payload, options } = message;
    const headers = options && options.headers;
    const postedOptions = Object.assign({}, options, {
      customProtocolIpcBlocked: customProtocolIpcFailed,
    });
    if (headers) {
      postedOptions.headers = Object.fromEntries(new Headers(headers).entries());
    }
    const posted = { cmd, callback, error, payload, options: postedOptions };
    posted[INVOKE_KEY_FIELD] = INVOKE_KEY;
    window.ipc.postMessage(JSON.stringify(posted, replacer));
  }

  function send(message) {
    if (customProtocolIpcFailed) {
      sendOverMessagePost(message);
    } else {
      sendOverScheme(message);
    }
  }

  Object.defineProperty(window[BRIDGE], "postMessage", { value: send });
})();
