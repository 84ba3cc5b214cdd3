#!/usr/bin/env python3
"""The plug-in deliverable in our bare host (plugin_test_host) whatever the host
says of its time, through the VST 2.x ABI (the host's own grid from its
NOTE_AT lines: where its transport truly is at each note-on):

  kinds   steady sixteenths (8 a second at 120 bpm), 30 s at 48 kHz in calls of
          512 frames, at a steady tempo and with a step to 180 bpm and a ramp
          to 132: a host that leaves its position out, one whose position stays
          at its start value, one at 1e18 (a double that no longer advances),
          NaN, infinity, one that refreshes its position every 4 and 8 calls of
          512 and every 16 calls of 256 at 44.1 kHz, one without the tempo or
          signature flag (its position's pace its tempo), one giving bar
          starts: each plays the notes of a host whose position moves (as
          many, give or take one), every onset within 11 ms of the host's
          sixteenths, no gap over a sixteenth and a half;
  bars    a note-per-bar document, 40 s: the transport started 1.5 beats into
          a bar (its position moving or staying), a locate to beat 5.5 at
          5.8 s (with bar starts, refreshed every 8 calls), loops of 4 bars,
          of 3.5 bars and from beat 1.5 to 15.5: every note-on within 11 ms of
          a host bar line; in a 3/4 host located 2.5 beats into its bar the
          piece enters its own bar there (laid from the host's bar line), so
          its first note after the locate is 1.5 beats on, at beat 7, and the
          later ones a piece's bar of 4 beats apart;
  late    rendered at the pace of the clock, a state whose failing files keep
          the document from opening until the transport ran: its notes within
          11 ms of host bar lines, from the first;
  applied a second state applied from the host's other thread while the
          transport runs (a preset, an undo), headless and with a display: one
          naming another document, one moving the tick to a document it adds,
          one whose document did not open before: the newly ticked document
          plays from the next block on, every note-on within 11 ms of a host
          bar line, and every note of the first has ended when it starts (and
          none comes after); the same state again: the document plays on
          without a break.

usage: test_host_position.py PLUGIN_TEST_HOST GEMVANE_VSTI_SO TEST_DATA_DIR"""
import array
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOLERANCE_MS = 11.0
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def run(host, so, args, env, timeout=300):
    try:
        p = subprocess.run([host, so] + args, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "TIMEOUT"
    if "DONE" not in p.stdout:
        return p.stdout + "\nEXIT %d\n%s" % (p.returncode, "\n".join(p.stderr.splitlines()[-8:]))
    return p.stdout


def notes(out):
    """(beat, bpm, frame) of each note-on, where the host's transport truly was."""
    frames = [int(f) for f in re.findall(r"^NOTE_ON (\d+) \d+$", out, re.M)]
    at = [(float(b), float(t)) for b, t in re.findall(r"^NOTE_AT (\S+) (\S+) \d+$", out, re.M)]
    return [(b, t, f) for (b, t), f in zip(at, frames)]


def off_ms(beat, bpm, grid, origin=0.0):
    """How far a beat is from the host's grid of `grid` beats, in ms at its tempo."""
    x = (beat - origin) / grid
    return abs(x - round(x)) * grid * 60000.0 / bpm


def sounding_at(out, frame):
    """The pitches the host holds as `frame` begins (a note-off of the pitch or an all-notes-off ends one)."""
    held = set()
    for kind, at, rest in re.findall(r"^(NOTE_ON|NOTE_OFF|NOTES_OFF) (\d+) (.*)$", out, re.M):
        if int(at) > frame:
            break
        if kind == "NOTE_ON":
            if int(at) < frame:
                held.add(int(rest))
        elif kind == "NOTE_OFF":
            held.discard(int(rest.split()[0]))
        else:
            held.clear()
    return held


def dbfs(samples):
    level = math.sqrt(sum(x * x for x in samples) / len(samples)) if len(samples) else 0.0
    return 20.0 * math.log10(level) if level > 0.0 else -200.0


def longest_gap_ms(found, rate):
    frames = [f for _, _, f in found]
    return max((b - a for a, b in zip(frames, frames[1:])), default=0) * 1000.0 / rate


def main():
    host, so, data = (os.path.abspath(a) for a in sys.argv[1:4])
    scratch = tempfile.mkdtemp(prefix="gemvane_host_position_")
    try:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
               "XDG_CONFIG_HOME": os.path.join(scratch, ".config"), "GEMVANE_AUDIO": "null"}
        # The note-per-bar fixture (A3, a whole bar from each bar line) and steady sixteenths of it.
        bar = os.path.join(data, "one_pitch.json")
        text = open(bar, encoding="utf-8").read()
        assert '"<100 B 240 1>"' in text
        sixteenths = os.path.join(scratch, "sixteenths.json")
        with open(sixteenths, "w", encoding="utf-8") as f:
            f.write(text.replace('"<100 B 240 1>"', '"<100 B' + " 15 1" * 16 + '>"'))

        kinds = [
            ("no position", ["--position", "none"], 48000, 512),
            ("a position that stays", ["--position", "stays"], 48000, 512),
            ("a position of 1e18", ["--position", "huge"], 48000, 512),
            ("a NaN position", ["--position", "nan"], 48000, 512),
            ("an infinite position", ["--position", "inf"], 48000, 512),
            ("refreshed every 4 calls of 512", ["--position", "every:4"], 48000, 512),
            ("refreshed every 8 calls of 512", ["--position", "every:8"], 48000, 512),
            ("refreshed every 16 calls of 256 at 44.1 kHz", ["--position", "every:16"], 44100, 256),
            ("no time signature", ["--no-signature"], 48000, 512),
            ("bar starts given", ["--bars"], 48000, 512),
            ("no tempo flag (the pace of its position the tempo)", ["--no-tempo"], 48000, 512),
        ]
        tempos = [("120 bpm", [], 120.0), ("to 180 bpm at 10 s, a ramp to 132 from 18 s", ["--tempo", "10:180",
                                                                                          "--tempo", "18:132:4"], 120.0)]
        jobs = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for tempo, targs, slowest in tempos:
                for what, kargs, rate, block in [("a moving position", [], 48000, 512)] + kinds:
                    args = ["--rate", str(rate), "--block", str(block), "--bpm", "120", "--seconds", "30"] + \
                        kargs + targs + [sixteenths]
                    jobs[(tempo, what)] = (pool.submit(run, host, so, args, env), rate, slowest)
            for tempo, targs, slowest in tempos:
                moving, rate, _ = jobs[(tempo, "a moving position")]
                reference = notes(moving.result())
                check(len(reference) > 200, "%s, a moving position: %d note-ons" % (tempo, len(reference)))
                for what, _, _, _ in kinds:
                    if (tempo, what) not in jobs:
                        continue
                    job, rate, slowest = jobs[(tempo, what)]
                    found = notes(job.result())
                    worst = max((off_ms(b, t, 0.25) for b, t, _ in found), default=None)
                    gap = longest_gap_ms(found, rate)
                    check(abs(len(found) - len(reference)) <= 1 and worst is not None and worst <= TOLERANCE_MS and
                          gap <= 1.5 * 15000.0 / slowest,
                          "%s, %s: %d note-ons (a moving host %d), the worst %s ms off its sixteenths, "
                          "the longest gap %.0f ms" % (tempo, what, len(found), len(reference),
                                                       worst if worst is None else "%.1f" % worst, gap))

        # Bars: every note-on on a host bar line (4/4: every 4 beats from the song's start).
        cases = [
            ("started 1.5 beats into a bar", ["--start-ppq", "1.5"]),
            ("started 1.5 beats into a bar, the position staying", ["--start-ppq", "1.5", "--position", "stays"]),
            ("a locate from 5.8 s to beat 5.5", ["--locate", "5.8:5.5"]),
            ("a locate to beat 5.5, bar starts given", ["--locate", "5.8:5.5", "--bars"]),
            ("a locate to beat 5.5, refreshed every 8 calls", ["--locate", "5.8:5.5", "--position", "every:8"]),
            ("a 4-bar loop", ["--loop", "0:16"]),
            ("a 3.5-bar loop", ["--loop", "0:14"]),
            ("a loop from beat 1.5 to 15.5", ["--loop", "1.5:15.5"]),
        ]
        base = ["--rate", "48000", "--block", "512", "--bpm", "120", "--seconds", "40"]
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            outs = list(pool.map(lambda c: run(host, so, base + c[1] + [bar], env), cases))
            three = pool.submit(run, host, so, base + ["--signature", "3/4", "--bars", "--locate", "5.8:5.5", bar], env)
        for (what, _), out in zip(cases, outs):
            found = notes(out)
            worst = max((off_ms(b, t, 4.0) for b, t, _ in found), default=None)
            check(len(found) >= 15 and worst is not None and worst <= TOLERANCE_MS,
                  "%s: %d note-ons, the worst %s ms off a host bar line (at beats %s)"
                  % (what, len(found), worst if worst is None else "%.1f" % worst,
                     " ".join("%.2f" % b for b, _, _ in found[:6])))
        out = three.result()
        jump = re.search(r"^JUMP (\d+) ", out, re.M)
        after = [n for n in notes(out) if jump and n[2] >= int(jump.group(1))]
        first = abs(after[0][0] - 7.0) * 500 if after else None
        apart = [b - a for (a, _, _), (b, _, _) in zip(after, after[1:])]
        check(first is not None and first <= TOLERANCE_MS and len(apart) >= 10 and
              all(abs(d - 4.0) * 500 <= TOLERANCE_MS for d in apart),
              "a 3/4 host located to beat 5.5: the first note %s ms off beat 7 (the piece's bar from the host's "
              "bar line at 3), then the piece's bars (beats %s)"
              % (first if first is None else "%.1f" % first, " ".join("%.2f" % b for b, _, _ in after[:6])))

        # A document opened after the host's call while the transport runs: failing files before it
        # (the first ticked, so the document plays once it opens) keep the loader busy past the start.
        failing = os.path.join(scratch, "failing.json")
        with open(failing, "w", encoding="utf-8") as f:
            f.write("http://gemvane.org/?gmv2" + "A" * (6 << 20))  # read and decoded whole to be told
        # Few enough that a loaded machine still reads them all within the time a state gives failing
        # files (80 used to: on a busy machine the document after them was then not tried at all).
        names = []
        for i in range(8):
            names.append(os.path.join(scratch, "failing%02d.json" % i))
            os.link(failing, names[-1])
        # On a loaded machine the failing files take longer: the render rolls on until 5 s after the
        # first note (at most 120 s more), so that it decides on where the notes sit. A quiet machine
        # may read them all before the host's first block: tried again (at most 3 runs), so that the
        # document opens while the transport runs.
        for attempt in range(3):
            out = run(host, so, ["--rate", "48000", "--block", "512", "--bpm", "120", "--seconds", "14", "--realtime",
                                 "--until-heard", "120:5", "--play", "0"] + names + [bar], env)
            found = notes(out)
            if not found or found[0][2] > 0:
                break
        worst = max((off_ms(b, t, 4.0) for b, t, _ in found), default=None)
        check(len(found) >= 3 and worst is not None and worst <= TOLERANCE_MS,
              "a document opened while the transport ran: %d note-ons from beat %s (%s), the worst %s ms off a host "
              "bar line" % (len(found), "%.2f" % found[0][0] if found else None,
                            "opened at the start in 3 runs" if found and found[0][2] == 0 else "opened late",
                            worst if worst is None else "%.1f" % worst))

        # A second state applied while the transport runs (the host's other thread, at 6.3 s, between
        # bar lines): the first document plays A3 (57) a bar, the second C4 (60).
        other = os.path.join(scratch, "other_key.json")
        with open(other, "w", encoding="utf-8") as f:
            assert '19,"A"' in text
            f.write(text.replace('19,"A"', '19,"C"'))
        missing = os.path.join(scratch, "missing.json")
        # The first document through the plug-in's own synthesizer only: its sound must end at the switch.
        synth = os.path.join(scratch, "synth_only.json")
        with open(synth, "w", encoding="utf-8") as f:
            assert '308,"Sequencer MIDI pipeline"' in text
            f.write(text.replace('308,"Sequencer MIDI pipeline"', '308,"None"'))
        sound = os.path.join(scratch, "switch.f32")
        xvfb = shutil.which("xvfb-run")
        switches = [
            ("another document", [bar], ["--then", other]),
            ("the tick moved to a document it adds", [bar], ["--then", bar, "--then", other, "--then-play", "1"]),
            ("a document where none opened before", [missing], ["--then", other]),
        ]
        base = ["--rate", "48000", "--block", "512", "--bpm", "120", "--seconds", "20", "--apply-at", "6.3"]
        runs = []
        for shown in [False, True] if xvfb else [False]:
            display = [xvfb, "-a", "-s", "-screen 0 1280x800x24"] if shown else []
            # With a display the window's start keeps the message thread busy for a while, and a call that
            # waits for it leaves its loads to that thread: a render faster than the clock would end first.
            paced = ["--realtime"] if shown else []
            for what, first, then in switches:
                runs.append(("%s%s" % (what, ", with a display" if shown else ""), display,
                             base + paced + then + first, True))
            runs.append(("the same state again" + (", with a display" if shown else ""), display,
                         base + paced + [bar], False))
        # At the pace of the clock, the render not waiting for the call.
        runs.append(("another document, at the pace of the clock", [], ["--rate", "48000", "--block", "512", "--bpm",
                                                                        "120", "--seconds", "12", "--realtime",
                                                                        "--apply-at", "2.3", "--then", other, bar],
                     True))
        runs.append(("another document, the first heard through the plug-in's synthesizer", [],
                     base + ["--then", other, "--audio-out", sound, synth], True))

        def run_on(display, args):
            if not display:
                return run(host, so, args, env)
            try:
                p = subprocess.run(display + [host, so] + args, env=env, capture_output=True, text=True, timeout=300)
            except subprocess.TimeoutExpired:
                return "TIMEOUT"
            return p.stdout if "DONE" in p.stdout else p.stdout + "\nEXIT %d" % p.returncode

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            outs = list(pool.map(lambda r: run_on(r[1], r[2]), runs))
        for r, out in zip(runs, outs):
            what, switched = r[0], r[3]
            applied = re.search(r"^APPLIED (\d+) 1 ", out, re.M)
            at = int(applied.group(1)) if applied else None
            found = notes(out)
            worst = max((off_ms(b, t, 4.0) for b, t, _ in found), default=None)
            after = [n for n in found if at is not None and n[2] >= at]
            pitches = [int(p) for f, p in re.findall(r"^NOTE_ON (\d+) (\d+)$", out, re.M)
                       if at is not None and int(f) >= at]
            if switched:
                new = [n for n, p in zip(after, pitches) if p == 60]
                held = sounding_at(out, new[0][2]) if new else None
                check(at is not None and len(new) >= 2 and set(pitches) == {60} and held == set() and
                      worst is not None and worst <= TOLERANCE_MS,
                      "a state applied while rolling, %s: %d note-ons of the new document after it (pitches %s), "
                      "held as it starts %s, the worst %s ms off a host bar line (from beat %s)"
                      % (what, len(new), sorted(set(pitches)), None if held is None else sorted(held),
                         worst if worst is None else "%.1f" % worst, "%.2f" % new[0][0] if new else None))
            else:
                beats = [b for b, _, _ in found]
                check(at is not None and len(found) == 10 and set(pitches) == {57} and
                      "NOTES_OFF" not in out and worst is not None and worst <= TOLERANCE_MS and
                      all(abs(y - x - 4.0) * 500 <= TOLERANCE_MS for x, y in zip(beats, beats[1:])),
                      "a state applied while rolling, %s: %d note-ons, a bar apart, the worst %s ms off a host "
                      "bar line, %s all-notes-off" % (what, len(found), worst if worst is None else "%.1f" % worst,
                                                      "an" if "NOTES_OFF" in out else "no"))
            if synth in r[2] and at is not None and new:
                # Its level before the switch, and from 50 ms after it to the new document's first note.
                samples = array.array("f")
                with open(sound, "rb") as f:
                    samples.frombytes(f.read())
                before, between = samples[2 * (at - 48000):2 * at], samples[2 * (at + 2400):2 * new[0][2]]
                check(dbfs(before) > -60.0 and len(between) >= 4800 and dbfs(between) < -90.0,
                      "a state applied while rolling, the first document's sound: %.0f dBFS in the second before "
                      "the switch, %.0f dBFS from 50 ms after it to the new document's first note"
                      % (dbfs(before), dbfs(between)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
