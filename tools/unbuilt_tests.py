#!/usr/bin/env python3
"""Names the tests of a CTest selection whose programs this build folder has
not made: a test's command names a file that the build folder's Ninja file
makes and that is not there. Reads `ctest --show-only=json-v1` on stdin.
    ctest --show-only=json-v1 -L x | tools/unbuilt_tests.py BUILD_DIR
prints one test name a line."""
import json
import os
import subprocess
import sys

build = os.path.realpath(sys.argv[1])
tests = json.load(sys.stdin).get("tests", [])
made = {}


def unbuilt_output(path):
    """True for a missing file the build folder's Ninja file makes."""
    if os.path.exists(path):
        return False
    rel = os.path.relpath(path, build)
    if rel not in made:
        made[rel] = subprocess.run(["ninja", "-C", build, "-t", "query", rel],
                                   capture_output=True).returncode == 0
    return made[rel]


for test in tests:
    for arg in test.get("command", []):
        path = os.path.realpath(arg) if os.path.isabs(arg) else None
        if path and path.startswith(build + os.sep) and unbuilt_output(path):
            print(test["name"])
            break
