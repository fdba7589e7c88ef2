#!/usr/bin/env node
// Compares the path commands' text rules with node's path.win32 (Windows form) and
// path.posix (POSIX form) over a generated corpus. Usage:
//   node path_diff.js <dir containing kole_path_probe>
//
// Every answer must equal node's, or be explained by one entry of KNOWN_DIFFERENCES:
// each names the rule of ours that causes it and is matched narrowly. The run prints
// how often each entry was used and fails on any unexplained difference.
"use strict";

const fs = require("fs");
const path = require("path");
const { spawnSync } = require("child_process");

const CWD = { windows: "C:\\work", posix: "/work" };
const NODE = { windows: path.win32, posix: path.posix };

// The rules' own text for the long-path prefix removal, for comparing with node.
function stripLongPrefix(text) {
    if (!text.startsWith("\\\\?\\")) return text;
    const rest = text.slice(4);
    if (rest.startsWith("UNC\\")) return "\\\\" + rest.slice(4);
    return /^[A-Za-z]:\\/.test(rest) ? rest : text;
}

const isSep = (c) => c === "\\" || c === "/";
// A Windows path with a root separator but no drive or share ("\a", "\\server").
const rootedWithoutPrefix = (p) => isSep(p[0] || "") && !/^[\\/][\\/][^\\/]+[\\/][^\\/]/.test(p) && !p.startsWith("\\\\?\\");
const hasDotPiece = (p) => /(^|[\\/])\.([\\/]|$)/.test(p);
const hasRepeatedSeparator = (p) => /.[\\/][\\/]/.test(p);
const isVerbatim = (p) => p.startsWith("\\\\?\\");
const startsWithDriveRelative = (p) => /^[A-Za-z]:([^\\/]|$)/.test(p);
const hasDriveRelativePiece = (paths) => paths.some((p) => /^[A-Za-z]:([^\\/]|$)/.test(p));

// Each entry: the form and operations it covers, its name, the rule of ours behind it,
// and a narrow test on the case, node's answer and ours.
const KNOWN_DIFFERENCES = [
    // The command contract, both forms.
    {
        forms: ["windows", "posix"], ops: ["extname"], name: "extension-without-dot",
        why: "extname answers the extension without its dot",
        applies: (c, node, ours) => ours.ok && node === "." + ours.value,
    },
    {
        forms: ["windows", "posix"], ops: ["basename", "extname"], name: "error-instead-of-empty",
        why: "no name or no extension is an error (\"path does not have a basename/extension\"), not an empty text",
        applies: (c, node, ours) => !ours.ok && node === "",
    },
    {
        forms: ["windows", "posix"], ops: ["dirname"], name: "error-for-root-or-empty",
        why: "a root or an empty path has no parent: \"path does not have a parent\"",
        applies: (c, node, ours, p) => !ours.ok && (c.path === "" || p.dirname(node) === node),
    },
    {
        forms: ["windows", "posix"], ops: ["basename"], name: "ext-equal-to-name-kept",
        why: "an ext that is the whole name is not removed, so the answer is never empty",
        applies: (c, node, ours, p) => ours.ok && c.ext !== undefined && ours.value === c.ext && ours.value === p.basename(c.path),
    },
    // Windows form.
    {
        forms: ["windows"], ops: ["isAbsolute"], name: "rooted-without-drive-is-relative",
        why: "\"\\x\" is relative to the current drive, so only a drive or share with a root is absolute",
        applies: (c, node, ours) => node === true && ours.value === false && rootedWithoutPrefix(c.path),
    },
    {
        forms: ["windows"], ops: ["normalize", "join", "resolve", "dirname"], name: "long-path-prefix-removed",
        why: "answers never carry the \\\\?\\ prefix where the plain form names the same place",
        applies: (c, node, ours) => ours.ok && node !== ours.value && isVerbatim(node) && stripLongPrefix(node) === ours.value,
    },
];

function main() {
    const probeDir = process.argv[2];
    if (!probeDir) {
        console.error("usage: node path_diff.js <dir containing kole_path_probe>");
        return 2;
    }
    const probe = path.join(probeDir, "kole_path_probe");
    if (!fs.existsSync(probe)) {
        console.error(`no probe at ${probe}`);
        return 2;
    }

    const corpus = [...buildCorpus("windows"), ...buildCorpus("posix")];
    const input = corpus.map((c) => JSON.stringify({ ...c, cwd: CWD[c.form] })).join("\n") + "\n";
    const run = spawnSync(probe, [], { input, maxBuffer: 256 * 1024 * 1024, encoding: "utf8" });
    if (run.error || run.status !== 0) {
        console.error(`probe failed: ${run.error || `exit ${run.status}`}\n${run.stderr}`);
        return 2;
    }
    const answers = run.stdout.split("\n").filter((line) => line.length > 0).map((line) => JSON.parse(line));
    if (answers.length !== corpus.length) {
        console.error(`probe answered ${answers.length} lines for ${corpus.length} inputs`);
        return 2;
    }

    const knownCounts = new Map();
    const mismatches = [];
    corpus.forEach((c, i) => {
        const p = NODE[c.form];
        const node = nodeAnswer(p, c);
        const ours = answers[i];
        if (ours.ok && ours.value === node) return;
        const known = KNOWN_DIFFERENCES.find((k) => k.forms.includes(c.form) && k.ops.includes(c.op) && k.applies(c, node, ours, p));
        if (known) {
            const key = `${c.form} ${known.name}`;
            if (!knownCounts.has(key)) knownCounts.set(key, { known, count: 0, example: { c, node, ours } });
            knownCounts.get(key).count++;
        } else {
            mismatches.push({ c, node, ours });
        }
    });

    for (const m of mismatches.slice(0, 40)) {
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
