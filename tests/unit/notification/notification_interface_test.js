// Runs the page's Notification interface script against a fake bridge, in a fresh
// script context per test, the way the shell injects it.
//
//   node --test tests/unit/notification/notification_interface_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..", "..");
const source = fs.readFileSync(path.join(root, "src", "notification", "notification_interface.js"), "utf8");
const namingHeader = fs.readFileSync(path.join(root, "src", "config", "naming.h"), "utf8");

// The build fills @NAMING_<name>@ from naming.h; do the same here.
function namingValue(name) {
  const match = namingHeader.match(new RegExp(`std::string_view ${name} = "([^"]*)";`));
  assert.ok(match, `naming.h has ${name}`);
  return match[1];
}
const bridgeGlobal = namingValue("bridge_global");

function scriptFor(platformFlag) {
  const script = source
    .replace(/@NAMING_([a-z0-9_]+)@/g, (_, name) => namingValue(name))
    .split("__TEMPLATE_windows__")
    .join(platformFlag ? "true" : "false");
  return "(function () { " + script + " })();";
}

// Loads the script with a bridge whose invoke answers through `answer(cmd, args)`.
function load({ platformFlag = false, answer = () => new Promise(() => {}) } = {}) {
  const calls = [];
  const window = {};
  window[bridgeGlobal] = {
    invoke(cmd, args, options) {
      calls.push({ cmd, args, options });
      return answer(cmd, args);
    },
  };
  const context = vm.createContext({ window });
  vm.runInContext(scriptFor(platformFlag), context);
  return { window, Notification: window.Notification, calls, context };
}

// Lets pending promise continuations run.
const settle = () => new Promise((resolve) => setImmediate(resolve));

test("the shell's source has the placeholder once, in the start-up check", () => {
  assert.equal(source.split("__TEMPLATE_windows__").length, 2);
  assert.match(source, /if \(__TEMPLATE_windows__\)/);
  assert.ok(source.endsWith("\n"));
});

test("with the platform flag the permission reads granted at once, without asking the shell", async () => {
  const { Notification, calls } = load({ platformFlag: true });
  assert.equal(Notification.permission, "granted");
  await settle();
  assert.equal(Notification.permission, "granted");
  assert.deepEqual(
    calls.map((c) => c.cmd),
    [],
  );
});

for (const [answer, permission] of [
  [true, "granted"],
  [false, "denied"],
  [null, "default"],
  ["yes", "denied"],
]) {
  test(`on WebKit the start-up check asks the shell (answer ${JSON.stringify(answer)})`, async () => {
    const { Notification, calls } = load({ answer: () => Promise.resolve(answer) });
    assert.equal(Notification.permission, "default");
    assert.equal(calls.length, 1);
    assert.equal(calls[0].cmd, "plugin:notification|is_permission_granted");
    assert.deepEqual(JSON.parse(JSON.stringify(calls[0].args)), {});
    await settle();
    assert.equal(Notification.permission, permission);
  });
}

test("on WebKit a refused start-up check leaves the permission undecided, without an unhandled rejection", async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  try {
    const { Notification } = load({ answer: () => Promise.reject("Command plugin:notification|is_permission_granted not allowed by ACL") });
    await settle();
    await settle();
    assert.equal(Notification.permission, "default");
  } finally {
    process.off("unhandledRejection", onUnhandled);
  }
  assert.deepEqual(unhandled, []);
});

test("the constructor sends a frozen copy of the options with the title, without waiting", () => {
  const { Notification, calls } = load({ platformFlag: true });
  const options = { body: "Body", tag: "t" };
  const notification = new Notification("Title", options);
  assert.equal(calls.length, 1);
  assert.equal(calls[0].cmd, "plugin:notification|notify");
  assert.notEqual(calls[0].args.options, options);
  assert.equal(JSON.stringify(calls[0].args), '{"options":{"body":"Body","tag":"t","title":"Title"}}');
  assert.ok(Object.isFrozen(calls[0].args.options));
  // The caller's own object is neither written nor frozen.
  assert.deepEqual(options, { body: "Body", tag: "t" });
  assert.ok(!Object.isFrozen(options));
  assert.deepEqual(Object.keys(calls[0].args), ["options"]);
  assert.equal(typeof notification, "object");
  assert.deepEqual(Object.getOwnPropertyNames(notification), []);
});

