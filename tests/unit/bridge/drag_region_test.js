// Runs the drag-region script against a small stand-in document and records which
// window command each press sends.
//
//   node --test tests/unit/bridge/drag_region_test.js

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..", "..");
const source = fs.readFileSync(path.join(root, "src", "bridge", "scripts", "drag_region.js"), "utf8");
const namingHeader = fs.readFileSync(path.join(root, "src", "config", "naming.h"), "utf8");

function namingValue(name) {
  const match = namingHeader.match(new RegExp(`std::string_view ${name} = "([^"]*)";`));
  assert.ok(match, `naming.h has ${name}`);
  return match[1];
}
const attribute = namingValue("drag_region_attribute");
const bridgeGlobal = namingValue("bridge_global");
const script = source.replace(/@NAMING_([a-z0-9_]+)@/g, (_, name) => namingValue(name));

function element(tagName, attributes = {}, parent = null) {
  return {
    nodeType: 1,
    tagName,
    parent,
    getAttribute(name) {
      return Object.prototype.hasOwnProperty.call(attributes, name) ? attributes[name] : null;
    },
  };
}

// Loads the script; returns a function that presses on an element and answers the
// command sent, or null when the press stays with the page.
function load() {
  let listener = null;
  const sent = [];
  const window = {
    [bridgeGlobal]: {
      invoke(command) {
        sent.push(command);
        return Promise.reject("Command plugin:window|start_dragging not allowed by ACL");
      },
    },
  };
  const document = {
    addEventListener(type, handler) {
      assert.equal(type, "mousedown");
      listener = handler;
    },
  };
  vm.runInNewContext(`(function () { ${script} })();`, { window, document, Node: { ELEMENT_NODE: 1 } });
  return (target, { button = 0, detail = 1 } = {}) => {
    const path = [];
    for (let node = target; node; node = node.parent) path.push(node);
    path.push({ nodeType: 9 }, {});  // the document and the window end the path
    let prevented = false;
    let stopped = false;
    listener({
      target,
      button,
      detail,
      composedPath: () => path,
      preventDefault: () => { prevented = true; },
      stopImmediatePropagation: () => { stopped = true; },
    });
    const command = sent.pop() ?? null;
    assert.equal(prevented, command !== null);
    assert.equal(stopped, command !== null);
    return command;
  };
}

const drag = "plugin:window|start_dragging";
const toggle = "plugin:window|internal_toggle_maximize";

test("which presses drag the window", () => {
  const press = load();
  const cases = [
    // [description, build(): the pressed element, expected command]
    ["bare attribute, direct press", () => element("DIV", { [attribute]: "" }), drag],
    ["\"true\", direct press", () => element("DIV", { [attribute]: "true" }), drag],
    ["bare attribute on a parent", () => element("SPAN", {}, element("DIV", { [attribute]: "" })), null],
    ["\"deep\" on an ancestor", () => element("SPAN", {}, element("P", {}, element("DIV", { [attribute]: "deep" }))), drag],
    ["bare inside \"deep\"", () => element("SPAN", {}, element("DIV", { [attribute]: "" }, element("HEADER", { [attribute]: "deep" }))), drag],
    ["\"false\" below \"deep\"", () => element("SPAN", { [attribute]: "false" }, element("DIV", { [attribute]: "deep" })), null],
    ["\"false\" between", () => element("SPAN", {}, element("P", { [attribute]: "false" }, element("DIV", { [attribute]: "deep" }))), null],
    ["no attribute anywhere", () => element("DIV", {}, element("BODY")), null],
    ["an unknown value", () => element("DIV", { [attribute]: "yes" }), null],
    ...["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"].map((tag) =>
      [`${tag} inside "deep"`, () => element(tag, {}, element("DIV", { [attribute]: "deep" })), null]),
    ...["button", "link", "menuitem", "tab", "checkbox", "radio", "switch", "option"].map((role) =>
      [`role ${role} inside "deep"`, () => element("DIV", { role }, element("DIV", { [attribute]: "deep" })), null]),
    ["role article inside \"deep\"", () => element("DIV", { role: "article" }, element("DIV", { [attribute]: "deep" })), drag],
    ["content-editable", () => element("DIV", { contenteditable: "" }, element("DIV", { [attribute]: "deep" })), null],
    ["content-editable \"false\"", () => element("DIV", { contenteditable: "false" }, element("DIV", { [attribute]: "deep" })), drag],
    ["tab index 0", () => element("DIV", { tabindex: "0" }, element("DIV", { [attribute]: "deep" })), null],
    ["tab index -1", () => element("DIV", { tabindex: "-1" }, element("DIV", { [attribute]: "deep" })), drag],
    ["a clickable element that opts in itself", () => element("BUTTON", { [attribute]: "" }), drag],
    ["a button above the region", () => element("DIV", { [attribute]: "" }, element("BUTTON")), drag],
  ];
  for (const [description, build, expected] of cases)
    assert.equal(press(build()), expected, description);
});

test("press counts and buttons", () => {
  const press = load();
  const region = element("DIV", { [attribute]: "" });
  assert.equal(press(region, { detail: 1 }), drag);
  assert.equal(press(region, { detail: 2 }), toggle);
  assert.equal(press(region, { detail: 3 }), null);
  assert.equal(press(region, { detail: 0 }), null);
  assert.equal(press(region, { button: 1 }), null);
  assert.equal(press(region, { button: 2, detail: 2 }), null);
});
