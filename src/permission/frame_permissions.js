"use strict";

// A frame of another origin than its top document may not read the clipboard or lock
// the pointer, as browsers refuse those to cross-origin frames. WebKit refuses such a
// frame the camera, the microphone, the screen and the location by itself, but asks
// the shell about its clipboard reads and pointer locks as if the top document asked,
// so here they are refused inside the frame, before the engine is reached. Runs in
// every frame at document start and does nothing in the top document or in a frame
// whose ancestors are all of its own origin.
(function () {
  if (window === window.top) {
    return;
  }

  function sameOriginUpToTheTop() {
    try {
      for (let ancestor = window.parent; ; ancestor = ancestor.parent) {
        // Reading another origin's origin throws.
        if (ancestor.origin !== self.origin) {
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

  function refused() {
    return new DOMException("Not allowed in a frame of another origin", "NotAllowedError");
  }

  function replace(prototype, name, method) {
    if (!prototype || typeof prototype[name] !== "function") {
      return;
    }
    Object.defineProperty(prototype, name, { value: method, writable: true, enumerable: true, configurable: true });
  }

  if (typeof Clipboard !== "undefined") {
    for (const name of ["read", "readText"]) {
      replace(Clipboard.prototype, name, {
        [name]() {
          return Promise.reject(refused());
        },
      }[name]);
    }
  }

  // As a refused lock is told: "pointerlockerror" on the document, and a rejection
  // where the engine's method answers with a promise.
  if (typeof Element !== "undefined") {
    replace(Element.prototype, "requestPointerLock", {
      requestPointerLock() {
        const document = this.ownerDocument;
        setTimeout(() => document.dispatchEvent(new Event("pointerlockerror")), 0);
        const rejection = Promise.reject(refused());
        rejection.catch(() => {});
        return rejection;
      },
    }.requestPointerLock);
  }
})();
