"use strict";

// Replaces the page's Notification interface with one that forwards every
// notification to the shell, which shows it as a native desktop notification.
// Runs in the top-level document of every page load, before the page's own
// scripts, inside a function wrapper; all state below is per page load.

// The bridge's invoke, looked up when called.
function bridge() {
  return window["@NAMING_bridge_global@"];
}

function invoke(cmd, args = {}, options) {
  return bridge().invoke(cmd, args, options);
}

// The permission the page sees. Only setPermission changes it, through the
// property's setter, which refuses page code.
let permissionValue = "default";
let updatingPermission = false;

function setPermission(value) {
  updatingPermission = true;
  try {
    window.Notification.permission = value;
  } finally {
    updatingPermission = false;
  }
}

// The shell hands this document's notification events to one bridge callback,
// registered with the first notification. Each event carries the token drawn here, so
// that a later document (a reload, a navigation) that happens to hold a callback under
// the same number never takes an event meant for this one.
const documentToken = Array.from(window.crypto.getRandomValues(new Uint32Array(2)), (n) =>
  n.toString(16).padStart(8, "0"),
).join("");
let receiverId = null;

// The notifications of this document by the shell's id, while they can still receive
// events; events that overtake the notify answer wait for it. The ids of the last
// notifications that went away are kept, so that a late event for one of them is
// dropped instead of waiting for an answer that has already come.
const live = new Map();
const early = new Map();
const finished = new Set();
const memoryLimit = 1000;

function forget(id) {
  live.delete(id);
  finished.add(id);
  if (finished.size > memoryLimit) {
    finished.delete(finished.values().next().value);
  }
}

function eventsHeader() {
  if (receiverId === null) {
    receiverId = bridge().transformCallback(receive);
  }
  return { "@NAMING_notification_events_header@": receiverId + ":" + documentToken };
}

function receive(message) {
  if (!message || message.token !== documentToken) {
    return;
  }
  const notification = live.get(message.id);
  if (notification) {
    apply(notification, message.type);
  } else if (!finished.has(message.id) && early.size < memoryLimit) {
    const waiting = early.get(message.id) || [];
    waiting.push(message.type);
    early.set(message.id, waiting);
  }
}

const eventTypes = ["show", "click", "close", "error"];

// Per notification: the attributes, the handler attributes and where it stands.
// "pending": sent, not yet on screen; "showing"; "closed": no further events.
const internals = new WeakMap();

function stateOf(notification) {
  const state = internals.get(notification);
  if (!state) {
    throw new TypeError("Illegal invocation");
  }
  return state;
}

function text(value) {
  return value === undefined || value === null ? "" : String(value);
}

function copyOf(data) {
  if (data === undefined) {
    return null;
  }
  return typeof structuredClone === "function" ? structuredClone(data) : data;
}

function attributesFrom(title, options) {
  return {
    title: text(title),
    body: text(options.body),
    tag: text(options.tag),
    icon: text(options.icon),
    data: copyOf(options.data),
    dir: ["ltr", "rtl", "auto"].includes(options.dir) ? options.dir : "auto",
    lang: text(options.lang),
    silent: options.silent === undefined || options.silent === null ? null : Boolean(options.silent),
    requireInteraction: Boolean(options.requireInteraction),
    timestamp: typeof options.timestamp === "number" ? options.timestamp : Date.now(),
  };
}

function fire(notification, type, cancelable = false) {
  const event = new Event(type, { cancelable });
  notification.dispatchEvent(event);
  return event;
}

// One event from the shell, or from the page's own close().
function apply(notification, type) {
  const state = internals.get(notification);
  if (state.phase === "closed") {
    return;
  }
  if (type === "show") {
    if (state.phase === "pending") {
      state.phase = "showing";
      fire(notification, "show");
    }
  } else if (type === "click") {
    // Unless the page keeps the click to itself, the shell brings its window forward.
    if (!fire(notification, "click", true).defaultPrevented) {
      invoke("plugin:notification|show", { id: state.id }).catch(() => {});
    }
  } else if (type === "close" || type === "error") {
    state.phase = "closed";
    forget(state.id);
    fire(notification, type);
  }
}

