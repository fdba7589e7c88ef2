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
const eventsHeader = namingValue("notification_events_header");

function scriptFor(platformFlag) {
  const script = source
    .replace(/@NAMING_([a-z0-9_]+)@/g, (_, name) => namingValue(name))
    .split("__TEMPLATE_windows__")
    .join(platformFlag ? "true" : "false");
  return "(function () { " + script + " })();";
}

// Loads the script with a bridge whose invoke answers through `answer(cmd, args)`.
// The fake bridge keeps registered callbacks the way the real one does, so a test can
// hand events to the script as the shell's delivery would.
function load({ platformFlag = false, answer = () => new Promise(() => {}), fetch = undefined, decode = undefined,
                focus = undefined } = {}) {
  const calls = [];
  const callbacks = new Map();
  let nextCallback = 7;
  const images = imagePipeline(decode);
  const window = { crypto: globalThis.crypto, fetch, AbortController, setTimeout, clearTimeout, btoa, URL, Blob,
                   document: images.document, createImageBitmap: images.createImageBitmap, focus };
  window[bridgeGlobal] = {
    invoke(cmd, args, options) {
      calls.push({ cmd, args, options });
      return answer(cmd, args);
    },
    transformCallback(callback) {
      const id = nextCallback++;
      callbacks.set(id, callback);
      return id;
    },
  };
  const context = vm.createContext({ window, EventTarget, Event, structuredClone, Promise });
  vm.runInContext(scriptFor(platformFlag), context);
  // What the shell's delivery does: the event goes to the callback named in the notify
  // request's header.
  const deliver = (notifyCall, id, type, token) => {
    const [callback, ownToken] = notifyCall.options.headers[eventsHeader].split(":");
    callbacks.get(Number(callback))({ token: token === undefined ? ownToken : token, id, type });
  };
  return { window, Notification: window.Notification, calls, context, deliver, drawn: images.drawn };
}

// A stand-in for the page's image decoder and canvas. `decode(bytes)` gives the decoded
// size or throws; by default bytes that start with "<" are no image and anything else
// is 32x32. The canvas exports "<type> <width>x<height>" as its PNG.
function imagePipeline(decode = (bytes) => {
  if (bytes[0] === "<".charCodeAt(0)) {
    throw new Error("The source image could not be decoded.");
  }
  return { width: 32, height: 32 };
}) {
  const drawn = [];
  const document = {
    baseURI: "https://crm.example/app/page",
    createElement(name) {
      assert.equal(name, "canvas");
      const canvas = {
        width: 300,
        height: 150,
        getContext(kind) {
          assert.equal(kind, "2d");
          return {
            drawImage: (bitmap, ...place) => drawn.push({ bitmap: [bitmap.width, bitmap.height], place,
                                                          canvas: [canvas.width, canvas.height] }),
          };
        },
        toBlob(callback, type) {
          setImmediate(() => callback(new Blob([`${type} ${canvas.width}x${canvas.height}`], { type })));
        },
      };
      return canvas;
    },
  };
  const createImageBitmap = async (blob) => {
    const size = decode(new Uint8Array(await blob.arrayBuffer()));
    return { ...size, close() {} };
  };
  return { document, createImageBitmap, drawn };
}

const drawnPng = (width, height) => Buffer.from(`image/png ${width}x${height}`).toString("base64");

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
    const called = [];
    const result = await Notification.requestPermission((value) => called.push(value));
    assert.equal(result, answer);
    assert.deepEqual(called, [answer]);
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
  const window = { crypto: globalThis.crypto };
  const context = vm.createContext({ window, EventTarget, Event });
  vm.runInContext(scriptFor(true), context);
  const calls = [];
  window[bridgeGlobal] = { invoke: (cmd) => (calls.push(cmd), new Promise(() => {})), transformCallback: () => 1 };
  new window.Notification("late");
  assert.deepEqual(calls, ["plugin:notification|notify"]);
});

// Answers notify with the ids 1, 2, 3, ... and everything else with a promise that
// never settles.
function numbered() {
  let next = 1;
  return (cmd) => (cmd.endsWith("|notify") ? Promise.resolve(next++) : new Promise(() => {}));
}

