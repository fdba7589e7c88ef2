#!/usr/bin/env node
// Compares the path commands' text rules with node's path.win32 (Windows form) and
// path.posix (POSIX form) over a generated corpus. Usage:
//   node path_diff.js <dir containing kole_path_probe>
//
// Every answer must equal node's, or be explained by one entry of KNOWN_DIFFERENCES:
// each names the rule of ours that causes it and is matched narrowly. The run prints
// how often each entry was used and fails on any unexplained difference.
"use strict";

const path = require("path");
const { askProbe } = require("./probe");

const CWD = { windows: "C:\\work", posix: "/work" };
const NODE = { windows: path.win32, posix: path.posix };

// Stands for an error answer ("path does not have a parent", ...).
const ERROR = Symbol("error");

// The long-path prefix removal of ours, for comparing with node's answers.
function stripLongPrefix(text) {
    if (!text.startsWith("\\\\?\\")) return text;
    const rest = text.slice(4);
    const share = rest.startsWith("UNC\\");
    if (!share && !/^[A-Za-z]:\\/.test(rest)) return text;
    if (rest.includes("/") || /\\\.\.?(\\|$)/.test(rest)) return text;
    return share ? "\\\\" + rest.slice(4) : rest;
}

const inputs = (c) => (c.paths ? c.paths : [c.path]);
const anyInput = (c, test) => inputs(c).some(test);
const firstPiece = (c) => inputs(c).find((p) => p.length > 0) || "";
const isVerbatim = (p) => p.startsWith("\\\\?\\");
const isDevice = (p) => /^[\\/][\\/]\.[\\/]/.test(p);
const isShareRoot = (p) => /^[\\/]{2}[^\\/.?][^\\/]*[\\/][^\\/]+[\\/]*$/.test(p);
// The path without "." pieces at its end, which are not components ("a\\b\\." is "a\\b").
const withoutTrailingDots = (p) => {
    let text = p;
    while (/.[\\/]\.[\\/]*$/.test(text)) text = text.replace(/[\\/]\.[\\/]*$/, "");
    return text;
};
const rootedWithoutPrefix = (p) => /^[\\/]/.test(p) && !/^[\\/]{2}[^\\/]+[\\/]+[^\\/]/.test(p) && !isVerbatim(p);
const endsWithSeparator = (v) => /[\\/]$/.test(v);

