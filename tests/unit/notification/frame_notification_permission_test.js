// Runs the frames' notification answer in documents of several origins and places, the
// way the shell fills it in, against a stand-in engine that answers "default".
//
//   node --test tests/unit/notification/frame_notification_permission_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..", "..");
const source = fs.readFileSync(path.join(root, "src", "notification", "frame_notification_permission.js"), "utf8");
const hosted = "https://crm.example";

// The same fill as notification::frame_notification_permission_script.
const filled = (granted) => source.replace('"__GRANTED_ORIGIN__"', JSON.stringify(granted));

// A document's global: its own origin, and the address an about:srcdoc frame has.
function documentGlobal({ isTop, origin, href }) {
  const context = vm.createContext({ origin, location: { origin: new URL(href).origin, href } });
  vm.runInContext(`
    var window = globalThis, self = globalThis;
    class Notification {}
    Object.defineProperty(Notification, "permission", { get: () => "default", enumerable: true, configurable: true });
    class PermissionStatus { constructor(name) { this.name = name; this.state = "prompt"; } }
    class Permissions { query(descriptor) { return Promise.resolve(new PermissionStatus(descriptor.name)); } }
    var permissions = new Permissions();`, context);
  context.top = isTop ? context : {};
  return context;
}

const cases = [
  { what: "the top document", isTop: true, origin: hosted, href: hosted + "/", expected: "default" },
  { what: "a frame of the hosted origin", origin: hosted, href: hosted + "/frame.html", expected: "granted" },
  { what: "a srcdoc frame of the hosted page", origin: hosted, href: "about:srcdoc", expected: "granted" },
  { what: "an about:blank frame of the hosted page", origin: hosted, href: "about:blank", expected: "granted" },
  { what: "a frame of another origin", origin: "https://other.example", href: "https://other.example/",
    expected: "denied" },
  { what: "a sandboxed srcdoc frame", origin: "null", href: "about:srcdoc", expected: "denied" },
  { what: "a frame of the hosted origin, nobody granted", origin: hosted, href: hosted + "/", granted: "",
    expected: "denied" },
];

for (const { what, isTop = false, origin, href, granted = hosted, expected } of cases) {
  test(`${what} reads "${expected}"`, async () => {
    const context = documentGlobal({ isTop, origin, href });
    vm.runInContext(filled(granted), context);
    assert.equal(vm.runInContext("Notification.permission", context), expected);
    const state = await vm.runInContext('permissions.query({ name: "notifications" })', context);
    assert.equal(state.state, isTop ? "prompt" : expected);
    const other = await vm.runInContext('permissions.query({ name: "geolocation" })', context);
    assert.equal(other.state, "prompt", "other permissions are the engine's");
  });
}
