#!/usr/bin/env node
// Compares our URL pattern matcher with the urlpattern-polyfill package on a corpus
// of constructor strings and generated URLs.
// Usage: node url_pattern_diff.js <dir containing kole_url_pattern_probe>
// The reference is installed from this folder's package lock on first use.
//
// The probe compiles each pattern as the access-control list compiles an origin
// pattern: an absent, empty or "/" pathname and an absent or empty search or hash
// become "*". Here the same change is made on the polyfill's side by reading the
// compiled components back and compiling them again with those components replaced.
// That works from the normalized pattern strings rather than the raw constructor
// string, so the corpus avoids pathnames that only normalize to "/" (like "/." or
// "{/}"), where the two routes would part ways.
"use strict";

const { spawnSync } = require("child_process");
const { askProbe } = require("./probe");

// The reference comes from the package lock in this folder; a fresh checkout has no
// node_modules yet, so install it once on first use.
function loadReference() {
    try {
        return require("urlpattern-polyfill/urlpattern").URLPattern;
    } catch (error) {
        console.log(`installing the reference implementation in ${__dirname}`);
        const install = spawnSync("npm", ["ci", "--no-audit", "--no-fund"], { cwd: __dirname, stdio: "inherit" });
        if (install.status !== 0) {
            console.error("urlpattern-polyfill is not installed and `npm ci` failed");
            process.exit(2);
        }
        return require("urlpattern-polyfill/urlpattern").URLPattern;
    }
}
const URLPattern = loadReference();

// Constructor strings. The first is the access table's own pattern.
const PATTERNS = [
    "https://crm.lumeqra.co",
    "https://crm.lumeqra.co/",
    "http://crm.lumeqra.co",
    "https://CRM.Lumeqra.CO",
    "https://crm.lumeqra.co:443",
    "http://crm.lumeqra.co:80",
    "https://crm.lumeqra.co:8443",
    "https://crm.lumeqra.co:*",
    "https://crm.lumeqra.co:(443|8443)",
    "https://*.lumeqra.co",
    "https://*.*.lumeqra.co",
    "https://:tenant.lumeqra.co",
    "https://{:sub.}?lumeqra.co",
    "https://{*.}?lumeqra.co",
    "https://*",
    "https://*:*",
    "http{s}?://crm.lumeqra.co",
    "(https|wss)://crm.lumeqra.co",
    "*://crm.lumeqra.co",
    "http://127.0.0.1:8123",
    "http://localhost:8000/",
    "https://0x7f.1",
    "https://[\\:\\:1]",
    "https://[\\:\\:1]:8080",
    "https://[::1]",
    "http://crm.lumeqra.co:443",
    "https://crm.lumeqra.co:08443",
    "https://%63rm.lumeqra.co",
    "https://crm.lumeqra.co\\:8443",
    "https://user:secret@crm.lumeqra.co",
    "https://*@crm.lumeqra.co",
    "https://:user(\\w+)@crm.lumeqra.co",
    "https://user{:*}?@crm.lumeqra.co",
    "https://crm.lumeqra.co/app/*",
    "https://crm.lumeqra.co/app",
    "https://crm.lumeqra.co/:section/*",
    "https://crm.lumeqra.co/:section/:id",
    "https://crm.lumeqra.co/:section/:id?",
    "https://crm.lumeqra.co/records/:id(\\d+)",
    "https://crm.lumeqra.co/records/:id([0-9]+)/edit",
    "https://crm.lumeqra.co/files/:path+",
    "https://crm.lumeqra.co/files/:path*",
    "https://crm.lumeqra.co/{index.html}?",
    "https://crm.lumeqra.co/app{/}?",
    "https://crm.lumeqra.co/*.js",
    "https://crm.lumeqra.co/(app|admin)/*",
    "https://crm.lumeqra.co/api/v:version(\\d+)/*",
    "https://crm.lumeqra.co/*/edit",
    "https://crm.lumeqra.co/{:a}{-:b}?",
    "https://crm.lumeqra.co/records/:id(\\d+)?",
    "https://crm.lumeqra.co/:rest(.*)",
    "https://crm.lumeqra.co/:one([^/]+)/:two(x-(?:y)?)",
    "https://crm.lumeqra.co/(.*)/edit",
    "https://crm.lumeqra.co/files{/:segment}*",
    "https://crm.lumeqra.co/files{/:segment}+",
    "https://crm.lumeqra.co/{x-}?:id",
    "https://crm.lumeqra.co/caf\u00e9/*",
    "https://crm.lumeqra.co/a b/*",
    "https://crm.lumeqra.co/./a/../b/*",
    "https://crm.lumeqra.co/*?tab=:tab",
    "https://crm.lumeqra.co?tab=*",
    "https://crm.lumeqra.co/*\\?x",
    "https://crm.lumeqra.co#section-*",
    "https://crm.lumeqra.co/*#:fragment",
    "https://crm.lumeqra.co/*?*#*",
    "https://crm.lumeqra.co:abc",
    "wss://crm.lumeqra.co/socket",
    "ftp://files.lumeqra.co/*",
    "orvel://localhost/*",
    "ipc://localhost/:command",
    "data\\:text/plain,*",
    "mailto\\::address",
    // Patterns that both sides must reject.
    "crm.lumeqra.co",
    "/app/*",
    "https://crm.lumeqra.co/:id(",
    "https://crm.lumeqra.co/(?x)",
    "https://crm.lumeqra.co/:a/:a",
    "https://cr m.lumeqra.co",
    "https://crm.lumeqra.co:99999",
    "https://crm.lumeqra.co/{a",
    "ht tps://crm.lumeqra.co",
    "https://crm.lumeqra.co/(\\a)",
    // Known differences, see below.
    "https://crm.lumeqra.co/([\\p{L}]+)",
    "https://crm.lumeqra.co/((?<=a)b)",
    "https://crm.lumeqra.co/:caf\u00e9",
];

