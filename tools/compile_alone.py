#!/usr/bin/env python3
"""Compiles the project's own sources alone, as a build without unity
batches does: a file that compiles only beside the other files of its batch
(a header it uses but does not include) fails here. Syntax only: no code is
made, so the cost is parsing each file with its headers once.

    tools/compile_alone.py [--all] [--unity DIR] [BUILD_DIR [PATH...]]
        (defaults: unity build build, BUILD_DIR build-alone)

By default only the sources that could lean on a file before them in a
unity batch of DIR (tools/batch_leans.py reads its batches: build it first)
are compiled, and those the unity build does not compile at all; --all
compiles every source. PATHs (relative to the source tree: files or
folders) limit the check to those sources.

Configures BUILD_DIR with clang and without unity batches (the harnesses
through the fuzz replay's wrappers, the tools and the benchmarks too), makes
the test programs' precompiled header, then checks every source of the
project tree with GEMVANE_JOBS jobs (default: the cores). Prints each file
that fails with its first errors, and the CPU time used; fails when any does.
"""
import json
import os
import shlex
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

top = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
args = sys.argv[1:]
every = "--all" in args
args = [a for a in args if a != "--all"]
unity = os.path.join(top, "build")
if "--unity" in args:
    i = args.index("--unity")
    unity = os.path.realpath(args[i + 1])
    del args[i:i + 2]
build = os.path.realpath(os.path.join(top, args[0] if args else "build-alone"))
limits = [p.rstrip("/") for p in args[1:]]
jobs = int(os.environ.get("GEMVANE_JOBS") or os.cpu_count())
start = time.monotonic()

subprocess.run(["cmake", "-S", top, "-B", build, "-G", "Ninja", "-DCMAKE_C_COMPILER=clang",
                "-DCMAKE_CXX_COMPILER=clang++", "-DGEMVANE_UNITY=OFF", "-DGEMVANE_FUZZ=OFF",
                "-DGEMVANE_BENCH=ON", "-DGEMVANE_LINE_TABLES=OFF"], check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", build, "--target", "gemvane_test_pch"], check=True, stdout=subprocess.DEVNULL)

checks = []
with open(os.path.join(build, "compile_commands.json")) as f:
    for entry in json.load(f):
        path = os.path.realpath(entry["file"])
        rel = os.path.relpath(path, top)
        # Our sources; of the build folder's generated files only the fuzz
        # replay's wrappers, each one harness alone. JUCE's modules are not ours.
        if rel.startswith("..") or rel.startswith("cmake/"):
            continue
        if path.startswith(build + os.sep) and os.sep + "replay" + os.sep not in path:
            continue
        if limits and not any(rel == p or rel.startswith(p + "/") for p in limits):
            continue
        args = shlex.split(entry["command"])
        command = [args[0], "-fsyntax-only"]
        skip = False
        for a in args[1:]:
            if skip:
                skip = False
            elif a == "-o":
                skip = True
            elif a != "-c":
                command.append(a)
        checks.append((rel, command, entry["directory"]))

total = len(checks)
if not every:
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import batch_leans
    if not os.path.isfile(os.path.join(unity, "compile_commands.json")):
        sys.exit("no unity build in %s: build it first, or pass --all" % unity)
    roots = set()
    for _, command, _ in checks:
        roots.update(a[2:] for a in command if a.startswith("-I") and
                     os.path.isdir(os.path.join(a[2:], "juce_core")))
        roots.update(command[i + 1] for i, a in enumerate(command[:-1]) if a in ("-I", "-isystem") and
                     os.path.isdir(os.path.join(command[i + 1], "juce_core")))
    tree = batch_leans.Tree(top, sorted(roots))
    why = {}
    batched = set()
    for batch in batch_leans.batches(unity):
        batched.update(batch)
        why.update(batch_leans.reasons(tree, batch))
    with open(os.path.join(unity, "compile_commands.json")) as f:
        alone = {os.path.realpath(e["file"]) for e in json.load(f)}
    kept = []
    for item in checks:
        path = os.path.join(top, item[0])
        if path.startswith(build + os.sep):
            # A generated wrapper: the unity build has its own copy.
            path = os.path.join(unity, os.path.relpath(path, build))
        reason = why.get(path)
        if reason is None and path not in batched and path not in alone:
            reason = "not compiled by the unity build"
        if reason:
            kept.append(item)
            if os.environ.get("GEMVANE_ALONE_WHY"):
                print("candidate %s: %s" % (item[0], reason))
    checks = kept

cpu = 0.0
cpu_lock = threading.Lock()


def check(item):
    global cpu
    rel, command, directory = item
    p = subprocess.Popen(command, cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    with cpu_lock:
        cpu += usage.ru_utime + usage.ru_stime
    return rel, p.returncode, err.decode(errors="replace")


failed = []
with ThreadPoolExecutor(jobs) as pool:
    for rel, code, err in pool.map(check, checks):
        if code != 0:
            failed.append(rel)
            print("== compiles only beside other files: %s" % rel)
            print("\n".join(err.splitlines()[:20]))
print("%d of %d files alone, %d failed; %.1f CPU-min, %.1f wall-min with %d jobs"
      % (len(checks), total, len(failed), cpu / 60, (time.monotonic() - start) / 60, jobs))
sys.exit(1 if failed else 0)
