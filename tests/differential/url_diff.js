#!/usr/bin/env node
// Compares our URL parser with node's built-in URL on hand-picked and generated
// inputs. Usage: node url_diff.js <dir containing kole_url_probe>
//
// The probe reads {"input", "base"} lines and answers one JSON line each. Every
// field of the web API object must agree, or both sides must reject the input.
// The only tolerated differences are the KNOWN_DIFFERENCES below, each matched
// narrowly and counted in the output.
"use strict";

const fs = require("fs");
const path = require("path");
const { askProbe } = require("./probe");

const FIELDS = ["href", "protocol", "username", "password", "host", "hostname", "port", "pathname", "search", "hash", "origin"];

function main() {
    const corpus = buildCorpus();
    const answers = askProbe("url_diff.js", "kole_url_probe", corpus.map((c) => ({ input: c.input, base: c.base })));
    if (!answers)
        return 2;

    let passed = 0;
    const knownCounts = new Map();
    const mismatches = [];
    corpus.forEach((c, i) => {
        const expected = nodeParse(c.input, c.base);
        const actual = answers[i];
        const differing = compare(expected, actual);
        const known = differing.length > 0 && KNOWN_DIFFERENCES.find((k) => k.applies(c, expected, actual, differing));
        if (differing.length === 0 || known) {
            passed++;
            if (known) {
                knownCounts.set(known.name, (knownCounts.get(known.name) || 0) + 1);
            }
        } else {
            mismatches.push({ c, expected, actual, differing });
        }
    });

    for (const m of mismatches.slice(0, 20)) {
        console.log(`MISMATCH input=${JSON.stringify(m.c.input)} base=${JSON.stringify(m.c.base)} (${m.c.origin})`);
        if (m.expected.ok !== m.actual.ok) {
            console.log(`  node: ${m.expected.ok ? JSON.stringify(m.expected.href) : "rejects"}`);
            console.log(`  ours: ${m.actual.ok ? JSON.stringify(m.actual.href) : "rejects"}`);
        } else {
            for (const field of m.differing) {
                console.log(`  ${field}: node ${JSON.stringify(m.expected[field])} ours ${JSON.stringify(m.actual[field])}`);
            }
        }
    }
    for (const k of KNOWN_DIFFERENCES) {
        if (knownCounts.has(k.name)) {
            console.log(`known difference ${k.name}: ${knownCounts.get(k.name)} (${k.why})`);
        }
    }
    console.log(`${passed} passed, ${mismatches.length} failed`);
    return mismatches.length > 0 ? 1 : 0;
}

// Each entry excuses one way node may differ, and only when the two answers have
// exactly the shape that difference produces.
const KNOWN_DIFFERENCES = [
    {
        name: "idna",
        why: "libidn2 refuses a few hosts that node's UTS 46 tables map (ideographic full stops, some hyphen placements)",
        applies: (c, node, ours) => node.ok && !ours.ok && /[^\u0000-\u007f]|%[89a-f][0-9a-f]|xn--/i.test(inputHost(c.input)),
    },
    {
        name: "node-dot-dot-empties-path",
        why: "node leaves an empty path where '..' pops a non-special path to nothing ('foo://h/..' gives 'foo://h'); the standard appends an empty segment ('foo://h/')",
        applies: (c, node, ours, differing) => {
            if (!hasDoubleDotSegment(c.input) || !onlyDiffer(differing, ["href", "pathname"]) || isSpecial(ours.protocol)) {
                return false;
            }
            if (ours.pathname !== "/" || node.pathname !== "") {
                return false;
            }
            const prefix = hrefBeforePath(ours);
            const tail = ours.href.slice(prefix.length + 1);
            return ours.href === prefix + "/" + tail && node.href === prefix + tail;
        },
    },
    {
        name: "node-keeps-drive-letter-like-segment",
        why: "node does not let '..' pop a first file path segment that only starts like a drive letter ('file:a:b/../c' gives '/a:b/c'); the standard pops it ('/c')",
        applies: (c, node, ours, differing) => {
            if (!hasDoubleDotSegment(c.input) || !onlyDiffer(differing, ["href", "pathname"]) || ours.protocol !== "file:") {
                return false;
            }
            // What follows differs in ways that depend on the kept segment (a later
            // "c|" may or may not become the first segment and so a drive letter).
            if (!/^\/[A-Za-z]:[^/]/.test(node.pathname)) {
                return false;
            }
            const tail = ours.href.slice(hrefBeforePath(ours).length + ours.pathname.length);
            return ours.href === "file://" + ours.host + ours.pathname + tail && node.href === "file://" + node.host + node.pathname + tail;
        },
    },
    {
        name: "node-resolves-against-opaque-base",
        why: "node resolves a reference containing '#' against a base with an opaque path ('y#f' against 'mailto:x'); the standard fails unless the reference starts with '#'",
        applies: (c, node, ours) => {
            if (!node.ok || ours.ok || c.base === null) {
                return false;
            }
            const base = nodeParse(c.base, null);
            const reference = c.input.replace(/[\t\n\r]/g, "").replace(/^[\u0000-\u0020]+/, "");
            return base.ok && hasOpaquePath(base) && reference.includes("#") && !reference.startsWith("#");
        },
    },
];