// Differences that we accept and why. Each is matched narrowly. None of them concerns
// a pattern the shell uses.
//
// Not exercised at all: regular-expression syntax that only the standard's "v" flag
// refuses (the polyfill compiles with "u", we with the C++ standard library's
// ECMAScript engine, and both accept for instance "[a-]"); and a pathname that is
// written differently but normalizes to "/" (see the top of this file).
const KNOWN_DIFFERENCES = [
    {
        // Regular expressions run on the C++ standard library's ECMAScript engine, which
        // has no Unicode property escapes and no look-behind; we refuse such patterns
        // instead of reading them differently.
        name: "regular expression feature beyond the C++ engine",
        applies: (c, actual) => ["https://crm.lumeqra.co/([\\p{L}]+)", "https://crm.lumeqra.co/((?<=a)b)"]
            .includes(c.pattern) && c.expected.ok && !actual.ok,
    },
    {
        // Group names are ASCII identifiers here; "caf\u00e9" ends the name at "caf"
        // and the rest is fixed text.
        name: "non-ASCII group name",
        applies: (c) => c.pattern === "https://crm.lumeqra.co/:caf\u00e9",
    },
    {
        // The standard runs a hostname through the URL host parser, which decodes
        // percent-escapes; the polyfill refuses "%" in a hostname pattern outright.
        name: "percent-escape in a hostname pattern",
        applies: (c, actual) => c.pattern === "https://%63rm.lumeqra.co" && !c.expected.ok && actual.ok,
    },
    {
        // The standard canonicalizes a port through the URL parser ("08443" becomes
        // "8443"); the polyfill keeps the digits as written, so it never matches.
        name: "port written with a leading zero",
        applies: (c, actual) => c.pattern === "https://crm.lumeqra.co:08443" && !c.expected.match && actual.match
            && new URL(c.url).port === "8443",
    },
    {
        // The standard canonicalizes a port against its https dummy URL, so "443"
        // becomes the empty (default) port whatever the protocol; the polyfill checks
        // it against the pattern's own protocol and keeps "443" for http.
        name: "port 443 on a non-https pattern",
        applies: (c, actual) => c.pattern === "http://crm.lumeqra.co:443" && c.expected.match !== actual.match
            && ["", "443"].includes(new URL(c.url).port),
    },
];

// A small deterministic generator, so that failures reproduce.
function prng(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state * 1664525 + 1013904223) >>> 0;
        return state / 4294967296;
    };
}

function pick(random, list) {
    return list[Math.floor(random() * list.length)];
}

