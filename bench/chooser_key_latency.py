#!/usr/bin/env python3
"""How soon the content chooser answers a key on a big folder, in the real
mixer window under Xvfb: a cell named after a loop in a folder of N entries,
its content dialog, a real click on "Content" followed at once by a real Down
key (sent while the chooser lists), then once the chooser is up a second Down
key; the time from the click's step to the chooser's report of the second
key's move, an upper bound of how soon a key is answered. A folder of three
entries gives the dialog's own cost beside it.

usage: chooser_key_latency.py BUILD [ENTRIES] [ROUNDS]"""
import os
import subprocess
import sys
import tempfile
import time
import wave

USER = "quenvar/brevlin/paks/User_Content"


def make_home(root, entries):
    home = os.path.join(root, "home")
    folder = os.path.join(home, "Documents", USER, "Folder")
    os.makedirs(folder)
    os.makedirs(os.path.join(home, "config"))
    for i in range(entries):
        open(os.path.join(folder, "l_%05d.wav" % i), "wb").close()
    with wave.open(os.path.join(folder, "l_00000.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"\0\0" * 4410)
    return home


def one_run(tool, home):
    env = dict(os.environ, HOME=home, XDG_DOCUMENTS_DIR=home + "/Documents", XDG_CONFIG_HOME=home + "/config",
               GEMVANE_AUDIO="null")
    steps = ("name:2,1,%s/Folder/l_00000.wav xcell:2,1 await:BrevlinContentDialog logtop "
             "xgadget:contentbutton xkey:Down await:Brevlin_SampleBrowse logtop xkey:Down awaitmoved logtop quit" % USER)
    run = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "stdbuf", "-oL", tool, "--script", steps],
                           env=env, stdout=subprocess.PIPE, text=True)
    times = []
    for line in run.stdout:
        times.append(time.monotonic())
    run.wait()
    if run.returncode != 0 or len(times) != 3:
        raise SystemExit("the run failed (exit %d, %d lines)" % (run.returncode, len(times)))
    return times[2] - times[0]


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    tool = os.path.join(sys.argv[1], "tools", "mixer_window", "gemvane_mixer_window")
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 40000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    for n in (3, entries):
        with tempfile.TemporaryDirectory() as root:
            home = make_home(root, n)
            seconds = sorted(one_run(tool, home) for _ in range(rounds))
            print("%6d entries: key answered %.2f s after the click (median of %d; %s)"
                  % (n, seconds[len(seconds) // 2], rounds, " ".join("%.2f" % s for s in seconds)))
    print("load average: %.1f %.1f %.1f on %d cores" % (os.getloadavg() + (os.cpu_count(),)))


if __name__ == "__main__":
    main()
