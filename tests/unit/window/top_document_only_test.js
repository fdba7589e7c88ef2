// Runs a start-up script inside the top-document guard (as the Windows web view gets
// it: that runtime runs start-up scripts in every frame) in the top document and in a
// child frame.
//
//   node --test tests/unit/window/top_document_only_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..", "..");
const guard = fs.readFileSync(path.join(root, "src", "bridge", "scripts", "top_document_only.js"), "utf8");
const shim = fs.readFileSync(path.join(root, "src", "bridge", "scripts", "message_post_shim_webview2.js"), "utf8");

// The same cut as window::top_document_only.
function guarded(script) {
  const marker = "// __SCRIPT__";
  const at = guard.indexOf(marker);
  assert.notEqual(at, -1);
  return guard.slice(0, at) + script + guard.slice(at + marker.length);
}

// A document's global: `window` is the global itself; `top` is the global of the top
// document, another one in a child frame.
function documentGlobal(isTop) {
  const posted = [];
  const context = vm.createContext({ chrome: { webview: { postMessage: (text) => posted.push(text) } } });
  vm.runInContext("var window = globalThis;", context);
  context.top = isTop ? context : vm.createContext({});
  return { context, posted };
}

const cases = [
  { what: "the top document", isTop: true },
  { what: "a child frame", isTop: false },
];

for (const { what, isTop } of cases) {
  test(`the message-post shim in ${what}`, () => {
    const { context, posted } = documentGlobal(isTop);
    vm.runInContext(guarded(shim), context);
    const ipc = vm.runInContext("window.ipc", context);
    if (isTop) {
      ipc.postMessage("hello");
      assert.deepEqual(posted, ["hello"]);
    } else {
      assert.equal(ipc, undefined, "a child frame gets no window.ipc");
    }
  });

  test(`a script with its own names in ${what}`, () => {
    const { context } = documentGlobal(isTop);
    vm.runInContext(guarded("const secret = 'key';\nwindow.bridgeReady = secret.length;\n// ends in a comment"),
                    context);
    assert.equal(vm.runInContext("window.bridgeReady", context), isTop ? 3 : undefined);
    assert.equal(vm.runInContext("typeof secret", context), "undefined", "its names stay in the guard's block");
  });
}
