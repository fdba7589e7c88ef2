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

// An image address as the web reads it back: resolved against the document's base URL,
// or "" when absent or not a URL.
function urlText(value) {
  if (value === undefined) {
    return "";
  }
  try {
    const base = window.document ? window.document.baseURI : window.location.href;
    return new window.URL(String(value), base).href;
  } catch (_) {
    return "";
  }
}

// WebIDL's unsigned long: a number modulo 2^32, NaN and the infinities as 0.
function unsignedLong(value) {
  const number = Math.trunc(Number(value));
  return Number.isFinite(number) ? ((number % 2 ** 32) + 2 ** 32) % 2 ** 32 : 0;
}

function isIterable(value) {
  return (typeof value === "object" || typeof value === "function") && value !== null &&
    typeof value[Symbol.iterator] === "function";
}

function sequence(value, member) {
  if (!isIterable(value)) {
    throw new TypeError(`Failed to construct 'Notification': The provided value for '${member}' cannot be converted to a sequence.`);
  }
  return Array.from(value);
}

// The vibration pattern, validated and normalized as the Vibration API does it: a
// single number is a pattern of one, at most 99 entries of at most 10 s each.
const vibrationLengthLimit = 99;
const vibrationDurationLimit = 10000;

function vibrationPattern(value) {
  if (value === undefined) {
    return [];
  }
  const pattern = isIterable(value) ? Array.from(value, unsignedLong) : [unsignedLong(value)];
  return pattern.slice(0, vibrationLengthLimit).map((entry) => Math.min(entry, vibrationDurationLimit));
}

function silentOf(options) {
  return options.silent === undefined || options.silent === null ? null : Boolean(options.silent);
}

// The constructor's own refusals, before anything is sent: actions belong to
// notifications a service worker shows, a renotify needs a tag to replace, and a
// silent notification cannot vibrate.
function checkOptions(options) {
  if (options.actions !== undefined && sequence(options.actions, "actions").length > 0) {
    throw new TypeError("Failed to construct 'Notification': Actions are only supported for persistent notifications shown using ServiceWorkerRegistration.showNotification().");
  }
  if (silentOf(options) === true && options.vibrate !== undefined) {
    throw new TypeError("Failed to construct 'Notification': Silent notifications must not specify vibration patterns.");
  }
  if (Boolean(options.renotify) && text(options.tag) === "") {
    throw new TypeError("Failed to construct 'Notification': Notifications which set the renotify flag must specify a non-empty tag.");
  }
}

function attributesFrom(title, options) {
  return {
    title: text(title),
    body: text(options.body),
    tag: text(options.tag),
    icon: text(options.icon),
    image: urlText(options.image),
    badge: urlText(options.badge),
    vibrate: Object.freeze(vibrationPattern(options.vibrate)),
    data: copyOf(options.data),
    dir: ["ltr", "rtl", "auto"].includes(options.dir) ? options.dir : "auto",
    lang: text(options.lang),
    renotify: Boolean(options.renotify),
    silent: silentOf(options),
    requireInteraction: Boolean(options.requireInteraction),
    timestamp: typeof options.timestamp === "number" ? options.timestamp : Date.now(),
    actions: Object.freeze([]),
  };
}

function fire(notification, type, cancelable = false) {
  const event = new Event(type, { cancelable });
  notification.dispatchEvent(event);
  return event;
}

