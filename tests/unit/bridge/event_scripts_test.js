// Runs the page end of the event system (the dispatch function, the listen script and
// the event plugin object) in a fresh script context with a stand-in callback table.
//
//   node --test tests/unit/bridge/event_scripts_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..", "..");
const namingHeader = fs.readFileSync(path.join(root, "src", "config", "naming.h"), "utf8");

function namingValue(name) {
  const match = namingHeader.match(new RegExp(`std::string_view ${name} = "([^"]*)";`));
  assert.ok(match, `naming.h has ${name}`);
  return match[1];
}

function script(name) {
  return fs
    .readFileSync(path.join(root, "src", "bridge", "scripts", name), "utf8")
    .replace(/@NAMING_([a-z0-9_]+)@/g, (_, key) => namingValue(key));
}

// A page with the bridge's callback table stood in for, and the event scripts loaded
// the way the shell loads them.
function page() {
  const calls = [];
  const unregistered = [];
  const window = {};
  window.window = window;
  window[namingValue("bridge_global")] = {
    runCallback: (id, data) => calls.push([id, data]),
    unregisterCallback: (id) => unregistered.push(id),
  };
  const context = vm.createContext(window);
  vm.runInContext(script("event_initialization.js"), context);
  vm.runInContext("(function () { " + script("event_plugin.js") + " })();", context);
  const listenFunction = script("event_listen.js").trimEnd();
  return {
    window,
    calls,
    unregistered,
    listen: (event, id, target, handler) =>
      vm.runInContext(`${listenFunction}(${JSON.stringify(event)}, ${id}, ${JSON.stringify(target)}, ${handler});`, context),
    deliver: (event, payload, ids) =>
      vm.runInContext(
        `(function () { const fn = window['${namingValue("event_dispatch_function")}']; ` +
          `fn && fn({event: '${event}', payload: ${JSON.stringify(payload)}}, ${JSON.stringify(ids)}) })()`,
        context
      ),
    records: () => window[namingValue("event_listeners_object")],
  };
}

test("each listed listener still on the page gets its own record with its id", () => {
  const p = page();
  p.listen("e", 1, { kind: "Any" }, 100);
  p.listen("e", 2, { kind: "Window", label: "main" }, 200);
  p.deliver("e", { n: 1 }, [1, 2, 3]);
  assert.deepEqual(JSON.parse(JSON.stringify(p.calls)), [
    [100, { event: "e", payload: { n: 1 }, id: 1 }],
    [200, { event: "e", payload: { n: 1 }, id: 2 }],
  ]);
  assert.notEqual(p.calls[0][1], p.calls[1][1], "a listener that keeps its record sees its own id");
  p.deliver("unknown", null, [1]);
  assert.equal(p.calls.length, 2);
});

test("the listener object has no prototype and its records can be redefined", () => {
  const p = page();
  assert.equal(p.records(), undefined, "created on the first listen");
  p.listen("toString", 5, { kind: "App" }, 9);
  assert.equal(Object.getPrototypeOf(p.records()), null);
  assert.equal(Object.getPrototypeOf(p.records().toString), null);
  const descriptor = Object.getOwnPropertyDescriptor(p.records().toString, "5");
  assert.equal(descriptor.configurable, true);
  assert.deepEqual(JSON.parse(JSON.stringify(descriptor.value)), { target: { kind: "App" }, handlerId: 9 });
  p.listen("toString", 5, { kind: "Any" }, 10);
  assert.equal(p.records().toString[5].handlerId, 10);
});

test("unregisterListener releases the callback and keeps the record", () => {
  const p = page();
  const plugin = p.window[namingValue("event_plugin_global")];
  p.listen("e", 4, { kind: "Any" }, 44);
  plugin.unregisterListener("e", 4);
  assert.deepEqual(p.unregistered, [44]);
  assert.equal(p.records().e[4].handlerId, 44);
  plugin.unregisterListener("e", 99);
  plugin.unregisterListener("none", 4);
  assert.deepEqual(p.unregistered, [44], "unknown ids and events are a no-op");
});
