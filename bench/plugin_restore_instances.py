#!/usr/bin/env python3
"""What a state of heavy documents costs a host that restores several
instances at once, rendered at the pace of the clock (the figures the bare-host
check bounds, tests/plugin/hosts/test_host_check.py, there with the machine's
load added): eight instances with one heavy document each (the one-pitch
fixture with 200 more voices), headless and with a display. Prints, per run,
each instance's effSetChunk time, its first note after the call returned, and
the time its threads stood ready for a core meanwhile (near 0 on an idle
machine: run it on one).

usage: plugin_restore_instances.py BUILD [--rounds N] [--instances N]"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "plugin", "hosts"))
import host_check  # noqa: E402
from test_host_check import heavy_document  # noqa: E402


def figures(out, instances):
    calls = [(float(a), float(b)) for a, b in re.findall(r"^CHUNK_MS ([0-9.]+)\nCHUNK_WAIT_MS (-?[0-9.]+)$", out, re.M)]
    first, waits = {}, {}
    for ms, i in re.findall(r"^NOTE_MS (\d+) \d+ (\d+)$", out, re.M) + re.findall(r"^AUDIO_MS (\d+) (\d+)$", out, re.M):
        first[int(i)] = min(first.get(int(i), 1 << 40), int(ms))
    for w, i in re.findall(r"^HEARD_WAIT_MS (-?[0-9.]+) (\d+)$", out, re.M):
        waits[int(i)] = float(w)
    return calls, [(first.get(i), waits.get(i)) for i in range(instances)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--instances", type=int, default=8)
    a = parser.parse_args()
    host = os.path.join(a.build, "vsti", "gemvane_plugin_test_host")
    so = os.path.join(a.build, "vsti", "gemvane_vsti.so")
    scratch = tempfile.mkdtemp(prefix="gemvane_restore_bench_")
    server = None
    try:
        one_pitch = os.path.join(HERE, "..", "tests", "plugin", "data", "one_pitch.json")
        heavy = os.path.join(scratch, "heavy.json")
        with open(heavy, "w", encoding="utf-8") as f:
            f.write(heavy_document(open(one_pitch, encoding="utf-8").read()))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
               "XDG_CONFIG_HOME": os.path.join(scratch, ".config"), "GEMVANE_AUDIO": "null"}
        server, display = host_check.start_display()
        for shown in [False, True] if display else [False]:
            run_env = dict(env, DISPLAY=display, GEMVANE_WAIT_PIDS=str(server.pid)) if shown else env
            longest, latest = [], []
            for _ in range(a.rounds):
                out = subprocess.run([host, so, "--realtime", "--seconds", "12", "--until-heard", "120",
                                      "--instances", str(a.instances)] + (["--editor"] if shown else []) + [heavy],
                                     env=run_env, capture_output=True, text=True, timeout=600).stdout
                calls, heard = figures(out, a.instances)
                print("%s: effSetChunk %s ms; first note %s ms" % (
                    "with a display" if shown else "headless",
                    ", ".join("%.0f (%.0f waiting)" % c for c in calls),
                    ", ".join("%s (%s waiting)" % h for h in heard)), flush=True)
                longest.append(max((c[0] for c in calls), default=float("nan")))
                latest.append(max((h[0] for h in heard if h[0] is not None), default=float("nan")))
            print("%s, %d instances: the longest call median %.0f ms, the last first note median %.0f ms" % (
                "with a display" if shown else "headless", a.instances, statistics.median(longest),
                statistics.median(latest)), flush=True)
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