// The events a notification receives, in order, through both kinds of listener.
function record(notification) {
  const seen = [];
  for (const type of ["show", "click", "close", "error"]) {
    notification.addEventListener(type, (event) => seen.push(type + (event.cancelable ? "!" : "")));
    notification["on" + type] = (event) => seen.push("on" + event.type);
  }
  return seen;
}

test("a notification is an EventTarget with the web interface's read-only attributes", () => {
  const { Notification, context } = load({ platformFlag: true });
  const data = { deal: { id: 7 } };
  const cases = [
    [["Deal won", { body: "ACME", tag: "deal-1", icon: "/i.png", data, dir: "rtl", lang: "de",
                    silent: true, requireInteraction: true, timestamp: 42 }],
     { title: "Deal won", body: "ACME", tag: "deal-1", icon: "/i.png", data: { deal: { id: 7 } }, dir: "rtl",
       lang: "de", silent: true, requireInteraction: true, timestamp: 42 }],
    [["Plain"],
     { title: "Plain", body: "", tag: "", icon: "", data: null, dir: "auto", lang: "", silent: null,
       requireInteraction: false }],
    [["Odd", { dir: "upwards", silent: 0 }], { dir: "auto", silent: false }],
  ];
  for (const [args, expected] of cases) {
    const notification = new Notification(...args);
    assert.ok(notification instanceof Notification);
    assert.ok(notification instanceof context.EventTarget);
    for (const [name, value] of Object.entries(expected)) {
      assert.deepEqual(notification[name], value, `${args[0]}: ${name}`);
      assert.throws(() => {
        notification[name] = "changed";
      }, { name: "TypeError" });
      assert.deepEqual(notification[name], value, `${args[0]}: ${name} is read-only`);
    }
    assert.equal(typeof notification.timestamp, "number");
    for (const handler of ["onshow", "onclick", "onclose", "onerror"]) {
      assert.equal(notification[handler], null, handler);
    }
  }
  const notification = new Notification("Copy", { data });
  data.deal.id = 8;
  assert.equal(notification.data.deal.id, 7, "data is a copy");
});

test("the prototype carries the members, so feature checks work", () => {
  const { Notification } = load({ platformFlag: true });
  for (const member of ["close", "title", "body", "tag", "icon", "data", "dir", "lang", "silent",
                        "requireInteraction", "timestamp", "onshow", "onclick", "onclose", "onerror",
                        "addEventListener", "dispatchEvent"]) {
    assert.ok(member in Notification.prototype, member);
  }
  assert.equal(typeof Notification.prototype.close, "function");
  assert.equal(Object.prototype.toString.call(new Notification("x")), "[object Notification]");
  assert.throws(() => Notification.prototype.title, { name: "TypeError" });
  assert.throws(() => Notification.prototype.close.call({}), { name: "TypeError" });
});

test("the shell's events reach both the handler attributes and the listeners, in order", async () => {
  const { Notification, calls, deliver } = load({ platformFlag: true, answer: numbered() });
  const notification = new Notification("Deal won");
  const seen = record(notification);
  await settle();
  const notify = calls[0];
  assert.match(notify.options.headers[eventsHeader], /^\d+:[0-9a-f]{16}$/);
  deliver(notify, 1, "show");
  deliver(notify, 1, "show");
  deliver(notify, 1, "click");
  deliver(notify, 1, "close");
  deliver(notify, 1, "click");
  assert.deepEqual(seen, ["show", "onshow", "click!", "onclick", "close", "onclose"]);
});

test("events go only to the document and the notification they belong to", async () => {
  const { Notification, calls, deliver } = load({ platformFlag: true, answer: numbered() });
  const first = new Notification("First");
  const second = new Notification("Second");
  const seenFirst = record(first);
  const seenSecond = record(second);
  await settle();
  deliver(calls[0], 1, "show", "0123456789abcdef");  // another document's token
  deliver(calls[0], 1, "show", undefined);
  deliver(calls[0], 2, "error", undefined);
  assert.deepEqual(seenFirst, ["show", "onshow"]);
  assert.deepEqual(seenSecond, ["error", "onerror"]);
});

