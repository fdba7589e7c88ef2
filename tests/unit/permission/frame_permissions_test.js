// Runs the frame script in a top document, a frame of the same origin and frames of
// another origin (a foreign frame, frames of either origin inside it), and
// checks which of them may still reach the engine for the clipboard and pointer lock.
//
//   node --test tests/unit/permission/frame_permissions_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const script = fs.readFileSync(path.join(__dirname, "..", "..", "..", "src", "permission", "frame_permissions.js"),
  "utf8");

// A document's global whose engine methods record that they were reached.
function documentGlobal(origin, parent) {
  const reached = [];
  const context = vm.createContext({ DOMException, Event, EventTarget, Promise, setTimeout });
  vm.runInContext(`
    var window = globalThis;
    var self = globalThis;
    class Clipboard {
      read() { reached.push("read"); return Promise.resolve([]); }
      readText() { reached.push("readText"); return Promise.resolve("text"); }
    }
    class Element {
      constructor(ownerDocument) { this.ownerDocument = ownerDocument; }
      requestPointerLock() { reached.push("requestPointerLock"); return Promise.resolve(); }
    }
  `, Object.assign(context, { reached }));
  // Another origin's global throws on any read, as a browser's cross-origin window does.
  context.origin = origin;
  context.parent = parent ? parent.view(origin) : context;
  context.top = parent ? parent.context.top : context;
  const global = {
    context,
    reached,
    view(from) {
      if (from === origin) {
        return context;
      }
      return new Proxy({}, { get() { throw new DOMException("cross-origin", "SecurityError"); } });
    },
  };
  return global;
}

function run(global) {
  vm.runInContext(script, global.context);
  const document = new EventTarget();
  const errors = [];
  document.addEventListener("pointerlockerror", () => errors.push("pointerlockerror"));
  const element = vm.runInContext("(document) => new Element(document)", global.context)(document);
  return { document, element, errors };
}

const top = documentGlobal("https://crm.lumeqra.co");
const sameOrigin = documentGlobal("https://crm.lumeqra.co", top);
const foreign = documentGlobal("https://widgets.example", top);
const insideForeign = documentGlobal("https://crm.lumeqra.co", foreign);
const besideItsOwn = documentGlobal("https://widgets.example", foreign);

for (const [what, global, allowed] of [
  ["the top document", top, true],
  ["a frame of the same origin", sameOrigin, true],
  ["a frame of another origin", foreign, false],
  ["a frame of the top's origin inside one of another", insideForeign, false],
  ["a frame inside one of its own origin, under a top of another", besideItsOwn, false],
]) {
  test(`the clipboard and pointer lock in ${what}`, async () => {
    const { element, errors } = run(global);
    const clipboard = vm.runInContext("new Clipboard()", global.context);
    const calls = [clipboard.read(), clipboard.readText(), element.requestPointerLock()];
    const settled = await Promise.allSettled(calls);
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (allowed) {
      assert.deepEqual(global.reached, ["read", "readText", "requestPointerLock"]);
      assert.deepEqual(settled.map((result) => result.status), ["fulfilled", "fulfilled", "fulfilled"]);
      assert.deepEqual(errors, []);
    } else {
      assert.deepEqual(global.reached, []);
      assert.deepEqual(settled.map((result) => result.reason && result.reason.name),
        ["NotAllowedError", "NotAllowedError", "NotAllowedError"]);
      assert.deepEqual(errors, ["pointerlockerror"]);
    }
  });
}
