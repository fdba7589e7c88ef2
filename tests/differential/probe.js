// Runs one of the shell's probe programs over a list of requests: one JSON line in
// and one JSON line out per request. Shared by the differential tests.

const fs = require("fs");
const path = require("path");
const { spawnSync } = require("child_process");

// The probe's answers in request order, or null after saying on stderr what went wrong.
// The probe's folder is the script's first argument.
function askProbe(script, probeName, requests) {
    const probeDir = process.argv[2];
    if (!probeDir) {
        console.error(`usage: node ${script} <dir containing ${probeName}>`);
        return null;
    }
    const probe = path.join(probeDir, probeName);
    if (!fs.existsSync(probe)) {
        console.error(`no probe at ${probe}`);
        return null;
    }
    const input = requests.map((request) => JSON.stringify(request)).join("\n") + "\n";
    const run = spawnSync(probe, [], { input, maxBuffer: 256 * 1024 * 1024, encoding: "utf8" });
    if (run.error || run.status !== 0) {
        console.error(`probe failed: ${run.error || `exit ${run.status}`}\n${run.stderr}`);
        return null;
    }
    const answers = run.stdout.split("\n").filter((line) => line.length > 0).map((line) => JSON.parse(line));
    if (answers.length !== requests.length) {
        console.error(`probe answered ${answers.length} lines for ${requests.length} requests`);
        return null;
    }
    return answers;
}

module.exports = { askProbe };