test("the constructor works without new and returns nothing", () => {
  const { Notification, calls } = load({ platformFlag: true });
  assert.equal(Notification("Title"), undefined);
  assert.equal(calls.length, 1);
  assert.equal(JSON.stringify(calls[0].args), '{"options":{"title":"Title"}}');
});

test("a missing title is not transmitted", () => {
  const { Notification, calls } = load({ platformFlag: true });
  new Notification();
  new Notification(undefined, null);
  assert.equal(JSON.stringify(calls[0].args), '{"options":{}}');
  assert.equal(JSON.stringify(calls[1].args), '{"options":{}}');
});

test("one options object, frozen or not, serves several notifications", () => {
  const { Notification, calls } = load({ platformFlag: true });
  for (const options of [{ body: "b" }, Object.freeze({ body: "b" })]) {
    new Notification("First", options);
    new Notification("Second", options);
  }
  assert.deepEqual(
    calls.map((c) => JSON.stringify(c.args)),
    [
      '{"options":{"body":"b","title":"First"}}',
      '{"options":{"body":"b","title":"Second"}}',
      '{"options":{"body":"b","title":"First"}}',
      '{"options":{"body":"b","title":"Second"}}',
    ],
  );
});

test("the constructor does not wait for or handle the notify answer", async () => {
  // A refusal must stay an unhandled rejection in the page: nothing may attach to it.
  let attached = false;
  const answer = {
    then() {
      attached = true;
    },
  };
  const { Notification } = load({ platformFlag: true, answer: (cmd) => (cmd.endsWith("|notify") ? answer : undefined) });
  assert.doesNotThrow(() => new Notification("Title", { silent: null }));
  await settle();
  assert.equal(attached, false);
});

test("permission is a read-only, enumerable, non-configurable accessor", async () => {
  const { Notification } = load({ platformFlag: true });
  await settle();
  const descriptor = Object.getOwnPropertyDescriptor(Notification, "permission");
  assert.equal(descriptor.enumerable, true);
  assert.equal(descriptor.configurable, false);
  assert.equal(typeof descriptor.get, "function");
  assert.equal(typeof descriptor.set, "function");
  assert.throws(
    () => {
      Notification.permission = "denied";
    },
    { message: "Readonly property" },
  );
  assert.equal(Notification.permission, "granted");
  assert.throws(() => Object.defineProperty(Notification, "permission", { value: "denied" }));
});

test("requestPermission resolves with the shell's answer and updates permission", async () => {
  for (const [answer, permission] of [
    ["granted", "granted"],
    ["denied", "denied"],
    ["prompt", "default"],
    ["prompt-with-rationale", "default"],
  ]) {
    const { Notification, calls } = load({
      platformFlag: true,
      answer: (cmd) => (cmd.endsWith("|request_permission") ? Promise.resolve(answer) : new Promise(() => {})),
    });
    await settle();
    assert.equal(Notification.requestPermission.length, 0);
    const result = await Notification.requestPermission(() => assert.fail("the callback is not called"));
    assert.equal(result, answer);
    assert.equal(Notification.permission, permission);
    assert.equal(calls.at(-1).cmd, "plugin:notification|request_permission");
    assert.deepEqual(JSON.parse(JSON.stringify(calls.at(-1).args)), {});
  }
});

test("a failed requestPermission rejects and leaves permission alone", async () => {
  const { Notification } = load({
    answer: (cmd) =>
      cmd.endsWith("|request_permission") ? Promise.reject("Command request_permission not allowed by ACL") : Promise.resolve(true),
  });
  await settle();
  assert.equal(Notification.permission, "granted");
  await assert.rejects(Notification.requestPermission(), (reason) => reason === "Command request_permission not allowed by ACL");
  assert.equal(Notification.permission, "granted");
});

test("the bridge is looked up when called, not when the script runs", () => {
  const window = {};
  const context = vm.createContext({ window });
  vm.runInContext(scriptFor(true), context);
  const calls = [];
  window[bridgeGlobal] = { invoke: (cmd) => (calls.push(cmd), new Promise(() => {})) };
  new window.Notification("late");
  assert.deepEqual(calls, ["plugin:notification|notify"]);
});