// How our answers differ from node's, by the rule of ours that causes it. An "adjust"
// entry turns node's answer into ours where the rule applies; the adjustments that a
// case needs are applied in order, so one case may use several. A "class" entry covers
// a kind of input whose meaning differs as a whole; it explains any difference there.
const KNOWN_DIFFERENCES = [
    {
        forms: ["windows"], ops: ["dirname", "basename", "extname"], name: "trailing-dot-piece-ignored",
        why: "a \".\" piece is no component, so a path ending in \"\\.\" has the last component before it",
        adjust: (v, c, p) => {
            const stripped = withoutTrailingDots(c.path);
            return stripped === c.path ? v : nodeAnswer(p, { ...c, path: stripped });
        },
    },
    // The command contract, both forms.
    {
        forms: ["windows", "posix"], ops: ["basename"], name: "ext-equal-to-name-kept",
        why: "an ext that is the whole name is not removed, so the answer is never empty",
        adjust: (v, c, p) => (v === "" && c.ext && p.basename(c.path) === c.ext ? c.ext : v),
    },
    {
        forms: ["windows", "posix"], ops: ["basename", "extname"], name: "error-instead-of-empty",
        why: "no name or no extension is an error (\"path does not have a basename/extension\"), not an empty text",
        adjust: (v) => (v === "" ? ERROR : v),
    },
    {
        forms: ["windows", "posix"], ops: ["extname"], name: "extension-without-dot",
        why: "extname answers the extension without its dot",
        adjust: (v) => (typeof v === "string" && v.startsWith(".") ? v.slice(1) : v),
    },
    {
        forms: ["windows", "posix"], ops: ["dirname"], name: "error-for-root-or-empty",
        why: "a root or an empty path has no parent: \"path does not have a parent\"",
        adjust: (v, c, p) => {
            if (c.path === "" || /^[\\/]+$/.test(c.path)) return ERROR;
            const root = p.parse(c.path).root;
            const rest = c.path.slice(root.length).split(/[\\/]/);
            const dotIsPiece = (x) => x === "." && /[\\/]$/.test(root);
            return c.form === "windows" && root !== "" && rest.every((x) => x === "" || dotIsPiece(x)) ? ERROR : v;
        },
    },
    {
        forms: ["posix"], ops: ["basename"], name: "all-slashes-have-no-name",
        why: "a path of slashes has no name; node answers the path itself when given an ext",
        adjust: (v, c) => (/^\/+$/.test(c.path) ? ERROR : v),
    },
    // Windows form.
    {
        forms: ["windows"], ops: ["isAbsolute"], name: "rooted-without-drive-is-relative",
        why: "\"\\x\" is relative to the current drive, so only a drive or share with a root is absolute",
        adjust: (v, c) => (v === true && rootedWithoutPrefix(c.path) ? false : v),
    },
    {
        forms: ["windows"], ops: ["normalize", "join", "resolve", "dirname"], name: "long-path-prefix-removed",
        why: "answers never carry the \\\\?\\ prefix where the plain form names the same place",
        adjust: (v) => (typeof v === "string" ? stripLongPrefix(v) : v),
    },
    {
        forms: ["windows"], ops: ["basename"], name: "root-has-no-name",
        why: "a root has no file name; node answers its separators when given an ext",
        adjust: (v) => (typeof v === "string" && /^[\\/]+$/.test(v) ? ERROR : v),
    },
    {
        forms: ["windows"], ops: ["basename"], name: "dot-pieces-have-no-name",
        why: "a last piece \".\" or \"..\" is no file name: \"path does not have a basename\"",
        adjust: (v) => (v === "." || v === ".." ? ERROR : v),
    },
    {
        forms: ["windows"], ops: ["basename", "extname"], name: "share-root-has-no-name",
        why: "\\\\server\\share is a root, so its share name is no file name",
        adjust: (v, c) => (isShareRoot(withoutTrailingDots(c.path)) ? ERROR : v),
    },
    {
        forms: ["windows"], ops: ["dirname"], name: "parent-of-one-piece-is-empty",
        why: "the path without its only component is empty",
        adjust: (v, c) => (v === "." && /^[^\\/:]*[\\/]*$/.test(withoutTrailingDots(c.path)) ? "" : v),
    },
    {
        forms: ["windows"], ops: ["dirname"], name: "parent-without-trailing-separators",
        why: "the parent ends at its last component: separators and \".\" pieces after it are not kept",
        adjust: (v, c, p) => {
            if (typeof v !== "string") return v;
            let text = v;
            for (;;) {
                if (/[\\/]\.$/.test(text)) text = text.slice(0, -1);
                else if (endsWithSeparator(text) && p.dirname(text) !== text) text = text.slice(0, -1);
                else break;
            }
            return text;
        },
    },
    {
        forms: ["windows"], ops: ["normalize", "join"], name: "fold-to-nothing-is-empty",
        why: "a path that folds to nothing normalizes to an empty text (only \".\" and \"..\" come back as given)",
        adjust: (v, c) => (c.path !== "." && c.path !== ".." && /^[A-Za-z]:\.\\?$|^\.\\?$/.test(v) ? v.replace(/\.\\?$/, "") : v),
    },
    {
        forms: ["windows"], ops: ["normalize", "join"], name: "no-dot-guard-before-colon",
        why: "a relative path is not given a leading \".\\\" when a later piece holds a colon",
        adjust: (v) => (typeof v === "string" && v.startsWith(".\\") && v.slice(2).includes(":") ? v.slice(2) : v),
    },
    {
        forms: ["windows"], ops: ["join"], name: "join-without-trailing-separator",
        why: "join answers the joined pieces normalized, without a separator at the end",
        adjust: (v, c, p) => (typeof v === "string" && v.endsWith("\\") && p.dirname(v) !== v ? v.slice(0, -1) : v),
    },
    {
        forms: ["windows"], ops: ["join"], name: "separator-after-every-piece",
        why: "each piece is followed by a separator, so a bare drive \"C:\" becomes \"C:\\\"",
        adjust: (v, c) => (/^[A-Za-z]:$/.test(firstPiece(c)) && /^[A-Za-z]:[^\\]/.test(v) ? v.slice(0, 2) + "\\" + v.slice(2) : v),
    },
    {
        forms: ["windows"], ops: ["resolve"], name: "drive-letter-as-written",
        why: "resolve keeps the drive letter as the path spells it",
        adjust: (v, c, p, ours) => (ours.ok && typeof v === "string" && v.toLowerCase() === ours.value.toLowerCase() ? ours.value : v),
    },
    {
        forms: ["windows"], ops: ["normalize", "join", "resolve", "dirname", "basename", "extname"], name: "long-path-literal",
        why: "after \\\\?\\ only \"\\\" separates and the prefix is part of the root, as the system reads it",
        class: (c) => isVerbatim(firstPiece(c)) || (c.op === "resolve" && anyInput(c, isVerbatim)),
    },
    {
        forms: ["windows"], ops: ["normalize", "join", "resolve", "dirname", "basename", "extname"], name: "device-name-in-root",
        why: "\\\\.\\name is a device root that \"..\" does not leave; node's root is \\\\.\\ alone",
        class: (c) => isDevice(firstPiece(c)) || (c.op === "resolve" && anyInput(c, isDevice)),
    },
    {
        forms: ["windows"], ops: ["resolve"], name: "drive-relative-after-other-pieces",
        why: "\"C:x\" goes on from the path so far when that is on C:, else from C:'s current folder; node mixes in pieces from other drives",
        class: (c) => c.paths.slice(1).some((p) => /^[A-Za-z]:([^\\/]|$)/.test(p)),
    },
    {
        forms: ["windows"], ops: ["normalize", "join", "resolve", "dirname", "basename", "extname", "isAbsolute"], name: "share-needs-one-separator",
        why: "\\\\server\\share takes exactly one separator between its names; node also takes several, or a first piece \\\\server alone",
        class: (c) => anyInput(c, (p) => /^[\\/]{2}[^\\/]+([\\/]{2,}|[\\/]*$)/.test(p)),
    },
];

