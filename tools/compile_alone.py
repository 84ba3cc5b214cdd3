#!/usr/bin/env python3
"""Compiles every one of the project's own sources alone, as a build without
unity batches (a plain cmake) does: a file that compiles only beside the
other files of its batch (a header it uses but does not include) fails here.
Syntax only: no code is made, so the cost is parsing each file with its
headers once. Nothing is guessed or cached: every source is compiled.

    tools/compile_alone.py [--from DIR] [--build BUILD_DIR] [PATH...]
    tools/compile_alone.py [--from DIR] [BUILD_DIR [PATH...]]
        (defaults: DIR build, BUILD_DIR build-alone)

PATHs (files or folders: relative to the source tree or to the working
folder, or absolute, inside the tree) limit the check to those sources; a
PATH under which no source the build compiles lies (a typo, a header, a
folder outside the tree) fails the check before anything is compiled.
Without PATHs every source of the tree must be compiled, and a source file
that no target of the build compiles fails the check. A first argument
names the build folder when it holds a CMake build or is a new name
beginning with "build" (build-alone); any other is a PATH.

Configures BUILD_DIR with clang and without unity batches (the harnesses
through the fuzz replay's wrappers, the tools and the benchmarks too), makes
the test programs' precompiled header, then checks each source with
GEMVANE_JOBS jobs (default: the cores). The sources a build writes (the
built-in archives, the simple document) are taken from the build in DIR,
which made them from the same files (making them here would build their
tools). Prints each file that fails with its first errors, and the CPU time
used; fails when any does.
"""
import json
import os
import shlex
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx")

top = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
args = sys.argv[1:]
made = os.path.join(top, "build")
build = None
while args[:1] in (["--from"], ["--build"]) and len(args) > 1:
    if args[0] == "--from":
        made = os.path.realpath(args[1])
    else:
        build = os.path.realpath(args[1])
    args = args[2:]
if any(a.startswith("-") for a in args):
    sys.exit(__doc__)


def names_build_folder(arg):
    """Whether a first argument is the build folder rather than a PATH."""
    path = os.path.join(top, arg)
    if os.path.isdir(path):
        return os.path.exists(os.path.join(path, "CMakeCache.txt"))
    return not os.path.exists(path) and "/" not in arg and arg.startswith("build")


if build is None and args and names_build_folder(args[0]):
    build = os.path.realpath(os.path.join(top, args[0]))
    args = args[1:]
if build is None:
    build = os.path.join(top, "build-alone")


def tree_path(arg):
    """The PATH relative to the source tree ("" for the whole tree)."""
    if os.path.isabs(arg):
        path = os.path.realpath(arg)
    else:
        path = os.path.realpath(os.path.join(top, arg))
        here = os.path.realpath(arg)
        if not os.path.exists(path) and os.path.exists(here):
            path = here
    rel = os.path.relpath(path, top)
    if rel == ".." or rel.startswith(".." + os.sep):
        sys.exit("compile_alone.py: %s is outside the source tree %s" % (arg, top))
    # Sources the build writes are named as in the build that made them.
    if not os.path.exists(path) and not os.path.exists(os.path.join(made, rel)):
        sys.exit("compile_alone.py: no file or folder %s in the source tree" % arg)
    return "" if rel == "." else rel


limits = {arg: tree_path(arg) for arg in args}
matched = set()
jobs = int(os.environ.get("GEMVANE_JOBS") or os.cpu_count())
start = time.monotonic()


def wanted(rel):
    if not limits:
        return True
    hits = [arg for arg, p in limits.items() if not p or rel == p or rel.startswith(p + "/")]
    matched.update(hits)
    return bool(hits)


subprocess.run(["cmake", "-S", top, "-B", build, "-G", "Ninja", "-DCMAKE_C_COMPILER=clang",
                "-DCMAKE_CXX_COMPILER=clang++", "-DGEMVANE_UNITY=OFF", "-DGEMVANE_FUZZ=OFF",
                "-DGEMVANE_BENCH=ON", "-DGEMVANE_LINE_TABLES=OFF"], check=True, stdout=subprocess.DEVNULL)
