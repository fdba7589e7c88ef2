// Runs the bridge's callback table and invoke in a fresh script context, with a
// random source that the test scripts, so that colliding draws can be forced.
//
//   node --test tests/unit/bridge/bridge_core_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..", "..");
const source = fs.readFileSync(path.join(root, "src", "bridge", "scripts", "bridge_core.js"), "utf8");
const namingHeader = fs.readFileSync(path.join(root, "src", "config", "naming.h"), "utf8");

// The build fills @NAMING_<name>@ from naming.h and the shell the JSON-encoded values.
function namingValue(name) {
  const match = namingHeader.match(new RegExp(`std::string_view ${name} = "([^"]*)";`));
  assert.ok(match, `naming.h has ${name}`);
  return match[1];
}
const bridgeGlobal = namingValue("bridge_global");
const script = source
  .replace(/@NAMING_([a-z0-9_]+)@/g, (_, name) => namingValue(name))
  .replace("__SCHEME_PREFIX__", JSON.stringify("http://"))
  .replace("__SCHEME_SUFFIX__", JSON.stringify(".localhost/"));

// Loads the script with a random source that hands out `draws` in turn, and a router
// that records what invoke sends.
function load(draws) {
  const sent = [];
  const warnings = [];
  let next = 0;
  const window = {
    crypto: {
      getRandomValues(array) {
        array[0] = draws[next++];
        return array;
      },
    },
  };
  window[bridgeGlobal] = { ipc: (message) => sent.push(message) };
  const console = { warn: (text) => warnings.push(text) };
  vm.runInContext(script, vm.createContext({ window, console, Uint32Array, Map, Promise, Object, setTimeout }));
  return { bridge: window[bridgeGlobal], sent, warnings };
}

test("a draw that is still in use is drawn again", () => {
  const { bridge } = load([7, 7, 7, 9]);
  const seen = [];
  const first = bridge.transformCallback((data) => seen.push(["first", data]));
  const second = bridge.transformCallback((data) => seen.push(["second", data]));
  assert.deepEqual([first, second], [7, 9]);
  bridge.runCallback(first, 1);
  bridge.runCallback(second, 2);
  assert.deepEqual(seen, [["first", 1], ["second", 2]]);
});

test("an id may come again once its callback is gone", () => {
  const { bridge } = load([7, 7]);
  const once = bridge.transformCallback(() => {}, true);
  bridge.runCallback(once, null);
  assert.equal(bridge.transformCallback(() => {}), 7);
});

test("concurrent invokes whose draws collide each get their own answer", async () => {
  // The second call draws the first call's ids before fresh ones.
  const { bridge, sent, warnings } = load([5, 6, 5, 6, 8, 9]);
  const first = bridge.invoke("plugin:app|version");
  const second = bridge.invoke("plugin:app|name");
  assert.deepEqual(
    sent.map(({ cmd, callback, error }) => [cmd, callback, error]),
    [
      ["plugin:app|version", 5, 6],
      ["plugin:app|name", 8, 9],
    ]
  );
  bridge.runCallback(9, "refused");
  bridge.runCallback(5, "1.0.0");
  assert.equal(await first, "1.0.0");
  await assert.rejects(second, (reason) => reason === "refused");
  assert.deepEqual(warnings, []);
  assert.equal(bridge.callbacks.size, 0);
});