// Node's answer turned into ours by the rules that apply, and the rules used; null
// when no rule explains the difference.
function explain(c, node, ours, p) {
    let expected = node;
    const used = [];
    for (const k of KNOWN_DIFFERENCES) {
        if (!k.adjust || !k.forms.includes(c.form) || !k.ops.includes(c.op)) continue;
        const next = k.adjust(expected, c, p, ours);
        if (next !== expected) {
            expected = next;
            used.push(k);
        }
    }
    const same = expected === ERROR ? !ours.ok : ours.ok && ours.value === expected;
    if (same) return used;
    const covering = KNOWN_DIFFERENCES.find((k) => k.class && k.forms.includes(c.form) && k.ops.includes(c.op) && k.class(c));
    return covering ? [covering] : null;
}

function main() {
    const corpus = [...buildCorpus("windows"), ...buildCorpus("posix")];
    const answers = askProbe("path_diff.js", "kole_path_probe", corpus.map((c) => ({ ...c, cwd: CWD[c.form] })));
    if (!answers)
        return 2;

    const knownCounts = new Map();
    const mismatches = [];
    corpus.forEach((c, i) => {
        const p = NODE[c.form];
        const node = nodeAnswer(p, c);
        const ours = answers[i];
        if (ours.ok && ours.value === node) return;
        const used = explain(c, node, ours, p);
        if (!used) {
            mismatches.push({ c, node, ours });
            return;
        }
        for (const known of used) {
            const key = `${c.form} ${known.name}`;
            if (!knownCounts.has(key)) knownCounts.set(key, { known, count: 0, example: { c, node, ours } });
            knownCounts.get(key).count++;
        }
    });

    for (const m of mismatches.slice(0, Number(process.env.SHOW || 40))) {
        const args = m.c.paths ? JSON.stringify(m.c.paths) : JSON.stringify(m.c.path) + (m.c.ext !== undefined ? ` ext ${JSON.stringify(m.c.ext)}` : "");
        console.log(`MISMATCH ${m.c.form} ${m.c.op} ${args}: node ${JSON.stringify(m.node)} ours ${m.ours.ok ? JSON.stringify(m.ours.value) : "error " + JSON.stringify(m.ours.error)}`);
    }
    for (const [key, { known, count, example }] of knownCounts) {
        const args = example.c.paths ? JSON.stringify(example.c.paths) : JSON.stringify(example.c.path);
        const ours = example.ours.ok ? JSON.stringify(example.ours.value) : `error ${JSON.stringify(example.ours.error)}`;
        console.log(`known difference ${key}: ${count} (${known.why}; e.g. ${example.c.op} ${args}: node ${JSON.stringify(example.node)} ours ${ours})`);
    }
    console.log(`${corpus.length - mismatches.length} of ${corpus.length} agree or differ as listed, ${mismatches.length} unexplained`);
    return mismatches.length > 0 ? 1 : 0;
}

