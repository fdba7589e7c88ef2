#!/usr/bin/env python3
"""Compares the hand-declared WebView2 (or Windows Runtime) interfaces with the table
of vtable slots. A Windows Runtime table has no base column: its interfaces derive from
IInspectable, and its event handlers (rows "TypedEventHandler<...> (Event)", declared as
"EventHandler") from IUnknown.

Usage: check_webview2_abi.py HEADER TABLE [--self-test]

Each interface declared in HEADER must exist in TABLE with the same base and IID,
and declare its own methods in the table's slot order without a gap; it may stop
early only if no declared interface derives from it. A call through a slot that is
off by one lands on another method of the runtime, so this runs as a test.
With --self-test, the check must also refuse a few damaged copies of HEADER.
"""

import collections
import re
import sys

STRUCT = re.compile(r"^struct (\w+) : (\w+) \{$")
IID = re.compile(r'static constexpr GUID iid = guid\("(\{[0-9a-fA-F-]{36}\})"\);')
METHOD = re.compile(r"virtual HRESULT STDMETHODCALLTYPE (\w+)\(|KOLE_[A-Z0-9]+_UNUSED\((\w+)\)")
# Interfaces every table builds on without listing them.
ROOTS = ("IUnknown", "IInspectable")


def read_table(path):
    interfaces = {}
    slots = collections.defaultdict(dict)
    with open(path, encoding="utf-8") as table:
        lines = [line.rstrip("\n") for line in table if line.strip() and not line.startswith("#")]
    for line in lines[1:]:
        fields = line.split("\t")
        if len(fields) == 4:
            # The Windows Runtime table: every interface derives from IInspectable, names
            # carry their namespace, and rows without a slot are not called.
            name, iid, slot, method = fields
            base = "IInspectable"
            if handler := re.fullmatch(r"TypedEventHandler<.*> \((\w+)\)", name):
                # An event handler derives from IUnknown; the header names it by its event.
                name, base = f"{handler[1]}Handler", "IUnknown"
            elif not re.fullmatch(r"[\w.]+", name):
                continue
            name = name.rsplit(".", 1)[-1]
            if not slot.isdigit():
                interfaces.setdefault(name, (base, iid.lower()))
                slots[name]
                continue
        else:
            name, base, iid, slot, method = fields
        if interfaces.setdefault(name, (base, iid.lower())) != (base, iid.lower()):
            raise SystemExit(f"table: {name} has two bases or IIDs")
        if int(slot) in slots[name]:
            raise SystemExit(f"table: {name} slot {slot} appears twice")
        slots[name][int(slot)] = method
    methods = {name: [slots[name][s] for s in sorted(slots[name])] for name in slots}
    return interfaces, methods


def read_header(text):
    declared = []
    current = None
    for line in text.splitlines():
        line = line.strip()
        if match := STRUCT.match(line):
            current = {"name": match[1], "base": match[2], "iid": None, "methods": []}
            declared.append(current)
        elif current is not None and line == "};":
            current = None
        elif current is not None:
            if match := IID.search(line):
                current["iid"] = match[1].lower()
            elif match := METHOD.search(line):
                current["methods"].append(match[1] or match[2])
    return declared


def problems(text, interfaces, methods):
    found = []
    declared = read_header(text)
    by_name = {d["name"]: d for d in declared}
    if not declared:
        found.append("no interface declared")
    seen = set()
    for d in declared:
        name = d["name"]
        if name not in interfaces:
            found.append(f"{name}: not in the table")
            continue
        base, iid = interfaces[name]
        if d["base"] != base:
            found.append(f"{name}: base {d['base']}, the table says {base}")
        if base not in ROOTS and base not in seen:
            found.append(f"{name}: its base {base} is not declared before it")
        if d["iid"] != iid:
            found.append(f"{name}: IID {d['iid']}, the table says {iid}")
        want = methods[name]
        got = d["methods"]
        if got != want[: len(got)]:
            for index, (a, b) in enumerate(zip(got, want + [None] * len(got))):
                if a != b:
                    found.append(f"{name}: own slot {index} is {a}, the table says {b}")
                    break
        seen.add(name)
    for d in declared:
        base = by_name.get(d["base"])
        if base and base["name"] in interfaces and len(base["methods"]) != len(methods[base["name"]]):
            found.append(f"{base['name']}: incomplete, but {d['name']} derives from it")
    return found


def damaged_copies(text):
    """Copies of the header with one typical mistake each."""
    lines = text.splitlines()
    method_lines = []
    inside = False
    for i, line in enumerate(lines):
        if STRUCT.match(line.strip()):
            inside = True
        elif line.strip() == "};":
            inside = False
        elif inside and METHOD.search(line):
            method_lines.append(i)
    first_iid = next(i for i, line in enumerate(lines) if IID.search(line))
    # Two neighbouring slots of one interface swapped.
    for i in method_lines:
        if i + 1 in method_lines:
            swapped = lines[:]
            swapped[i], swapped[i + 1] = swapped[i + 1], swapped[i]
            yield "two slots swapped", "\n".join(swapped)
            break
    # A slot left out in the middle of an interface.
    for i in method_lines:
        if i - 1 in method_lines and i + 1 in method_lines:
            yield "a slot left out", "\n".join(lines[:i] + lines[i + 1 :])
            break
    # A wrong IID digit.
    wrong = lines[:]
    wrong[first_iid] = re.sub(r"guid\(\"\{.", 'guid("{f', wrong[first_iid]) if "{f" not in wrong[first_iid] else re.sub(
        r"guid\(\"\{.", 'guid("{0', wrong[first_iid])
    yield "a wrong IID", "\n".join(wrong)


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--self-test"):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as header:
        text = header.read()
    interfaces, methods = read_table(argv[2])
    found = problems(text, interfaces, methods)
    for problem in found:
        print(problem, file=sys.stderr)
    if found:
        return 1
    if len(argv) == 4:
        for mistake, copy in damaged_copies(text):
            if not problems(copy, interfaces, methods):
                print(f"self-test: the check missed {mistake}", file=sys.stderr)
                return 1
    print(f"{len(read_header(text))} interfaces match the table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
