// Runs the scripts the fuzz target builds in a page stood in for by a script context,
// and tells whether each value arrived equal to what was sent. One check per line on
// standard input, one answer per line on standard output: "ok", or "bad: <why>".
//
// A check is a JSON object:
//   { kind: "answer", script, callback, expected }         a runCallback(callback, value)
//   { kind: "channel", script, callback, index, expected }  runCallback(callback, { message, index })
//   { kind: "event", listen, delivery, event, id, handler, target, expected }
//       the listener record, then the delivery reaching its callback
// `expected` is the JSON text of what was sent; `bytes: true` compares an ArrayBuffer
// with the array of its bytes.

"use strict";

const fs = require("node:fs");
const path = require("node:path");
const readline = require("node:readline");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..");
const namingHeader = fs.readFileSync(path.join(root, "src", "config", "naming.h"), "utf8");

function namingValue(name) {
  const match = namingHeader.match(new RegExp(`std::string_view ${name} = "([^"]*)";`));
  if (!match) throw new Error(`naming.h has no ${name}`);
  return match[1];
}

function pageScript(name) {
  return fs
    .readFileSync(path.join(root, "src", "bridge", "scripts", name), "utf8")
    .replace(/@NAMING_([a-z0-9_]+)@/g, (_, key) => namingValue(key));
}

// One page for every check: the bridge's callback table stood in for, and the event
// system's page end as the shell loads it.
const calls = [];
const window = {};
window.window = window;
window[namingValue("bridge_global")] = { runCallback: (id, value) => calls.push([id, value]) };
const context = vm.createContext(window);
vm.runInContext(pageScript("event_initialization.js"), context);
const parseInPage = vm.runInContext("JSON.parse", context);
const PageArrayBuffer = vm.runInContext("ArrayBuffer", context);
const listenersObject = namingValue("event_listeners_object");

// Equal as the page sees it: same prototypes, same own keys in the same order (an own
// "__proto__" included), same values.
function difference(got, want, where) {
  if (want === null || typeof want !== "object") {
    return Object.is(got, want) || (got === 0 && want === 0) ? null : `${where}: ${String(got)} is not ${String(want)}`;
  }
  if (got === null || typeof got !== "object") return `${where}: ${String(got)} is not an object`;
  if (Object.getPrototypeOf(got) !== Object.getPrototypeOf(want)) return `${where}: another prototype`;
  const gotKeys = Reflect.ownKeys(got);
  const wantKeys = Reflect.ownKeys(want);
  if (JSON.stringify(gotKeys) !== JSON.stringify(wantKeys)) {
    return `${where}: keys ${JSON.stringify(gotKeys)} are not ${JSON.stringify(wantKeys)}`;
  }
  for (const key of wantKeys) {
    const got_ = Object.getOwnPropertyDescriptor(got, key);
    const want_ = Object.getOwnPropertyDescriptor(want, key);
    if (!("value" in got_)) return `${where}.${String(key)}: an accessor`;
    const inner = difference(got_.value, want_.value, `${where}.${String(key)}`);
    if (inner) return inner;
  }
  return null;
}

function bytesOf(value) {
  return value instanceof PageArrayBuffer
    ? parseInPage(JSON.stringify(Array.from(new Uint8Array(value))))
    : value;
}

function run(script) {
  calls.length = 0;
  vm.runInContext(script, context);
  return calls.slice();
}

function onlyCall(seen, callback) {
  if (seen.length !== 1) return [null, `${seen.length} callbacks ran`];
  if (seen[0][0] !== callback) return [null, `callback ${seen[0][0]} ran instead of ${callback}`];
  return [seen[0][1], null];
}

function check(request) {
  const expected = parseInPage(request.expected);
  if (request.kind === "answer") {
    const [value, problem] = onlyCall(run(request.script), request.callback);
    if (problem) return problem;
    return difference(request.bytes ? bytesOf(value) : value, expected, "value");
  }
  if (request.kind === "channel") {
    const [record, problem] = onlyCall(run(request.script), request.callback);
    if (problem) return problem;
    if (!record || record.index !== request.index) return `index ${record && record.index} is not ${request.index}`;
    return difference(request.bytes ? bytesOf(record.message) : record.message, expected, "message");
  }
  if (request.kind === "event") {
    if (run(request.listen).length !== 0) return "recording a listener ran a callback";
    const record = window[listenersObject][request.event][request.id];
    const targetProblem = difference(record.target, parseInPage(request.target), "target");
    if (targetProblem) return targetProblem;
    const [delivery, problem] = onlyCall(run(request.delivery), request.handler);
    if (problem) return problem;
    if (delivery.event !== request.event || delivery.id !== request.id) return "another event or listener id";
    return difference(delivery.payload, expected, "payload");
  }
  return `unknown kind ${request.kind}`;
}

const lines = readline.createInterface({ input: process.stdin });
lines.on("line", (line) => {
  let problem;
  try {
    problem = check(JSON.parse(line));
  } catch (error) {
    problem = `threw ${error && error.stack ? error.stack.split("\n")[0] : String(error)}`;
  }
  process.stdout.write(problem ? `bad: ${problem}\n` : "ok\n");
});
