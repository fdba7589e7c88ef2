// Runs, as a child frame's document, the start-up scripts the stand-in runtime ran in
// a child frame of the Windows web view (written by the host checks): the bridge's
// scripts, holding this run's invoke key, must do nothing there.
//
//   KOLE_CHILD_FRAME_RUN=child_frame_run.bin node --test child_frame_run_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const test = require("node:test");
const vm = require("node:vm");

// The key, then each script, separated by NUL characters.
const [key, ...scripts] = fs.readFileSync(process.env.KOLE_CHILD_FRAME_RUN, "utf8").split("\0");

// A child frame's global: `window` is the global itself, `top` another document's.
function childFrameGlobal() {
  const posted = [];
  const context = vm.createContext({ chrome: { webview: { postMessage: (text) => posted.push(text) } } });
  vm.runInContext("var window = globalThis;", context);
  context.top = vm.createContext({});
  return { context, posted };
}

test("the run is the bridge's, key and all", () => {
  assert.ok(key.length >= 16, "an invoke key");
  assert.ok(scripts.length > 1);
  assert.ok(scripts.some((script) => script.includes(key)), "one of the scripts holds the key");
});

test("in a child frame every script of the run does nothing", () => {
  const { context, posted } = childFrameGlobal();
  const before = Object.getOwnPropertyNames(context).sort();
  scripts.forEach((script, index) => {
    assert.doesNotThrow(() => vm.runInContext(script, context), `script ${index} ran in the child frame`);
  });
  assert.deepEqual(Object.getOwnPropertyNames(context).sort(), before, "no bridge, no key, no names");
  assert.deepEqual(posted, []);
});