test("events that overtake the notify answer wait for it", async () => {
  let answerNotify;
  const { Notification, calls, deliver } = load({
    platformFlag: true,
    answer: (cmd) => (cmd.endsWith("|notify") ? new Promise((resolve) => (answerNotify = resolve)) : new Promise(() => {})),
  });
  const notification = new Notification("Early");
  const seen = record(notification);
  deliver(calls[0], 5, "show");
  assert.deepEqual(seen, []);
  answerNotify(5);
  await settle();
  assert.deepEqual(seen, ["show", "onshow"]);
});

test("a click brings the window forward unless a listener prevents it", async () => {
  for (const [prevent, how] of [[false, null], [true, "preventDefault"], [true, "return false"]]) {
    const { Notification, calls, deliver } = load({ platformFlag: true, answer: numbered() });
    const notification = new Notification("Click me");
    if (how === "preventDefault") {
      notification.addEventListener("click", (event) => event.preventDefault());
    } else if (how === "return false") {
      notification.onclick = () => false;
    }
    await settle();
    deliver(calls[0], 1, "show");
    deliver(calls[0], 1, "click");
    const shows = calls.filter((c) => c.cmd === "plugin:notification|show");
    assert.deepEqual(shows.map((c) => JSON.stringify(c.args)), prevent ? [] : ['{"id":1}'], String(how));
  }
});

test("close() withdraws a shown notification, fires close once, and stops one still on its way", async () => {
  let answerNotify;
  const { Notification, calls, deliver } = load({
    platformFlag: true,
    answer: (cmd) => (cmd.endsWith("|notify") ? new Promise((resolve) => (answerNotify = resolve)) : Promise.resolve(null)),
  });
  const shown = new Notification("Shown");
  const seenShown = record(shown);
  answerNotify(1);
  await settle();
  deliver(calls[0], 1, "show");
  shown.close();
  shown.close();
  await settle();
  deliver(calls[0], 1, "close");  // the desktop's own report of the withdrawal
  assert.deepEqual(seenShown, ["show", "onshow", "close", "onclose"]);

  const waiting = new Notification("Waiting");
  const seenWaiting = record(waiting);
  waiting.close();
  answerNotify(2);
  await settle();
  deliver(calls.find((c) => c.args.options && c.args.options.title === "Waiting"), 2, "show");
  assert.deepEqual(seenWaiting, []);
  assert.deepEqual(
    calls.filter((c) => c.cmd === "plugin:notification|remove_active").map((c) => JSON.stringify(c.args)),
    ['{"id":1}', '{"id":2}'],
  );
});

test("a notification replaced by a newer one with the same tag closes and hears nothing more", async () => {
  const { Notification, calls, deliver } = load({ platformFlag: true, answer: numbered() });
  const older = new Notification("One", { tag: "chat" });
  const other = new Notification("Other", { tag: "deal" });
  const seenOlder = record(older);
  const seenOther = record(other);
  await settle();
  const newer = new Notification("Two", { tag: "chat" });
  const seenNewer = record(newer);
  await settle();
  deliver(calls[0], 1, "click");
  deliver(calls[1], 2, "show");
  deliver(calls[2], 3, "show");
  assert.deepEqual(seenOlder, ["close", "onclose"]);
  assert.deepEqual(seenOther, ["show", "onshow"]);
  assert.deepEqual(seenNewer, ["show", "onshow"]);
});

test("a refused or rejected notification fires error instead of an unhandled rejection", async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  try {
    const { Notification } = load({
      platformFlag: true,
      answer: () => Promise.reject("Command plugin:notification|notify not allowed by ACL"),
    });
    const notification = new Notification("Refused", { silent: null });
    const seen = record(notification);
    assert.equal(Notification("Without new"), undefined);
    await settle();
    await settle();
    assert.deepEqual(seen, ["error", "onerror"]);
    notification.close();
    await settle();
    assert.deepEqual(seen, ["error", "onerror"]);
  } finally {
    process.off("unhandledRejection", onUnhandled);
  }
  assert.deepEqual(unhandled, []);
});

// Icons: the script fetches the icon and hands its bytes to the shell; every failure
// leaves the notification without an icon, never with an error.
const mebibyte = 1024 * 1024;