function withdraw(state) {
  invoke("plugin:notification|remove_active", { id: state.id }).catch(() => {});
}

function answered(notification, id) {
  const state = internals.get(notification);
  state.id = id;
  if (typeof id !== "number") {
    return;  // a shell that does not report events
  }
  if (state.closeRequested) {
    forget(id);
    withdraw(state);
    return;
  }
  // A newer notification with the same tag has taken the place of an older one on
  // the desktop; the older one hears nothing more.
  if (state.attributes.tag !== "") {
    for (const [otherId, other] of live) {
      if (internals.get(other).attributes.tag === state.attributes.tag) {
        forget(otherId);
      }
    }
  }
  live.set(id, notification);
  const waiting = early.get(id) || [];
  early.delete(id);
  waiting.forEach((type) => apply(notification, type));
}

function failed(notification) {
  const state = internals.get(notification);
  if (state.phase !== "closed" && !state.closeRequested) {
    state.phase = "closed";
    fire(notification, "error");
  }
}

// The icon: the page's script fetches it itself, so that the web's rules apply (same
// origin or allowed by CORS, with the page's own credentials policy), and hands the
// bytes to the shell, which turns them into a file the desktop can show. Any failure
// (network, CORS, too large, not an image, too slow) shows the notification without
// an icon.
const iconByteLimit = 1024 * 1024;
const iconTimeLimitMs = 10000;

async function readLimited(response, controller) {
  const length = Number(response.headers.get("content-length"));
  if (length > iconByteLimit) {
    controller.abort();
    return null;
  }
  const chunks = [];
  let total = 0;
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    total += value.byteLength;
    if (total > iconByteLimit) {
      controller.abort();
      return null;
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return bytes;
}

function base64(bytes) {
  let binary = "";
  const step = 0x8000;
  for (let at = 0; at < bytes.length; at += step) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + step));
  }
  return window.btoa(binary);
}

// The icon's bytes in base64, or null; never fails.
async function fetchIcon(url) {
  let timer = null;
  try {
    const controller = new window.AbortController();
    timer = window.setTimeout(() => controller.abort(), iconTimeLimitMs);
    const response = await window.fetch(url, { signal: controller.signal });
    if (!response.ok || !response.body) {
      return null;
    }
    const bytes = await readLimited(response, controller);
    return bytes && bytes.length > 0 ? base64(bytes) : null;
  } catch (_) {
    return null;
  } finally {
    if (timer !== null) {
      window.clearTimeout(timer);
    }
  }
}

// Notifications go to the shell in the order the page made them, so that of two with
// one tag the later one stays. While an icon is being fetched, the notifications
// made after it wait behind it; otherwise they go at once.
let lastQueued = null;
let queuedCount = 0;

// Calls `send(iconImage)` (iconImage: the icon's bytes in base64, or null) in turn, and
// resolves with what it returns, wrapped so that a promise is not unwrapped.
function inTurn(icon, send) {
  if (!icon && queuedCount === 0) {
    return { sent: send(null) };
  }
  queuedCount += 1;
  const image = icon ? fetchIcon(icon) : Promise.resolve(null);
  // A turn never fails, so that one notification's failure holds up no other.
  const turn = Promise.all([image, lastQueued]).then(([iconImage]) => {
    queuedCount -= 1;
    try {
      return { sent: send(iconImage) };
    } catch (error) {
      return { sent: Promise.reject(error) };
    }
  });
  lastQueued = turn;
  return turn;
}

// The notify arguments. The icon travels as an argument of its own, which the shell's
// own script alone sends: a page without an icon sends exactly what it always did.
function notifyArguments(options, iconImage) {
  return iconImage === null ? { options } : { options, iconImage };
}

