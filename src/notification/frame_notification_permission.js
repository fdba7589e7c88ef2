"use strict";

// A frame may notify exactly when its own document is of the origin granted to the
// engine: the engine decides by that origin alone, whatever the frames around it (its
// notification names no frame the shell could refuse). So a frame's
// Notification.permission and permissions.query say what the engine will do: "granted"
// in a frame of the granted origin, even one inside a frame of another origin, and
// "denied" in any other. WebKit would ask the shell about a frame's permissions.query
// under the top document's origin and leave a refused frame's Notification.permission
// at "default". The document's own origin is `self.origin`, which an about:srcdoc or
// about:blank frame inherits; its `location.origin` is "null". Runs in every frame at
// document start and does nothing in the top document. The shell fills in the granted
// origin (empty: nobody may notify).
(function () {
  const granted = "__GRANTED_ORIGIN__";
  if (window === window.top || typeof Notification === "undefined") {
    return;
  }
  const state = granted !== "" && self.origin === granted ? "granted" : "denied";

  const permission = Object.getOwnPropertyDescriptor(Notification, "permission");
  Object.defineProperty(Notification, "permission", {
    get: () => state,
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
            Object.defineProperty(status, "state", { get: () => state, enumerable: true, configurable: true });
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