// A response whose body arrives in pieces of `chunk` bytes, as the network delivers it.
function streamed(size, { status = 200, headers = {}, chunk = 64 * 1024 } = {}) {
  let sent = 0;
  const stream = new ReadableStream({
    pull(controller) {
      if (sent >= size) {
        controller.close();
        return;
      }
      const piece = new Uint8Array(Math.min(chunk, size - sent)).fill(sent % 251);
      sent += piece.length;
      controller.enqueue(piece);
    },
  });
  const response = new Response(stream, { status, headers });
  return { response, read: () => sent };
}

const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 255]);

test("an icon is fetched by the page and its bytes go with notify; any failure sends it without", async () => {
  const cases = [
    ["a small icon", () => new Response(png, { headers: { "content-type": "image/png" } }), drawnPng(32, 32)],
    ["exactly 1 MiB", () => streamed(mebibyte).response, drawnPng(32, 32)],
    ["bytes the page cannot draw", () => new Response("<html>not an image</html>"), null],
    ["Content-Length over 1 MiB", () => streamed(mebibyte + 1, { headers: { "content-length": String(mebibyte + 1) } }),
     null],
    ["a body over 1 MiB without Content-Length", () => streamed(mebibyte + 1), null],
    ["a body over 1 MiB under a false Content-Length", () => streamed(2 * mebibyte, { headers: { "content-length": "10" } }),
     null],
    ["404", () => new Response("not here", { status: 404 }), null],
    ["an empty body", () => new Response(new Uint8Array(0)), null],
    ["a network or CORS failure", () => Promise.reject(new TypeError("Load failed")), null],
  ];
  for (const [name, respond, expected] of cases) {
    const fetched = [];
    let stream = null;
    const { Notification, calls, deliver } = load({
      platformFlag: true,
      answer: numbered(),
      fetch: (url, init) => {
        fetched.push({ url, init });
        const answer = respond();
        if (answer && answer.response) {
          stream = answer;
          return Promise.resolve(answer.response);
        }
        return Promise.resolve(answer);
      },
    });
    const notification = new Notification("With icon", { icon: "/icon.png", tag: "t" });
    const seen = record(notification);
    for (let i = 0; i < 40 && calls.length === 0; i++) {
      await settle();
    }
    assert.equal(calls.length, 1, name);
    assert.deepEqual(fetched.map((f) => f.url), ["/icon.png"], name);
    assert.ok(fetched[0].init.signal, `${name}: the fetch can be stopped`);
    assert.equal(fetched[0].init.credentials, undefined, `${name}: the page's own credentials policy`);
    assert.equal(fetched[0].init.mode, undefined, `${name}: the web's own rules`);
    const args = calls[0].args;
    assert.equal(JSON.stringify(args.options), '{"icon":"/icon.png","tag":"t","title":"With icon"}', name);
    if (expected === null) {
      assert.deepEqual(Object.keys(args), ["options"], name);
    } else {
      assert.equal(args.iconImage, expected, name);
    }
    if (stream && expected === null) {
      // The stream may have read one piece ahead.
      assert.ok(stream.read() <= mebibyte + 2 * 64 * 1024, `${name}: reading stops at the limit (${stream.read()})`);
    }
    await settle();
    deliver(calls[0], 1, "show");
    assert.deepEqual(seen, ["show", "onshow"], name);
  }
});

test("a notification without an icon goes at once, unless an earlier one waits for its icon", async () => {
  let answerFetch;
  const { Notification, calls } = load({
    platformFlag: true,
    answer: numbered(),
    fetch: () => new Promise((resolve) => (answerFetch = resolve)),
  });
  new Notification("Plain");
  assert.deepEqual(calls.map((c) => c.args.options.title), ["Plain"]);
  new Notification("Iconic", { icon: "https://cdn.example/a.png", tag: "chat" });
  new Notification("Later", { tag: "chat" });
  assert.equal(Notification("Without new", { tag: "chat" }), undefined);
  await settle();
  assert.deepEqual(calls.map((c) => c.args.options.title), ["Plain"], "the later ones wait behind the icon");
  answerFetch(new Response(png));
  for (let i = 0; i < 10; i++) {
    await settle();
  }
  assert.deepEqual(calls.map((c) => c.args.options.title), ["Plain", "Iconic", "Later", "Without new"]);
  assert.deepEqual(calls.map((c) => Object.keys(c.args).join()), ["options", "options,iconImage", "options", "options"]);
  new Notification("Plain again");
  assert.equal(calls.length, 5, "once the queue is empty, no waiting");
});

