#!/usr/bin/env python3
"""starved_seconds over a made-up /proc: threads that end, ids taken again
and a process gone keep the time already read, so a wait's bound never
shrinks while it waits.

usage: x_session_starved_test.py"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x_session  # noqa: E402

PID = 4242
# Each step: the threads' run-queue delays (ns) in the process now, then the
# reading wanted (ns).
STEPS = [
    ("two threads", {1: 100, 2: 50}, 150),
    ("both waited more", {1: 300, 2: 900}, 1200),
    ("the busy one ended", {1: 400}, 1300),
    ("a new thread", {1: 400, 3: 20}, 1320),
    ("id 3 taken again by a thread that waited less", {1: 400, 3: 5}, 1325),
    ("the process gone", {}, 1325),
]


def write(root, threads):
    shutil.rmtree(os.path.join(root, str(PID)), ignore_errors=True)
    for tid, ns in threads.items():
        folder = os.path.join(root, str(PID), "task", str(tid))
        os.makedirs(folder)
        with open(os.path.join(folder, "schedstat"), "w") as fh:
            fh.write("12345 %d 7\n" % ns)


def main():
    root = tempfile.mkdtemp(prefix="starved_")
    failed = []
    try:
        for what, threads, wanted in STEPS:
            write(root, threads)
            got = round(x_session.starved_seconds([PID], proc=root) * 1e9)
            if got != wanted:
                failed.append("%s: %d ns, not %d" % (what, got, wanted))
    finally:
        shutil.rmtree(root)
    if failed:
        sys.exit("starved_seconds:\n  " + "\n  ".join(failed))
    print("starved_seconds: %d steps" % len(STEPS))


if __name__ == "__main__":
    main()
