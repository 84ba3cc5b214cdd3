#!/usr/bin/env python3
"""Measures how much of a core a window program takes at rest: it runs the
program on a private Xvfb (own home, no window manager), waits until its
window shows and the start splash is gone, lets it settle, then reads the
process's user and system time (/proc/PID/stat and each thread's
/proc/PID/task/TID/stat) at the start and end of the measured span.

usage: app_idle_cpu.py [--seconds N] [--settle N] [--audio DEVICE] PROGRAM [ARGS...]
  --audio   null, offline, alsa, or "default" (GEMVANE_AUDIO left unset, as on
            a desktop); default: default
Prints the share of one core over the span and the threads that took time.
Example: app_idle_cpu.py build/app/gemvane_app resources/.../ambient.gemvane"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
import shutil

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app"))
from x_session import SPLASH_SECONDS, run_on_own_display  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def ticks(stat_path):
    """utime + stime of one /proc stat file, and the thread's name."""
    with open(stat_path) as f:
        text = f.read()
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12]), name  # fields 14 and 15 of proc(5)


def threads(pid):
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            out[tid] = ticks("/proc/%d/task/%s/stat" % (pid, tid))
        except (FileNotFoundError, ProcessLookupError):
            pass
    return out


def visible_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True)
    return out.stdout.split()


def measure(args):
    home = tempfile.mkdtemp(prefix="gemvane_idle_")
    env = dict(os.environ)
    for key in ("XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"):
        env.pop(key, None)
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime)
    env.pop("GEMVANE_AUDIO", None)
    if args.audio != "default":
        env["GEMVANE_AUDIO"] = args.audio
    proc = subprocess.Popen([os.path.abspath(args.program), *args.args], env=env)
    try:
        deadline = time.time() + 60
        while not visible_windows():
            if proc.poll() is not None or time.time() > deadline:
                print("FAIL: no window showed")
                return 1
            time.sleep(0.2)
        time.sleep(SPLASH_SECONDS + args.settle)
        before, t0 = threads(proc.pid), time.monotonic()
        total0 = ticks("/proc/%d/stat" % proc.pid)[0]
        time.sleep(args.seconds)
        after, t1 = threads(proc.pid), time.monotonic()
        total1 = ticks("/proc/%d/stat" % proc.pid)[0]
        span = t1 - t0
        share = 100.0 * (total1 - total0) / TICKS / span
        print("%s at rest (audio %s), %.1f s: %.2f %% of a core" % (os.path.basename(args.program), args.audio,
                                                                    span, share))
        rows = []
        for tid, (t, name) in after.items():
            used = t - before.get(tid, (0, name))[0]
            if used:
                rows.append((used, name, tid))
        for used, name, tid in sorted(rows, reverse=True):
            print("  %-16s %-8s %.2f %%" % (name, tid, 100.0 * used / TICKS / span))
        return 0
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--audio", default="default")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("program")
    parser.add_argument("args", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.inner:
        return measure(args)
    return run_on_own_display("1920x1080", [sys.executable, os.path.abspath(__file__), "--inner", *sys.argv[1:]])


if __name__ == "__main__":
    sys.exit(main())
