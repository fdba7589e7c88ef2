// The Windows web view's window.open script against a window.open that answers as the
// WebView2 runtime does when the host marks the request handled and gives no new web
// view (Microsoft, ICoreWebView2NewWindowRequestedEventArgs::put_Handled: "the opened
// WindowProxy is for a dummy window object and no window loads"), and as HTML's window
// open steps do for "noopener" (null) and for "_self", "_parent", "_top" or a named
// frame (that frame navigates, no new window is requested).
//
//   node --test tests/unit/window/window_open_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..", "..");
const script = fs.readFileSync(path.join(root, "src", "bridge", "scripts", "window_open_webview2.js"), "utf8");

const dummy = Object.freeze({ dummy: true });

// A document whose window.open is the runtime's; records new-window requests and
// navigations of this document or a named frame.
function runtimeDocument() {
  const requests = [];
  const navigations = [];
  const context = vm.createContext({});
  vm.runInContext("var window = globalThis;", context);
  context.open = function (url = "", target = "_blank", features = "") {
    const tokens = String(features).toLowerCase().split(/[\s,]+/);
    if (target !== "_blank") {
      navigations.push({ url, target });
      return tokens.includes("noopener") || tokens.includes("noreferrer") ? null : context;
    }
    requests.push(url);  // NewWindowRequested, which the host marks handled
    return tokens.includes("noopener") || tokens.includes("noreferrer") ? null : dummy;
  };
  return { context, requests, navigations };
}

const calls = [
  ["an address", "window.open('https://elsewhere.example/')"],
  ["no arguments", "window.open()"],
  ["a named target and features", "window.open('https://elsewhere.example/', 'report', 'width=300,height=200')"],
  ["this document", "window.open('https://elsewhere.example/', '_self')"],
  ["the top document", "window.open('https://elsewhere.example/', '_top')"],
  ["features that ask for an opener", "window.open('https://elsewhere.example/', '_blank', 'popup')"],
];

test("without the script the page gets the runtime's dummy window", () => {
  const { context } = runtimeDocument();
  assert.equal(vm.runInContext(calls[0][1], context), dummy);
});

test("every window.open gives null, opens no window and navigates nothing", () => {
  for (const [what, call] of calls) {
    const page = runtimeDocument();
    vm.runInContext(script, page.context);
    assert.equal(vm.runInContext(call, page.context), null, what);
    assert.deepEqual(page.navigations, [], what);
    assert.equal(page.requests.length, 1, `${what}: one request, which the host swallows`);
  }
});

test("a document without window.open is left alone", () => {
  const context = vm.createContext({});
  vm.runInContext("var window = globalThis;", context);
  const before = Object.getOwnPropertyNames(context).sort();
  vm.runInContext(script, context);
  assert.deepEqual(Object.getOwnPropertyNames(context).sort(), before);
});
