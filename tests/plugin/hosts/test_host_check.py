#!/usr/bin/env python3
"""The plug-in deliverable in our own bare host (plugin_test_host), as a studio
uses it:

  window   a restored document that remembers the host's pipeline hands the
           host the same notes headless and with a display (Xvfb), where the
           editor is also opened on a host window and closed without holding
           the host;
  state    the same state applied twice is read back byte for byte (no
           copies), and so is a state naming a file that is not there;
  unload   loaded, played and unloaded four times: the library leaves the
           process each time and keeps no memory behind (its node pools);
  tempo    a document at 80 bpm with a tempo range in a 120 bpm host, rendered
           as fast as the machine goes, 16 renders at once, 20 runs: every
           note-on at the host's tempo from the first note, within 1 ms.

usage: test_host_check.py PLUGIN_TEST_HOST GEMVANE_VSTI_SO TEST_DATA_DIR"""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def run(host, so, args, env, timeout=120):
    """The host's printed lines; a run that does not end well adds its exit and last error lines."""
    try:
        p = subprocess.run([host, so] + args, env=env, capture_output=True, text=True, timeout=timeout)
        if "DONE" not in p.stdout:
            return p.stdout + "\nEXIT %d\n%s" % (p.returncode, "\n".join(p.stderr.splitlines()[-8:]))
        return p.stdout
    except subprocess.TimeoutExpired:
        return "TIMEOUT"


def onsets(out):
    return [int(m.group(1)) for m in re.finditer(r"^NOTE_ON (\d+) \d+$", out, re.M)]


def main():
    host, so, data = (os.path.abspath(a) for a in sys.argv[1:4])
    scratch = tempfile.mkdtemp(prefix="gemvane_host_")
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
               "XDG_CONFIG_HOME": os.path.join(scratch, ".config"), "GEMVANE_AUDIO": "null"}
        one_pitch = os.path.join(data, "one_pitch.json")

        # A restored document: the same notes headless and with a display.
        headless = run(host, so, ["--seconds", "4.5", one_pitch], env)
        counted = len(onsets(headless))
        check("DONE" in headless and counted == 3, "headless: the document's notes reach the host (%d)" % counted)
        xvfb = shutil.which("xvfb-run")
        if xvfb:
            shown = subprocess.run([xvfb, "-a", "-s", "-screen 0 1280x800x24", host, so, "--seconds", "4.5",
                                    "--editor", one_pitch], env=env, capture_output=True, text=True,
                                   timeout=180).stdout
            m = re.search(r"EDIT_CLOSE_MS ([0-9.]+)", shown)
            check("DONE" in shown and len(onsets(shown)) == counted,
                  "with a display the same notes reach the host (%d)" % len(onsets(shown)))
            check(m is not None and float(m.group(1)) < 250.0,
                  "closing the editor leaves the host's thread at once (%s ms)" % (m and m.group(1)))
        else:
            print("skip the display half: no xvfb-run")

        # States: applied twice, and naming a missing file.
        twice = run(host, so, ["--seconds", "0", "--apply", "2", one_pitch], env)
        check(re.findall(r"^CHUNK_SET (-?\d+)$", twice, re.M) == ["1", "1"] and "CHUNK_SAME 1" in twice,
              "a state applied twice comes back byte for byte")
        missing = run(host, so, ["--seconds", "0", os.path.join(scratch, "unmounted", "song.gemvane")], env)
        check("CHUNK_SAME 1" in missing, "a state naming a missing file comes back byte for byte")

        # Loaded, played and unloaded again and again (a host rescanning or reopening projects): the
        # library leaves the process and gives back what it took. One arena, so that the heap figure
        # counts the plug-in's threads too; a load used to leave its node pools behind (0.45 MB).
        unloads = run(host, so, ["--seconds", "1", "--loads", "4", one_pitch], dict(env, MALLOC_ARENA_MAX="1"))
        heap = [(int(g), int(b)) for g, b in re.findall(r"^UNLOADED \d+ (\d) (\d+)$", unloads, re.M)]
        growth = (heap[3][1] - heap[1][1]) / 2 if len(heap) == 4 else None
        check(len(heap) == 4 and all(gone for gone, _ in heap) and growth < 64 * 1024,
              "each unload leaves the process and gives back its memory (%s bytes a load kept; %s)"
              % (growth, [b for _, b in heap]))

        # The host's tempo from the first note, renders at once.
        text = open(one_pitch, encoding="utf-8").read()
        assert '"p":[10,120,' in text
        eighty = os.path.join(scratch, "eighty.json")
        with open(eighty, "w", encoding="utf-8") as f:
            f.write(text.replace('"p":[10,120,', '"p":[10,80,11,30,', 1))
        rate = 44100
        args = ["--rate", str(rate), "--block", "512", "--bpm", "120", "--seconds", "6.5", eighty]
        with concurrent.futures.ThreadPoolExecutor(max_workers=16) as pool:
            outs = list(pool.map(lambda _: run(host, so, args, env, 300), range(20)))
        good = 0
        for out in outs:
            o = onsets(out)
            ok = "DONE" in out and len(o) == 4 and o[0] <= rate // 1000 and all(
                abs((o[i] - o[0]) - 2 * rate * i) <= rate // 1000 for i in range(1, 4))
            good += ok
            if not ok:
                print("  onsets %s %s" % (o, "" if "DONE" in out else out[-600:]))
        check(good == 20, "80 bpm in a 120 bpm host: notes 2 s apart from the first, within 1 ms (%d of 20 runs)" % good)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
