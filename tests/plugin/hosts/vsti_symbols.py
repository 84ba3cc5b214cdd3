#!/usr/bin/env python3
"""Checks what the plug-in library shows a host's dynamic linker: it exports
only the two entry points, and the interpreter and decoder libraries that a
host may carry under the same names (Ardour: its own Lua, libvorbis) are
built in: neither needed as shared libraries nor referenced by name, so no
host copy can take their calls.

usage: vsti_symbols.py GEMVANE_VSTI_SO"""
import re
import subprocess
import sys

so = sys.argv[1]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


symbols = subprocess.run(["nm", "-D", so], capture_output=True, text=True).stdout.splitlines()
defined = sorted(l.split()[-1] for l in symbols if len(l.split()) == 3 and l.split()[1] in "TDBRWVi")
check(defined == ["VSTPluginMain", "main"], "exports only VSTPluginMain and main (%s)" % defined)
built_in = re.compile(r"^(lua_|luaL_|luaopen_|vorbis_|ov_|ogg_|oggpack_)")
undefined = [l.split()[-1] for l in symbols if len(l.split()) == 2 and l.split()[0] == "U"]
by_name = [s for s in undefined if built_in.match(s)]
check(not by_name, "no interpreter or decoder call reaches a host's copy (%s)" % by_name[:5])
dynamic = subprocess.run(["readelf", "-d", so], capture_output=True, text=True).stdout
needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
shared = [n for n in needed if re.match(r"lib(lua|vorbis|ogg)", n)]
check(not shared, "the interpreter and decoder are not shared libraries (%s)" % shared)
print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
