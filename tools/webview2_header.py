#!/usr/bin/env python3
"""Reads the WebView2 SDK's WebView2.h and writes what mingw-w64 needs beside it.

    webview2_header.py uuids WebView2.h OUT
        __CRT_UUID_DECL for every interface, so that __uuidof(Interface) works with
        mingw as it does with the SDK's own compiler (MIDL_INTERFACE carries no uuid
        under mingw).
    webview2_header.py stubs WebView2.h OUT [Interface...]
        for each named interface (every one when none is named) a class `webview2_stub::Interface` that answers every
        method of its chain with E_NOTIMPL, for objects of the tests that play the
        runtime's side and override only what they need.
"""

import os
import re
import sys

INTERFACE = re.compile(
    r'MIDL_INTERFACE\("([0-9a-fA-F-]{36})"\)\s*\n\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};',
    re.S)
METHOD = re.compile(r'virtual\s+(.*?)\s*=\s*0\s*;', re.S)
COMMENT = re.compile(r'/\*.*?\*/', re.S)


def read_interfaces(header_path):
    with open(header_path, encoding='utf-8', errors='replace') as header:
        text = header.read()
    interfaces = {}
    for match in INTERFACE.finditer(text):
        uuid, name, base, body = match.groups()
        methods = [' '.join(COMMENT.sub('', method).split()) for method in METHOD.findall(body)]
        interfaces[name] = (uuid, base, methods)
    if 'ICoreWebView2' not in interfaces:
        sys.exit(f'{header_path}: no ICoreWebView2 interface found; not the SDK header?')
    return interfaces


def uuid_declaration(name, uuid):
    parts = uuid.split('-')
    tail = parts[3] + parts[4]
    numbers = ['0x' + parts[0], '0x' + parts[1], '0x' + parts[2]]
    numbers += ['0x' + tail[i:i + 2] for i in range(0, 16, 2)]
    return f'__CRT_UUID_DECL({name}, {", ".join(numbers)})'


def write_uuids(interfaces, out):
    lines = ['#pragma once', '// Generated from WebView2.h by tools/webview2_header.py.', '']
    lines += [uuid_declaration(name, uuid) for name, (uuid, _, _) in sorted(interfaces.items())]
    out.write('\n'.join(lines) + '\n')


def chain_methods(interfaces, name):
    methods = []
    while name in interfaces:
        _, base, own = interfaces[name]
        methods = own + methods
        name = base
    seen = set()
    return [m for m in methods if not (m in seen or seen.add(m))]


def write_stubs(interfaces, names, out):
    lines = ['#pragma once', '// Generated from WebView2.h by tools/webview2_header.py.', '',
             '#pragma GCC diagnostic push', '#pragma GCC diagnostic ignored "-Wunused-parameter"', '',
             'namespace webview2_stub {', '', 'template<typename Interface>', 'struct Stub;', '']
    for name in names:
        if name not in interfaces:
            sys.exit(f'no interface {name} in the header')
        lines.append(f'template<>\nstruct Stub<::{name}> : ::{name} {{')
        lines += [f'    {method} override {{ return E_NOTIMPL; }}' for method in chain_methods(interfaces, name)]
        lines += ['};', '']
    lines += ['}  // namespace webview2_stub', '', '#pragma GCC diagnostic pop']
    out.write('\n'.join(lines) + '\n')


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ('uuids', 'stubs'):
        sys.exit(__doc__)
    mode, header_path, out_path = sys.argv[1:4]
    interfaces = read_interfaces(header_path)
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, 'w', encoding='utf-8') as out:
        if mode == 'uuids':
            write_uuids(interfaces, out)
        else:
            write_stubs(interfaces, sys.argv[4:] or sorted(interfaces), out)


if __name__ == '__main__':
    main()