test("options the web refuses throw TypeError before anything is sent, with and without new", () => {
  const refused = [
    ["actions that are not empty", { actions: [{ action: "reply", title: "Reply" }] }],
    ["actions that are no sequence", { actions: 5 }],
    ["actions of null", { actions: null }],
    ["renotify without a tag", { renotify: true }],
    ["renotify with an empty tag", { renotify: 1, tag: "" }],
    ["silent with a vibration", { silent: true, vibrate: [200] }],
    ["silent with a vibration of 0", { silent: 1, vibrate: 0 }],
  ];
  for (const [name, options] of refused) {
    const { Notification, calls } = load({ platformFlag: true });
    assert.throws(() => new Notification("Refused", options), { name: "TypeError" }, name);
    assert.throws(() => Notification("Refused", options), { name: "TypeError" }, `${name}, without new`);
    assert.deepEqual(calls, [], name);
  }
  const accepted = [
    { actions: [] },
    { renotify: true, tag: "chat" },
    { renotify: false },
    { silent: true, vibrate: undefined },
    { silent: false, vibrate: [100] },
    { silent: null, vibrate: 100 },
  ];
  for (const options of accepted) {
    const { Notification, calls } = load({ platformFlag: true });
    new Notification("Accepted", options);
    assert.equal(calls.length, 1, JSON.stringify(options));
  }
});

test("image, badge, vibrate, renotify and actions read back as the web's, and maxActions is 0", () => {
  const { Notification, context } = load({ platformFlag: true });
  const hundred = Array.from({ length: 100 }, (_, i) => i);
  const cases = [
    [{}, { image: "", badge: "", vibrate: [], renotify: false, requireInteraction: false, silent: null }],
    [{ image: "/big.png", badge: "https://cdn.example/b.png", vibrate: 200, renotify: "yes", tag: "t",
       requireInteraction: 1, silent: 0 },
     { image: "https://crm.example/big.png", badge: "https://cdn.example/b.png", vibrate: [200], renotify: true,
       requireInteraction: true, silent: false }],
    [{ image: "http://[bad", vibrate: [100, -1, 20000, "30", NaN] },
     { image: "", vibrate: [100, 10000, 10000, 30, 0] }],
    [{ vibrate: hundred }, { vibrate: hundred.slice(0, 99) }],
  ];
  for (const [options, expected] of cases) {
    const notification = new Notification("Read back", options);
    for (const [name, value] of Object.entries(expected)) {
      const read = notification[name];
      assert.deepEqual(Array.isArray(read) ? Array.from(read) : read, value, `${JSON.stringify(options)}: ${name}`);
    }
    assert.ok(Object.isFrozen(notification.vibrate));
    assert.ok(Object.isFrozen(notification.actions));
    assert.ok(Array.isArray(notification.actions));
    assert.equal(notification.actions.length, 0);
    assert.equal(notification.actions, notification.actions, "the same array each time");
    assert.equal(notification.vibrate, notification.vibrate, "the same array each time");
  }
  for (const member of ["image", "badge", "vibrate", "renotify", "actions"]) {
    assert.ok(member in Notification.prototype, member);
    assert.throws(() => Notification.prototype[member], { name: "TypeError" }, member);
  }
  assert.equal(Notification.maxActions, 0);
  assert.equal(typeof Notification.maxActions, "number");
  assert.ok(context);
});

