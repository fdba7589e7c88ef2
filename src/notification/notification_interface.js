"use strict";

// Replaces the page's Notification interface with one that forwards every
// notification to the shell, which shows it as a native desktop notification.
// Runs in the top-level document of every page load, before the page's own
// scripts, inside a function wrapper; all state below is per page load.

// The bridge's invoke, looked up when called.
function invoke(cmd, args = {}, options) {
  return window["@NAMING_bridge_global@"].invoke(cmd, args, options);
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

// Works with and without `new`. The notification is sent before returning, but
// the shell's answer is not awaited: a refusal surfaces as an unhandled rejection.
// The caller's options object is left as it was (it may be frozen, or reused for the
// next notification); the shell gets a frozen copy with the title.
window.Notification = function Notification(title, options) {
  const notificationOptions = Object.assign({}, options || {});
  notificationOptions.title = title;
  Object.freeze(notificationOptions);
  invoke("plugin:notification|notify", { options: notificationOptions });
};

// Any callback argument is ignored; the promise resolves with the shell's answer.
window.Notification.requestPermission = async function requestPermission() {
  const answer = await invoke("plugin:notification|request_permission", {});
  const undecided = answer === "prompt" || answer === "prompt-with-rationale";
  setPermission(undecided ? "default" : answer);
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
