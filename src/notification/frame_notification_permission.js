"use strict";

// A frame of another origin than its top document is refused notifications, as browsers
// refuse them to cross-origin frames. The engine denies such a frame's requests, but
// WebKit asks the shell about a frame's permissions.query under the top document's
// origin, and leaves the frame's Notification.permission at "default": here both say
// "denied". Runs in every frame at document start and does nothing in the top document
// or in a frame whose ancestors are all of its own origin.
(function () {
  if (window === window.top || typeof Notification === "undefined") {
    return;
  }

  function sameOriginUpToTheTop() {
    try {
      for (let ancestor = window.parent; ; ancestor = ancestor.parent) {
        // Reading another origin's location throws.
        if (ancestor.location.origin !== location.origin) {
          return false;
        }
        if (ancestor === window.top) {
          return true;
        }
      }
    } catch {
      return false;
    }
  }

  if (sameOriginUpToTheTop()) {
    return;
  }

  const permission = Object.getOwnPropertyDescriptor(Notification, "permission");
  Object.defineProperty(Notification, "permission", {
    get: () => "denied",
    enumerable: permission ? permission.enumerable : true,
    configurable: true,
  });

  if (typeof Permissions === "undefined" || typeof PermissionStatus === "undefined") {
    return;
  }
  const query = Permissions.prototype.query;
  const readsName = "name" in PermissionStatus.prototype;
  Object.defineProperty(Permissions.prototype, "query", {
    value: {
      query(descriptor) {
        const asked = readsName ? undefined : descriptor && descriptor.name;
        return query.call(this, descriptor).then((status) => {
          if ((readsName ? status.name : asked) === "notifications") {
            Object.defineProperty(status, "state", { get: () => "denied", enumerable: true, configurable: true });
          }
          return status;
        });
      },
    }.query,
    writable: true,
    enumerable: true,
    configurable: true,
  });
})();