with open(os.path.join(build, "compile_commands.json")) as f:
    entries = json.load(f)

subprocess.run(["cmake", "--build", build, "--target", "gemvane_test_pch"], check=True, stdout=subprocess.DEVNULL)

checks = []
covered = set()
for entry in entries:
    path = os.path.realpath(entry["file"])
    if path.startswith(build + os.sep):
        # Sources the build writes from files of the tree are ours too; not
        # CMake's precompiled-header stub nor the patched JUCE module.
        rel = os.path.relpath(path, build)
        if os.sep + "CMakeFiles" + os.sep in path or rel.startswith("juce_patched" + os.sep):
            continue
        if not os.path.exists(path):
            path = os.path.join(made, rel)
        if not os.path.exists(path):
            parts = set()
            name = None
        else:
            # A replay wrapper stands for the one harness of the tree it includes.
            with open(path) as f:
                parts = {os.path.relpath(os.path.realpath(os.path.join(top, line.split('"')[1])), top)
                         for line in f if line.startswith("#include \"") and line.rstrip().endswith(".cpp\"")}
            name = os.path.relpath(path, top)
            if parts:
                name += " (%s)" % ", ".join(sorted(parts))
    else:
        rel = os.path.relpath(path, top)
        # JUCE's modules and the project's build glue are not ours.
        if rel.startswith("..") or rel.startswith("cmake/"):
            continue
        parts = {rel}
        name = rel
    covered.update(parts)
    if not [r for r in parts | {rel} if wanted(r)]:
        continue
    if name is None:
        sys.exit("%s is made by the build: build %s first (tools/test.sh --only build)" % (rel, made))
    words = shlex.split(entry["command"])
    command = [words[0], "-fsyntax-only"]
    skip = False
    for a in words[1:]:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif os.path.realpath(os.path.join(entry["directory"], a)) == os.path.realpath(entry["file"]):
            command.append(path)
        elif a != "-c":
            command.append(a)
    checks.append((name, command, entry["directory"]))

# A PATH that limits the check to nothing would pass it unchecked.
unmatched = [arg for arg in limits if arg not in matched]
if unmatched:
    for arg in unmatched:
        print("== no source the build compiles is at or under %s (%s)" % (arg, limits[arg] or "."))
    sys.exit("compile_alone.py: %d PATH%s name%s no source: nothing was checked"
             % (len(unmatched), "" if len(unmatched) == 1 else "s", "s" if len(unmatched) == 1 else ""))

# Every source file of the tree (tracked or not, as a build's globs see them)
# is compiled by some target here; one that is not would go unchecked.
unbuilt = []
if not limits:
    listing = subprocess.run(["git", "-C", top, "ls-files", "--cached", "--others", "--exclude-standard"],
                             capture_output=True, text=True)
    if listing.returncode != 0:
        sys.exit("cannot list the tree's files (no git checkout): pass PATHs to check")
    for rel in listing.stdout.splitlines():
        if rel.endswith(SOURCE_SUFFIXES) and not rel.startswith("cmake/") and rel not in covered \
                and os.path.isfile(os.path.join(top, rel)):
            unbuilt.append(rel)

cpu = 0.0
cpu_lock = threading.Lock()


def check(item):
    global cpu
    name, command, directory = item
    p = subprocess.Popen(command, cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    with cpu_lock:
        cpu += usage.ru_utime + usage.ru_stime
    return name, p.returncode, err.decode(errors="replace")


failed = []
with ThreadPoolExecutor(jobs) as pool:
    for name, code, err in pool.map(check, checks):
        if code != 0:
            failed.append(name)
            print("== compiles only beside other files: %s" % name)
            print("\n".join(err.splitlines()[:20]))
for rel in unbuilt:
    print("== compiled by no target, so not checked: %s" % rel)
for name in failed:
    print("== failed alone: %s" % name)
print("%d files alone, %d failed, %d compiled by no target; %.1f CPU-min, %.1f wall-min with %d jobs"
      % (len(checks), len(failed), len(unbuilt), cpu / 60, (time.monotonic() - start) / 60, jobs))
sys.exit(1 if failed or unbuilt else 0)