test("a click listener that keeps the click may still bring the window forward with window.focus()", async () => {
  const cases = [
    ["keeps it and asks for focus", (event) => { event.preventDefault(); window.focus(); }, true],
    ["keeps it", (event) => event.preventDefault(), false],
    ["lets it through and asks for focus too", () => window.focus(), true],
  ];
  let window;
  for (const [name, listener, raised] of cases) {
    const focused = [];
    const loaded = load({ platformFlag: true, answer: numbered(), focus() { focused.push(this); } });
    window = loaded.window;
    const notification = new loaded.Notification("Call");
    notification.addEventListener("click", listener);
    await settle();
    loaded.deliver(loaded.calls[0], 1, "show");
    loaded.deliver(loaded.calls[0], 1, "click");
    const shows = loaded.calls.filter((c) => c.cmd === "plugin:notification|show");
    assert.deepEqual(shows.map((c) => JSON.stringify(c.args)), raised ? ['{"id":1}'] : [], name);
    assert.equal(focused.length, listener.toString().includes("focus") ? 1 : 0, `${name}: the page's own focus ran`);
    assert.ok(focused.every((self) => self === window), name);

    // Outside a click's dispatch window.focus() is the page's own, and asks the shell nothing.
    window.focus();
    const focus = window.focus;
    focus();
    assert.equal(loaded.calls.filter((c) => c.cmd === "plugin:notification|show").length, shows.length, name);
  }
  assert.equal(window.focus.name, "focus");
});

test("a replaced notification closes before its replacement shows", async () => {
  const { Notification, calls, deliver } = load({ platformFlag: true, answer: numbered() });
  const seen = [];
  const older = new Notification("One", { tag: "call" });
  for (const type of ["show", "close"]) {
    older.addEventListener(type, () => seen.push(`older ${type}`));
  }
  await settle();
  deliver(calls[0], 1, "show");
  const newer = new Notification("Two", { tag: "call", renotify: true });
  for (const type of ["show", "close"]) {
    newer.addEventListener(type, () => seen.push(`newer ${type}`));
  }
  deliver(calls[1], 2, "show");  // overtakes the notify answer
  await settle();
  deliver(calls[0], 1, "close");  // the desktop's report for the replaced one adds nothing
  assert.deepEqual(seen, ["older show", "older close", "newer show"]);
  assert.equal(JSON.stringify(calls[1].args), '{"options":{"tag":"call","renotify":true,"title":"Two"}}');
});

test("the page draws the icon at most 256x256 and sends a PNG; one it cannot draw goes without", async () => {
  const cases = [
    ["wide", () => ({ width: 600, height: 300 }), [256, 128]],
    ["tall and thin", () => ({ width: 1, height: 5000 }), [1, 256]],
    ["small", () => ({ width: 100, height: 40 }), [100, 40]],
    ["exactly the limit", () => ({ width: 256, height: 256 }), [256, 256]],
    ["undecodable (an SVG the page refuses, say)", () => { throw new Error("The source image could not be decoded."); },
     null],
    ["empty", () => ({ width: 0, height: 0 }), null],
  ];
  for (const [name, decode, size] of cases) {
    const { Notification, calls, drawn } = load({
      platformFlag: true,
      answer: numbered(),
      decode,
      fetch: () => Promise.resolve(new Response(png)),
    });
    new Notification(name, { icon: "/icon" });
    for (let i = 0; i < 40 && calls.length === 0; i++) {
      await settle();
    }
    assert.equal(calls.length, 1, name);
    if (size === null) {
      assert.deepEqual(Object.keys(calls[0].args), ["options"], name);
      continue;
    }
    assert.equal(calls[0].args.iconImage, drawnPng(...size), name);
    assert.deepEqual(drawn, [{ bitmap: drawn[0].bitmap, place: [0, 0, ...size], canvas: size }], name);
  }

  // A page without a way to draw it (no createImageBitmap, or a canvas that exports no
  // PNG) shows the notification without an icon.
  for (const [name, change] of [
    ["no createImageBitmap", (window) => delete window.createImageBitmap],
    ["a canvas that exports another type", (window) => {
      const make = window.document.createElement;
      window.document.createElement = (kind) => Object.assign(make(kind), {
        toBlob: (callback) => callback(new Blob(["GIF89a"], { type: "image/gif" })),
      });
    }],
    ["a canvas that exports nothing", (window) => {
      const make = window.document.createElement;
      window.document.createElement = (kind) => Object.assign(make(kind), { toBlob: (callback) => callback(null) });
    }],
  ]) {
    const { Notification, calls, window } = load({
      platformFlag: true,
      answer: numbered(),
      fetch: () => Promise.resolve(new Response(png)),
    });
    change(window);
    new Notification(name, { icon: "/icon" });
    for (let i = 0; i < 40 && calls.length === 0; i++) {
      await settle();
    }
    assert.deepEqual(calls.map((c) => Object.keys(c.args)), [["options"]], name);
  }
});
