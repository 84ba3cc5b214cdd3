#!/usr/bin/env python3
"""An offline render right after a state is applied, in our bare host: the
host says it renders offline (its process level) and renders as fast as it
can from the moment effSetChunk returns. The document the state ticks is
heard from the render's first block: one instance, eight at once (their calls
wait for the plug-in's one message thread, so most open nothing inside the
call), and eight whose state names 80 damaged files before the ticked
document. Before, 1 to 3 of 8 instances played at all.

usage: test_host_offline.py PLUGIN_TEST_HOST GEMVANE_VSTI_SO TEST_DATA_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_host_table as table  # noqa: E402


def main():
    host, so, data = (os.path.abspath(a) for a in sys.argv[1:4])
    scratch = tempfile.mkdtemp(prefix="gemvane_host_offline_")
    failures = []
    try:
        env = table.host_env(scratch)
        text = open(os.path.join(data, "one_pitch.json"), encoding="utf-8").read()
        assert '"<100 B 240 1>"' in text
        document = os.path.join(scratch, "sixteenths.json")
        with open(document, "w", encoding="utf-8") as f:
            f.write(text.replace('"<100 B 240 1>"', '"%s"' % table.DOCUMENTS["sixteenths"][0]))
        # A document's text broken off: each name is read and refused.
        damaged = os.path.join(scratch, "damaged.json")
        with open(damaged, "w", encoding="utf-8") as f:
            f.write(text[: len(text) // 2])
        names = []
        for i in range(80):
            names.append(os.path.join(scratch, "damaged%02d.json" % i))
            os.link(damaged, names[-1])
        cases = [
            ("one instance", 1, [document]),
            ("eight at once", 8, [document]),
            ("eight at once, 80 damaged files before the ticked document", 8, names + [document, "--play", "80"]),
        ]
        for what, instances, paths in cases:
            args = [host, so, "--rate", "48000", "--block", "512", "--bpm", "120", "--seconds", "4", "--offline"]
            if instances > 1:
                args += ["--instances", str(instances)]
            p = subprocess.run(args + paths, env=env, capture_output=True, text=True, timeout=240)
            ons = [line.split() for line in p.stdout.splitlines() if line.startswith("NOTE_ON ")]
            first = sum(1 for o in ons if int(o[1]) == 0)
            ok = p.returncode == 0 and "DONE" in p.stdout and first == instances
            # Four seconds of sixteenths at 120 bpm: 32 notes each.
            ok = ok and len(ons) >= 31 * instances
            print("%s %s: %d of %d instances from the first frame, %d note-ons" % (
                "ok  " if ok else "FAIL", what, first, instances, len(ons)), flush=True)
            if not ok:
                failures.append(what)
                print("\n".join(p.stderr.splitlines()[-20:]))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
