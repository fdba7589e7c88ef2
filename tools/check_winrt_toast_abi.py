#!/usr/bin/env python3
"""Compares the hand-declared toast interfaces with the Windows SDK's headers.

Each struct of the declarations file that carries an `iid` must be an interface the
SDK declares with that IID (MIDL_INTERFACE("...") or a parameterized interface's
__declspec(uuid("...")) specialization), and its slots (the base interface's, then
its own methods and placeholders, in order) must be the first slots of the SDK's C
vtable of that interface, by name. Any difference stops the build.

Usage: check_winrt_toast_abi.py <declarations.h> <stamp file> <SDK header>... [--self-test]
--self-test first checks that a changed IID and two swapped slots are caught."""
import re
import sys

UNKNOWN = ["QueryInterface", "AddRef", "Release"]
INSPECTABLE = UNKNOWN + ["GetIids", "GetRuntimeClassName", "GetTrustLevel"]


def declared(text):
    """{struct name: (iid, slots)} of the declarations."""
    found = {}
    for match in re.finditer(r"^struct (\w+) : (IInspectable|IUnknown) \{(.*?)^\};", text, re.M | re.S):
        name, base, body = match.groups()
        iid = re.search(r'iid = guid\("\{([0-9a-fA-F-]{36})\}"\)', body)
        if not iid:
            continue
        methods = re.findall(r"(?:STDMETHODCALLTYPE (\w+)\(|KOLE_WINRT_UNUSED\((\w+)\))", body)
        slots = (INSPECTABLE if base == "IInspectable" else UNKNOWN) + [a or b for a, b in methods]
        found[name] = (iid.group(1).lower(), slots)
    return found


def sdk_interfaces(texts):
    """{iid: C vtable slots} for every interface the SDK headers give an IID."""
    vtables = {}
    for text in texts:
        for match in re.finditer(r"typedef struct (\w+)Vtbl\s*\{(.*?)\}\s*\1Vtbl;", text, re.S):
            vtables[match.group(1)] = re.findall(r"STDMETHODCALLTYPE\s*\*\s*(\w+)\s*\)", match.group(2))
    found = {}
    for text in texts:
        # Plain interfaces: the C name is the C++ name, or for runtime interfaces the
        # mangled one of the "Interface <namespace>.<name>" comment above.
        for match in re.finditer(r'MIDL_INTERFACE\("([0-9a-fA-F-]{36})"\)\s*(\w+)\s*:', text):
            iid, name = match.group(1).lower(), match.group(2)
            comments = re.findall(r"\* Interface ([\w.]+)\n", text[:match.start()])
            candidates = [name]
            if comments and comments[-1].endswith("." + name):
                candidates.insert(0, "__x_ABI_C" + comments[-1].replace(".", "_C"))
            for candidate in candidates:
                if candidate in vtables:
                    found[iid] = vtables[candidate]
                    break
        # Parameterized interfaces: the specialization names its mangled typedef.
        for match in re.finditer(r'__declspec\(uuid\("([0-9a-fA-F-]{36})"\)\)(.*?)typedef [^;]*?(\w+)_t;', text, re.S):
            if match.group(3) in vtables:
                found[match.group(1).lower()] = vtables[match.group(3)]
    return found


def differences(ours, sdk):
    problems = []
    for name, (iid, slots) in sorted(ours.items()):
        if iid not in sdk:
            problems.append(f"{name}: the SDK declares no interface {{{iid}}}")
            continue
        theirs = sdk[iid]
        if slots != theirs[:len(slots)]:
            problems.append(f"{name}: slots {slots} differ from the SDK's {theirs[:len(slots)]}")
    return problems


def self_test(text, sdk):
    if differences(declared(text), sdk):
        return "the declarations differ before any change"
    first = re.search(r'iid = guid\("\{([0-9a-f])', text)
    digit = "1" if first.group(1) != "1" else "2"
    changed_iid = text[:first.start(1)] + digit + text[first.end(1):]
    if not differences(declared(changed_iid), sdk):
        return "a changed IID went unnoticed"
    swapped = text.replace("remove_Dismissed(", "TEMP(").replace("add_Dismissed(", "remove_Dismissed(")
    swapped = swapped.replace("TEMP(", "add_Dismissed(")
    if swapped == text or not differences(declared(swapped), sdk):
        return "two swapped slots went unnoticed"
    return None


def main():
    args = [arg for arg in sys.argv[1:] if arg != "--self-test"]
    if len(args) < 3:
        sys.exit(__doc__)
    header, stamp, sdk_headers = args[0], args[1], args[2:]
    text = open(header, encoding="utf-8").read()
    sdk = sdk_interfaces([open(path, encoding="utf-8", errors="replace").read() for path in sdk_headers])
    ours = declared(text)
    if not ours:
        sys.exit(f"{header}: no interface with an iid found")
    if "--self-test" in sys.argv:
        failure = self_test(text, sdk)
        if failure:
            sys.exit(f"check_winrt_toast_abi.py self-test: {failure}")
    problems = differences(ours, sdk)
    if problems:
        sys.exit("\n".join(f"{header}: {problem}" for problem in problems))
    with open(stamp, "w", encoding="utf-8") as out:
        out.write(f"{len(ours)} interfaces match the Windows SDK\n")


if __name__ == "__main__":
    main()