// While a notification's click is handed to the page's listeners, window.focus() brings
// the window forward, as browsers allow during a notification click; at any other time
// it does what it always does.
let clickInDispatch = null;
const pageFocus = window.focus;
if (typeof pageFocus === "function") {
  window.focus = {
    focus() {
      if (clickInDispatch !== null) {
        clickInDispatch.focusAsked = true;
      }
      return Reflect.apply(pageFocus, this === undefined ? window : this, arguments);
    },
  }.focus;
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
    // Unless the page keeps the click to itself, the shell brings its window forward;
    // a listener that kept it may still ask for the window with window.focus().
    const click = { focusAsked: false };
    const outer = clickInDispatch;
    clickInDispatch = click;
    let event;
    try {
      event = fire(notification, "click", true);
    } finally {
      clickInDispatch = outer;
    }
    if (!event.defaultPrevented || click.focusAsked) {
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
  // the desktop: the older one closes, before the newer one shows, and hears nothing
  // more.
  if (state.attributes.tag !== "") {
    for (const other of Array.from(live.values())) {
      if (internals.get(other).attributes.tag === state.attributes.tag) {
        apply(other, "close");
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
// origin or allowed by CORS, with the page's own credentials policy), and decodes it
// with the page's own image decoder, inside the page: drawn on a canvas at most
// 256x256 and exported as PNG, the one format the shell accepts. Any failure
// (network, CORS, too large, not an image the page can draw, too slow) shows the
// notification without an icon.
const iconByteLimit = 1024 * 1024;
const iconTimeLimitMs = 10000;
const iconSideLimit = 256;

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

// The size an image is drawn at: scaled down to fit the limit, aspect kept, each side
// at least one pixel; a smaller image keeps its size.
function fittedSize(width, height) {
  if (width <= iconSideLimit && height <= iconSideLimit) {
    return { width, height };
  }
  const longer = Math.max(width, height);
  const scaled = (side) => Math.max(1, Math.floor((side * iconSideLimit + Math.floor(longer / 2)) / longer));
  return { width: scaled(width), height: scaled(height) };
}

// A canvas of the document where there is one (every engine draws 2D there), else an
// offscreen one.
function canvasOf(width, height) {
  if (!window.document) {
    return new window.OffscreenCanvas(width, height);
  }
  const canvas = window.document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function pngOf(canvas) {
  if (typeof canvas.toBlob !== "function") {
    return canvas.convertToBlob({ type: "image/png" });
  }
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new TypeError("no image"))), "image/png"),
  );
}

// The image decoded by the page and drawn again as a PNG of at most 256x256.
async function drawnAsPng(bytes) {
  const bitmap = await window.createImageBitmap(new window.Blob([bytes]));
  try {
    if (!(bitmap.width > 0 && bitmap.height > 0)) {
      return null;
    }
    const size = fittedSize(bitmap.width, bitmap.height);
    const canvas = canvasOf(size.width, size.height);
    canvas.getContext("2d").drawImage(bitmap, 0, 0, size.width, size.height);
    const blob = await pngOf(canvas);
    if (blob.type !== "image/png") {
      return null;
    }
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    if (typeof bitmap.close === "function") {
      bitmap.close();
    }
  }
}

async function fetchedAndDrawn(url, controller) {
  const response = await window.fetch(url, { signal: controller.signal });
  if (!response.ok || !response.body) {
    return null;
  }
  const bytes = await readLimited(response, controller);
  if (!bytes || bytes.length === 0) {
    return null;
  }
  const png = await drawnAsPng(bytes);
  return png && png.length > 0 ? base64(png) : null;
}

// The icon as a PNG in base64, or null; never fails, and gives up after the time limit.
async function fetchIcon(url) {
  let timer = null;
  try {
    const controller = new window.AbortController();
    const expired = new Promise((resolve) => {
      timer = window.setTimeout(() => {
        controller.abort();
        resolve(null);
      }, iconTimeLimitMs);
    });
    return await Promise.race([fetchedAndDrawn(url, controller).catch(() => null), expired]);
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

// Works with and without `new`; options the web refuses throw TypeError before anything
// is sent. The notification is sent before returning (after its
// icon, when it has one); the shell's answer (the notification's id, or a refusal)
// arrives later and is turned into events on the returned object. The caller's options
// object is left as it was (it may be frozen, or reused for the next notification);
// the shell gets a frozen copy with the title.
function Notification(title, options) {
  checkOptions(options || {});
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
  "image",
  "badge",
  "vibrate",
  "data",
  "dir",
  "lang",
  "renotify",
  "silent",
  "requireInteraction",
  "timestamp",
  "actions",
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

// Actions belong to notifications a service worker shows; this interface has none.
Object.defineProperty(window.Notification, "maxActions", {
  enumerable: true,
  configurable: true,
  get() {
    return 0;
  },
});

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
