#!/usr/bin/env python3
"""The programs start when ~/.config/user-dirs.dirs is a pipe with no writer,
a link to /dev/zero or a 2 GB file: the editor and the mixer window show their
window, the plug-in in our bare host plays its document. Each start is held to
a clean start in the same home with an ordinary file there: at most 2 s more
(plus the time the machine kept it waiting for a core) and 200 MB more peak
memory. The measured figures are printed.

usage: user_dirs_check.py GEMVANE_APP MIXER_WINDOW PLUGIN_TEST_HOST GEMVANE_VSTI_SO DOCUMENT"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_session import check, failures, run_on_own_display, starved_seconds  # noqa: E402

KINDS = ("an ordinary file", "a pipe", "a link to /dev/zero", "a 2 GB file")
EXTRA_SECONDS, EXTRA_MB = 2.0, 200


def make_home(work, kind):
    home = tempfile.mkdtemp(dir=work)
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    os.makedirs(os.path.join(home, "Documents"))
    os.makedirs(config)
    path = os.path.join(config, "user-dirs.dirs")
    if kind == "a pipe":
        os.mkfifo(path)
    elif kind == "a link to /dev/zero":
        os.symlink("/dev/zero", path)
    elif kind == "a 2 GB file":
        with open(path, "wb") as f:
            f.truncate((2 << 30) - 2)
    else:
        with open(path, "w") as f:
            f.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR")}
    env.update(HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"), GEMVANE_AUDIO="null")
    return env


def peak_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def windowed_start(program, env, timeout=60):
    """(seconds to a visible window or None, peak MB then, seconds starved)."""
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started, starved0 = time.time(), starved_seconds([proc.pid])
    shown, peak, starved = None, 0.0, 0.0
    try:
        while time.time() - started < timeout and proc.poll() is None:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                                 capture_output=True, text=True).stdout.split()
            if out:
                shown = time.time() - started
                starved = starved_seconds([proc.pid]) - starved0
                peak = peak_mb(proc.pid)
                break
            time.sleep(0.05)
    finally:
        proc.kill()
        proc.wait()
    return shown, peak, starved


def hosted_start(host, so, document, env, timeout=60):
    """(seconds to play the document or None, peak MB) in a fresh process whose one child is the host."""
    probe = ("import resource, subprocess, sys, time\n"
             "t = time.time()\n"
             "r = subprocess.run(sys.argv[1:], capture_output=True, text=True)\n"
             "print('DONE' in r.stdout and r.returncode == 0, time.time() - t,"
             " resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    try:
        out = subprocess.run([sys.executable, "-c", probe, host, so, "--seconds", "0", document], env=env,
                             capture_output=True, text=True, timeout=timeout).stdout.split()
    except subprocess.TimeoutExpired:
        return None, 0.0
    if len(out) != 3 or out[0] != "True":
        return None, 0.0
    return float(out[1]), int(out[2]) / 1024.0


def judge(program, results):
    base_seconds, base_mb, _ = results[KINDS[0]]
    check(base_seconds is not None, "%s starts with an ordinary user-dirs.dirs" % program)
    if base_seconds is None:
        return
    for kind in KINDS[1:]:
        seconds, mb, starved = results[kind]
        print("%-12s user-dirs.dirs as %-20s %s, peak %.0f MB (ordinary: %.2f s, %.0f MB)"
              % (program, kind, "%.2f s" % seconds if seconds is not None else "no start", mb, base_seconds, base_mb))
        check(seconds is not None and seconds <= base_seconds + EXTRA_SECONDS + starved,
              "%s starts with user-dirs.dirs as %s" % (program, kind))
        check(mb <= base_mb + EXTRA_MB, "%s: user-dirs.dirs as %s costs no memory (%.0f MB)" % (program, kind, mb))


def inner(app, mixer, work):
    for name, program in (("editor", app), ("mixer", mixer)):
        judge(name, {kind: windowed_start(program, make_home(work, kind)) for kind in KINDS})


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inner":
        work = tempfile.mkdtemp(prefix="gemvane_user_dirs_")
        try:
            inner(sys.argv[2], sys.argv[3], work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if failures else 0
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    app, mixer, host, so, document = (os.path.abspath(a) for a in sys.argv[1:6])
    work = tempfile.mkdtemp(prefix="gemvane_user_dirs_")
    try:
        results = {}
        for kind in KINDS:
            seconds, mb = hosted_start(host, so, document, make_home(work, kind))
            results[kind] = (seconds, mb, 0.0)
        judge("plug-in host", results)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    code = run_on_own_display("1280x800", [sys.executable, os.path.abspath(__file__), "--inner", app, mixer])
    return 1 if failures or code != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