// Roughly the host (and port) part of an input, enough to see whether it needs IDNA.
function inputHost(input) {
    let text = input.replace(/[\t\n\r]/g, "").trim();
    text = text.replace(/^[A-Za-z][A-Za-z0-9+.-]*:/, "").replace(/^[/\\]+/, "");
    text = text.split(/[/\\?#]/)[0];
    return text.slice(text.lastIndexOf("@") + 1);
}

function isSpecial(protocol) {
    return ["http:", "https:", "ws:", "wss:", "ftp:", "file:"].includes(protocol);
}

function hasDoubleDotSegment(input) {
    return /(^|[/\\])(\.|%2e)(\.|%2e)([/\\?#]|$)/i.test(input);
}

function onlyDiffer(differing, fields) {
    return differing.every((field) => fields.includes(field));
}

function hasOpaquePath(url) {
    return !url.href.slice(url.protocol.length).startsWith("/");
}

// The serialization up to the path: scheme, and the authority when there is one.
function hrefBeforePath(url) {
    if (!url.href.startsWith(url.protocol + "//")) {
        return url.protocol;
    }
    const userinfo = url.username || url.password ? url.username + (url.password ? ":" + url.password : "") + "@" : "";
    return url.protocol + "//" + userinfo + url.host;
}

function nodeParse(input, base) {
    let url;
    try {
        url = base === null ? new URL(input) : new URL(input, base);
    } catch {
        return { ok: false };
    }
    const result = { ok: true };
    for (const field of FIELDS) {
        result[field] = url[field];
    }
    return result;
}

function compare(expected, actual) {
    if (expected.ok !== actual.ok) {
        return ["ok"];
    }
    if (!expected.ok) {
        return [];
    }
    return FIELDS.filter((field) => expected[field] !== actual[field]);
}

// ---- corpus ----------------------------------------------------------------

function buildCorpus() {
    const corpus = [];
    const seen = new Set();
    const add = (input, base, origin) => {
        const key = JSON.stringify([input, base]);
        if (seen.has(key)) {
            return;
        }
        seen.add(key);
        corpus.push({ input, base, origin });
    };

    const cases = JSON.parse(fs.readFileSync(path.join(__dirname, "url_cases.json"), "utf8"));
    for (const c of cases) {
        add(c.input, c.base === undefined ? null : c.base, "url_cases.json");
    }
    // Generated inputs can still put a non-ASCII path segment where the host goes
    // ("http://\\é/"); IDNA is out of scope, so those are left out.
    generate(mulberry32(0x5eed1234), (input, base) => {
        if (!needsIdna(input, base)) {
            add(input, base, "generated");
        }
    });
    return corpus;
}

function needsIdna(input, base) {
    const url = nodeParse(input, base);
    return url.ok && url.hostname.split(".").some((label) => label.startsWith("xn--"));
}

// A small seeded PRNG, so a failure reproduces on every run.
function mulberry32(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

function generate(random, add) {
    const pick = (list) => list[Math.floor(random() * list.length)];
    const int = (n) => Math.floor(random() * n);
    const chance = (p) => random() < p;

    const schemes = ["http", "https", "ws", "wss", "ftp", "file", "HTTP", "Https", "foo", "ipc", "orvel", "sc", "a+b.c-d"];
    const opaqueSchemes = ["mailto", "data", "javascript", "urn", "about", "blob"];
    const userinfos = ["", "", "", "u@", "u:p@", ":p@", "u:@", ":@", "@", "u@v@", "us er:p%ss@", "%40:%3A@", "a:b:c@", "é:ü@", "u\\v@"];
    const fixedHosts = [
        "example.com", "EXAMPLE.com", "a.b.c", "localhost", "LocalHost", "x_y-z", "a..b", "a.", ".a",
        "127.0.0.1", "127.1", "0x7f.1", "0177.0.0.1", "4294967295", "4294967296", "1.2.3.256", "0x", "1.2.3.4.",
        "09", "1.09", "foo.1", "foo.0x1", "1.foo", "%31.2", "a%41", "a%2e", "%zz", "a%", "a b", "ho|st", "a^b",
        "[::1]", "[1:0:0:0:0:0:0:1]", "[::ffff:192.168.0.1]", "[1::]", "[::1:0:0:1]", "[0:0:0:1:0:0:0:0]", "[::1", "[1:2]", "[]",
        "", "h:1", "\\x",
    ];
    const ports = ["", "", "", "", ":", ":0", ":80", ":443", ":21", ":8080", ":65535", ":65536", ":08", ":x", ":1a", ":000443"];
    const segments = [
        "a", "b", "c", ".", "..", "%2e", "%2E%2e", ".%2e", "%2e.", "...", "", "c d", "é", "%7e", "x%2fy", "C:", "c|", "{}", "^",
        "\"<>`", "'", "index.html", "%", "%zz", "😀", "?",
    ];
    const queries = ["", "", "", "?", "?a=b", "?a b'c\"", "?é", "?x?y", "?%zz", "?<>`{}", "?a=1&b=%20"];
    const fragments = ["", "", "", "#", "#f", "#a b`", "#é", "#?x#", "#\"<>", "#%zz"];
    const bases = [
        "http://h/a/b?q#f", "https://u:p@h:8443/a/", "http://[::1]/a/b/", "file:///C:/x/y", "file://host/s/", "file:///",
        "foo://h/a/b", "foo:/a/b", "foo://h", "mailto:x", "ipc://localhost/", "orvel://localhost/x/y", "https://crm.lumeqra.co/",
    ];
    const separators = ["/", "/", "/", "\\"];

    const ipv4 = () => {
        const partCount = 1 + int(5);
        const parts = [];
        for (let i = 0; i < partCount; i++) {
            const value = chance(0.2) ? int(70000) : chance(0.1) ? 4294967295 : int(256);
            const form = int(3);
            parts.push(form === 0 ? String(value) : form === 1 ? "0x" + value.toString(16) : "0" + value.toString(8));
        }
        return parts.join(".") + (chance(0.1) ? "." : "");
    };
    const ipv6 = () => {
        const pieces = [];
        const count = chance(0.2) ? 9 : 8;
        for (let i = 0; i < count; i++) {
            pieces.push(chance(0.5) ? "0" : int(0x10000).toString(16));
        }
        let text = pieces.join(":");
        if (chance(0.5)) {
            text = text.replace(/(^|:)0(:0)+(:|$)/, "::");
        }
        if (chance(0.2)) {
            text = pieces.slice(0, 6).join(":") + ":" + [int(300), int(256), int(256), int(256)].join(".");
        }
        if (chance(0.1)) {
            text = text.toUpperCase();
        }
        return "[" + text + "]";
    };
    const host = () => {
        const kind = int(10);
        if (kind < 2) {
            return ipv4();
        }
        if (kind < 4) {
            return ipv6();
        }
        return pick(fixedHosts);
    };
    const pathText = () => {
        const count = int(5);
        let out = "";
        for (let i = 0; i < count; i++) {
            out += pick(separators) + pick(segments);
        }
        return out;
    };
    const tail = () => pathText() + pick(queries) + pick(fragments);

    // Absolute URLs with an authority.
    for (let i = 0; i < 2500; i++) {
        const scheme = pick(schemes);
        const slashes = chance(0.85) ? "//" : pick(["", "/", "///", "\\\\", "/\\"]);
        add(scheme + ":" + slashes + pick(userinfos) + host() + pick(ports) + tail(), null);
    }
    // Opaque paths and authority-less non-special URLs.
    for (let i = 0; i < 300; i++) {
        const scheme = pick(opaqueSchemes.concat(["foo", "sc"]));
        const body = pick(["x", "a b", " x", "x ", "user@host", "text/plain,hi", "http://h/x", "https://h:1/x", "/a/../b", "\u0001\u007f", "é"]);
        add(scheme + ":" + body + pick(queries) + pick(fragments), null);
    }
    // Relative references against the bases.
    const prefixes = ["", "", "/", "//", "\\", "\\\\", "./", "../", "../../", "?", "#", "///", "C:/", "C|", "/C:/", "http:", "file:", "foo:"];
    for (let i = 0; i < 2000; i++) {
        const prefix = pick(prefixes);
        const authority = prefix === "//" || prefix === "\\\\" ? pick(userinfos) + host() + pick(ports) : "";
        add(prefix + authority + tail(), pick(bases));
    }
    // Byte soup from the characters the parser branches on.
    const alphabet = "/\\:@?#[].%2eE0x19aAfFh :|^'\"\t";
    for (let i = 0; i < 800; i++) {
        let text = "";
        const length = 1 + int(16);
        for (let j = 0; j < length; j++) {
            text += alphabet[int(alphabet.length)];
        }
        const prefix = pick(["http:", "https://", "file:", "file://", "foo:", "foo://", "", "sc:/"]);
        add(prefix + text, chance(0.3) ? pick(bases) : null);
    }
}

process.exitCode = main();