// Works with and without `new`. The notification is sent before returning (after its
// icon, when it has one); the shell's answer (the notification's id, or a refusal)
// arrives later and is turned into events on the returned object. The caller's options
// object is left as it was (it may be frozen, or reused for the next notification);
// the shell gets a frozen copy with the title.
function Notification(title, options) {
  const notificationOptions = Object.assign({}, options || {});
  notificationOptions.title = title;
  Object.freeze(notificationOptions);
  const icon = text(notificationOptions.icon);
  if (!new.target) {
    Promise.resolve(
      inTurn(icon, (iconImage) => invoke("plugin:notification|notify", notifyArguments(notificationOptions, iconImage))),
    )
      .then(({ sent }) => sent)
      .catch(() => {});
    return undefined;
  }
  const notification = Reflect.construct(EventTarget, [], new.target);
  const state = {
    attributes: attributesFrom(title, options || {}),
    handlers: {},
    phase: "pending",
    id: null,
    closeRequested: false,
  };
  internals.set(notification, state);
  const turn = inTurn(icon, (iconImage) =>
    invoke("plugin:notification|notify", notifyArguments(notificationOptions, iconImage), { headers: eventsHeader() }),
  );
  Promise.resolve(turn)
    .then(({ sent }) => sent)
    .then(
      (id) => answered(notification, id),
      () => failed(notification),
    );
  return notification;
}

Object.setPrototypeOf(Notification, EventTarget);
Object.setPrototypeOf(Notification.prototype, EventTarget.prototype);

for (const name of [
  "title",
  "body",
  "tag",
  "icon",
  "data",
  "dir",
  "lang",
  "silent",
  "requireInteraction",
  "timestamp",
]) {
  Object.defineProperty(Notification.prototype, name, {
    enumerable: true,
    configurable: true,
    get() {
      return stateOf(this).attributes[name];
    },
  });
}

for (const type of eventTypes) {
  Object.defineProperty(Notification.prototype, "on" + type, {
    enumerable: true,
    configurable: true,
    get() {
      const handler = stateOf(this).handlers[type];
      return handler === undefined ? null : handler;
    },
    // As on the web, the handler takes its place among the listeners when it is
    // first set; a handler that returns false cancels the event.
    set(value) {
      const state = stateOf(this);
      if (!(type in state.handlers)) {
        this.addEventListener(type, (event) => {
          const handler = state.handlers[type];
          if (typeof handler === "function" && handler.call(this, event) === false) {
            event.preventDefault();
          }
        });
      }
      state.handlers[type] = typeof value === "function" ? value : null;
    },
  });
}

// Withdraws the notification from the desktop, or keeps one still on its way from
// showing. Only one that was on screen reports `close`.
Object.defineProperty(Notification.prototype, "close", {
  enumerable: true,
  configurable: true,
  writable: true,
  value: function close() {
    const state = stateOf(this);
    if (state.phase === "closed" || state.closeRequested) {
      return;
    }
    state.closeRequested = true;
    const wasShowing = state.phase === "showing";
    state.phase = "closed";
    if (typeof state.id === "number") {
      forget(state.id);
      withdraw(state);
    }
    if (wasShowing) {
      Promise.resolve().then(() => fire(this, "close"));
    }
  },
});

Object.defineProperty(Notification.prototype, Symbol.toStringTag, { value: "Notification", configurable: true });

window.Notification = Notification;

// Resolves with the shell's answer; the older callback form is called with it too.
window.Notification.requestPermission = async function requestPermission(callback = undefined) {
  const answer = await invoke("plugin:notification|request_permission", {});
  const undecided = answer === "prompt" || answer === "prompt-with-rationale";
  setPermission(undecided ? "default" : answer);
  if (typeof callback === "function") {
    callback(answer);
  }
  return answer;
};

Object.defineProperty(window.Notification, "permission", {
  enumerable: true,
  configurable: false,
  get() {
    return permissionValue;
  },
  set(value) {
    if (!updatingPermission) {
      throw new Error("Readonly property");
    }
    permissionValue = value;
  },
});

// Start-up check. Where the platform is known to allow notifications the shell is
// not asked and the permission reads "granted" as soon as this script has run.
// Otherwise the shell is asked; a refusal (a page the shell does not serve) leaves
// the permission undecided instead of surfacing as an unhandled rejection.
if (__TEMPLATE_windows__) {
  setPermission("granted");
} else {
  invoke("plugin:notification|is_permission_granted", {}).then(
    (granted) => {
      if (granted === null) {
        setPermission("default");
      } else {
        setPermission(granted === true ? "granted" : "denied");
      }
    },
    () => {},
  );
}