function nodeAnswer(p, c) {
    switch (c.op) {
    case "normalize": return p.normalize(c.path);
    case "join": return p.join(...c.paths);
    case "resolve": return p.resolve(CWD[c.form], ...c.paths);
    case "dirname": return p.dirname(c.path);
    case "extname": return p.extname(c.path);
    case "basename": return c.ext === undefined ? p.basename(c.path) : p.basename(c.path, c.ext);
    case "isAbsolute": return p.isAbsolute(c.path);
    default: throw new Error(`unknown op ${c.op}`);
    }
}

// A small deterministic generator, so that every run sees the same corpus.
function makeRandom(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state * 1664525 + 1013904223) >>> 0;
        return state / 2 ** 32;
    };
}

const PIECES = {
    windows: ["", ".", "..", "a", "b.txt", ".rc", "a.", "..b", "x.tar.gz", "C:", "c:", "D:", "srv", "sh", "?", "UNC", "Vol{1}"],
    posix: ["", ".", "..", "a", "b.txt", ".rc", "a.", "..b", "x.tar.gz", "C:", "a\\b", "..."],
};
const SEPARATORS = { windows: ["\\", "/", "\\\\", "//"], posix: ["/", "//"] };
const PREFIXES = {
    windows: ["", "", "", "\\", "/", "C:", "C:\\", "c:/", "\\\\srv\\sh", "//srv/sh", "\\\\srv\\sh\\", "\\\\srv", "\\\\?\\C:\\", "\\\\?\\C:", "\\\\?\\UNC\\srv\\sh\\", "\\\\?\\Vol{1}\\", "\\\\.\\dev\\", "\\\\.\\dev"],
    posix: ["", "", "/", "//", "///"],
};
const EXTS = [undefined, ".txt", "txt", "b.txt", ".gz", "", "a", ".TXT"];

function buildCorpus(form) {
    const random = makeRandom(form === "windows" ? 10 : 20);
    const pick = (list) => list[Math.floor(random() * list.length)];
    const makePath = () => {
        let text = pick(PREFIXES[form]);
        const count = Math.floor(random() * 4);
        for (let i = 0; i < count; i++) {
            if (i > 0) text += pick(SEPARATORS[form]);
            text += pick(PIECES[form]);
        }
        if (random() < 0.2) text += pick(SEPARATORS[form]);
        return text;
    };

    const paths = new Set([...PREFIXES[form], ...PIECES[form]]);
    while (paths.size < 1500) paths.add(makePath());
    const corpus = [];
    for (const text of paths) {
        for (const op of ["normalize", "dirname", "extname", "isAbsolute"]) corpus.push({ form, op, path: text });
        const ext = pick(EXTS);
        corpus.push(ext === undefined ? { form, op: "basename", path: text } : { form, op: "basename", path: text, ext });
    }
    for (let i = 0; i < 1500; i++) {
        const pieces = Array.from({ length: Math.floor(random() * 4) }, makePath);
        corpus.push({ form, op: "join", paths: pieces });
        corpus.push({ form, op: "resolve", paths: pieces });
    }
    return corpus;
}

process.exitCode = main();