// Weighted towards the hosted application's origin, so that most patterns see plenty
// of URLs that they match as well as near misses.
const SCHEMES = ["https", "https", "https", "https", "https", "http", "wss", "ws", "ftp"];
const USERINFO = ["", "", "", "", "", "", "user@", "user:secret@", ":secret@"];
const HOSTS = [
    "crm.lumeqra.co", "crm.lumeqra.co", "crm.lumeqra.co", "crm.lumeqra.co", "crm.lumeqra.co", "CRM.lumeqra.co",
    "x.crm.lumeqra.co", "lumeqra.co", "a.b.lumeqra.co", "tenant.lumeqra.co", "files.lumeqra.co",
    "crm.lumeqra.co.example", "example.com", "crm.lumeqra.coabc", "127.0.0.1", "[::1]", "localhost",
];
const PORTS = ["", "", "", "", "", ":443", ":80", ":8443", ":8123", ":8000", ":8080", ":21"];
const PATHS = [
    "", "/", "/app", "/app/", "/app/x", "/admin/y", "/records/42", "/records/42/edit", "/records/abc",
    "/files/a", "/files/a/b/c", "/files/", "/api/v2/users", "/api/vx/users", "/index.html", "/main.js",
    "/a%20b/c", "/a b/c", "/caf%C3%A9/x", "/caf\u00e9/x", "/b/x", "/x/edit", "/socket", "/x-y", "/x",
    "/x/x-y", "/x/x-", "/42",
];
const QUERIES = ["", "", "", "?", "?tab=1", "?tab=", "?x", "?q=a b"];
const FRAGMENTS = ["", "", "", "#", "#h", "#section-2", "#section-"];
const OTHER_URLS = [
    "orvel://localhost/", "orvel://localhost/index.html", "ipc://localhost/plugin%3Aapp%7Cname",
    "ipc://localhost/", "data:text/plain,hello", "mailto:someone@lumeqra.co", "mailto::x", "file:///C:/x",
    "http://orvel.localhost/", "https://ipc.localhost/x", "https://user:secret@crm.lumeqra.co/",
    "https://user@crm.lumeqra.co/", "wss://crm.lumeqra.co/socket", "ftp://files.lumeqra.co/x",
    "http://127.0.0.1:8123/", "http://127.0.0.1:8124/", "http://localhost:8000/", "https://[::1]:8080/",
    "https://crm.lumeqra.co/x?tab=1", "https://crm.lumeqra.co/x?tab=2", "https://crm.lumeqra.co/x/?tab=1",
];

function buildUrls(random, count) {
    const urls = new Set(OTHER_URLS);
    for (const path of PATHS) {
        urls.add("https://crm.lumeqra.co" + path);
        urls.add("https://crm.lumeqra.co" + path + "?tab=1#section-2");
    }
    while (urls.size < count) {
        urls.add(pick(random, SCHEMES) + "://" + pick(random, USERINFO) + pick(random, HOSTS) + pick(random, PORTS)
            + pick(random, PATHS) + pick(random, QUERIES) + pick(random, FRAGMENTS));
    }
    return [...urls];
}

// The polyfill's side of the origin-pattern rule.
function compileReference(text) {
    let parsed;
    try {
        parsed = new URLPattern(text);
    } catch (error) {
        return null;
    }
    const init = {
        protocol: parsed.protocol,
        username: parsed.username,
        password: parsed.password,
        hostname: parsed.hostname,
        port: parsed.port,
        pathname: parsed.pathname === "" || parsed.pathname === "/" ? "*" : parsed.pathname,
        search: parsed.search === "" ? "*" : parsed.search,
        hash: parsed.hash === "" ? "*" : parsed.hash,
    };
    try {
        return new URLPattern(init);
    } catch (error) {
        return null;
    }
}

function referenceAnswer(pattern, url) {
    if (!pattern) {
        return { ok: false, match: false };
    }
    let match = false;
    try {
        match = pattern.test(url);
    } catch (error) {
        match = false;
    }
    return { ok: true, match };
}

function main() {
    const random = prng(20240611);
    const cases = [];
    for (const pattern of PATTERNS) {
        const reference = compileReference(pattern);
        for (const url of buildUrls(random, 300)) {
            cases.push({ pattern, url, expected: referenceAnswer(reference, url) });
        }
    }

    const answers = askProbe("url_pattern_diff.js", "kole_url_pattern_probe",
                             cases.map((c) => ({ pattern: c.pattern, url: c.url })));
    if (!answers)
        return 2;

    let passed = 0;
    const knownCounts = new Map();
    const mismatches = [];
    cases.forEach((c, i) => {
        const actual = answers[i];
        const same = actual.ok === c.expected.ok && actual.match === c.expected.match;
        const known = !same && KNOWN_DIFFERENCES.find((k) => k.applies(c, actual));
        if (same || known) {
            passed++;
            if (known) {
                knownCounts.set(known.name, (knownCounts.get(known.name) || 0) + 1);
            }
        } else {
            mismatches.push({ c, actual });
        }
    });

    const shown = process.env.URL_PATTERN_DIFF_ALL ? mismatches : mismatches.slice(0, 20);
    for (const { c, actual } of shown) {
        console.log(`MISMATCH pattern ${JSON.stringify(c.pattern)} url ${JSON.stringify(c.url)}: `
            + `polyfill ${JSON.stringify(c.expected)}, ours ${JSON.stringify(actual)}`);
    }
    if (mismatches.length > shown.length) {
        console.log(`... and ${mismatches.length - shown.length} more (set URL_PATTERN_DIFF_ALL=1 to see all)`);
    }
    for (const [name, count] of knownCounts) {
        console.log(`known difference "${name}": ${count} case(s)`);
    }
    console.log(`${passed} passed, ${mismatches.length} failed`);
    return mismatches.length > 0 ? 1 : 0;
}

process.exit(main());
