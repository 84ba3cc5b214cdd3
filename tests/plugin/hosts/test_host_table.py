#!/usr/bin/env python3
"""A table of host models x documents, each row rendered offline in our bare
host (plugin_test_host --trace) through the VST 2.x ABI, with its figures
printed beside the same document in a steady host:

  documents  steady sixteenths, five notes a bar (beats 0, 1, 2, 2.5, 3, each
             its own pitch), one whole note a bar, a long note (3 beats, then
             a beat's rest), all from the one-pitch fixture;
  hosts      starts at 8 phases of a bar at 40, 60 and 120 bpm and in 7/4 at
             40 bpm; loops of 0.5 to 14 beats, started where they start and a
             beat before; locates of +-0.5 to +-9 beats; a count-in from beat
             -4; stop and start every 5 to 25 calls; suspends and resumes with
             rate and block changes; a position without the tempo flag (also
             refreshed every 4 calls, in a loop, located); the
             position unset, still, repeated every 8 or 16 calls, 1e18, NaN,
             infinite; tempo 0 and 1e6; blocks of 1 to 8,192 frames varying
             every call; random hosts with locates, stops and varying blocks;
             hosts whose position is not sample-exact (jitter of +-0.25 to +-2
             blocks, rounded down to 1/24, 1/48 or 1/96 beat at 40 to 180 bpm,
             a steady lag of a block, a clock drifting 0.1 % and 1 % from the
             sample count), each from the bar's start and mid-bar, in loops of
             1.5 and 2 beats and with locates of +-2.5 beats; a position
             refreshed every 4 calls (repeated or estimated between) in loops
             and with a locate.

Figures of a row (a document in a host):
  ons      note-ons;
  missed   notes due and not played: each stretch the transport moves on
           (from a start, locate, loop's jump or resume to the next) plays
           the document from the host's place in the host's bar, as a clip
           played from its middle (notes whose start was passed are not due);
  silence  the longest time the transport rolled without a note-on, from
           the start of its stretch on (the steady host's beside it);
  worst    the worst onset off the host's grid in ms (the document's grid on
           the host's bars), where the host gives its position;
  held     notes held past their length (as in the steady host) and a block;
  unended  notes never ended (the run ends with the transport stopped).

Every row: no note unended, none held, no silence longer than the steady
host's longest and a beat (where notes are due), onsets within 12 ms of the
host's grid where the host gives a position (where it truly is, whatever it
reports), no due note missed there. The figures are kept in
host_table_expected.txt beside this file, and a row that gets worse than them
fails (fewer note-ons beyond a small tolerance, more missed, a longer silence,
a worse onset, any held or unended note), and so does an expected row the
table no longer runs. Under a
tempo of 0 or 1e6 the piece plays at its own tempo or its bound: those rows
only leave no note on.

usage: test_host_table.py PLUGIN_TEST_HOST GEMVANE_VSTI_SO TEST_DATA_DIR [--update] [--report] [--only TEXT]
--update writes the figures as the expected ones; --report prints the table
and its checks without failing (for a build before)."""
import concurrent.futures
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "host_table_expected.txt")
GRID_MS = 12.0

# Pattern, onset phases in the bar (beats), grid (beats), longest note (beats).
DOCUMENTS = {
    "sixteenths": ("<100 B" + " 15 1" * 16 + ">", [k * 0.25 for k in range(16)], 0.25),
    "five a bar": ("<100 B 60 1 60 2 30 3 30 4 60 5>", [0.0, 1.0, 2.0, 2.5, 3.0], 0.5),
    "one a bar": ("<100 B 240 1>", [0.0], 4.0),
    "long note": ("<100 B 180 1 60 0>", [0.0], 4.0),
}
PIECE_BAR = 4.0


class Row:
    def __init__(self, name, args, bpm=120.0, seconds=10.0, bar=4.0, rate=48000, block=512, docs=None,
                 positioned=True, steady=True, moving=True, drift=0.0, wobble_ms=0.0, report_ms=0.0):
        self.name, self.args, self.bpm, self.seconds, self.bar = name, args, bpm, seconds, bar
        self.rate, self.block = rate, block
        self.docs = docs or list(DOCUMENTS)
        self.positioned = positioned  # the host gives where it is: onsets on its grid, due notes played
        self.steady = steady          # a steady tempo: lengths and silences compare with a steady host
        self.moving = moving          # the transport moves (tempo above 0)
        self.pace = bpm * (1.0 + drift)  # the tempo its transport truly moves at
        # How far its reports may be from where it truly is at a start or a
        # jump, past the grid's tolerance: where the piece is placed it can
        # know no better (a jitter of two blocks, a steady lag).
        self.wobble_ms = wobble_ms
        # How far its reports may be off at all: a note that close after a
        # start or a jump may rightly be taken as passed.
        self.report_ms = report_ms


def signature_args(bar):
    return ["--signature", "7/4", "--bars"] if bar == 7.0 else []


def rows():
    out = []
    # Starts at 8 phases of a bar.
    for bpm, bar, phases in [(40, 4.0, None), (60, 4.0, None), (120, 4.0, None), (40, 7.0, None)]:
        phases = [0, 0.25, 0.5, 1.3, 1.5, 2, 2.75, 3.5] if bar == 4.0 else [0, 0.5, 1.3, 2, 3.5, 4.25, 5.5, 6.75]
        for p in phases:
            out.append(Row("start at beat %g, %d bpm%s" % (p, bpm, ", 7/4" if bar == 7.0 else ""),
                           ["--start-ppq", str(p)] + signature_args(bar), bpm=bpm, bar=bar,
                           seconds=max(10.0, 3 * bar * 60.0 / bpm)))
    out.append(Row("count-in from beat -4", ["--start-ppq", "-4"]))
    # Loops, started where they start (as "play loop" does) and a beat before.
    for a, b in [(0, 0.5), (0, 1), (5, 6), (0, 1.0001), (0, 1.5), (0, 2), (2, 4), (5, 7), (1, 3), (1.5, 3.7),
                 (1.3, 3.7), (1, 4), (0, 3.7), (2, 6), (0, 6), (1.5, 15.5)]:
        for start, how in [(a, "from its start"), (a - 1, "from a beat before")]:
            out.append(Row("loop %g-%g, %s" % (a, b, how), ["--loop", "%g:%g" % (a, b), "--start-ppq", "%g" % start],
                           seconds=12.0))
    # Locates at 3.1 s (beat 6.2).
    for d in [0.5, -0.5, 1, -1, 2.5, -2.5, 4, -4, 9, -9]:
        out.append(Row("locate by %+g beats" % d, ["--locate", "3.1:%g" % (6.2 + d)], seconds=9.0))
    for seed in (1, 2):
        out.append(Row("stop and start every 5-25 calls (%d)" % seed, ["--stop-start", "5:25:%d" % seed],
                       seconds=14.0))
    out.append(Row("suspend and resume, to 44.1 kHz in 256, back to 48 kHz in 1024",
                   ["--suspend", "2.3:44100:256", "--suspend", "5.1:48000:1024"], block=1024))
    out.append(Row("suspend and resume, the same rate and block", ["--suspend", "3.3"]))
    out.append(Row("a position without the tempo flag, 90 bpm", ["--no-tempo"], bpm=90))
    out.append(Row("a position without the tempo flag, 90 bpm, refreshed every 4 calls",
                   ["--no-tempo", "--position", "every:4"], bpm=90))
    out.append(Row("a position without the tempo flag, 90 bpm, a loop 1.5-3.7", ["--no-tempo", "--loop", "1.5:3.7"],
                   bpm=90))
    out.append(Row("a position without the tempo flag, 90 bpm, a locate by -2.5 beats",
                   ["--no-tempo", "--locate", "3.1:2.15"], bpm=90))
    out.append(Row("position unset", ["--position", "none"], positioned=False))
    out.append(Row("position still", ["--position", "stays"]))
    out.append(Row("position still from beat 1.5", ["--position", "stays", "--start-ppq", "1.5"]))
    out.append(Row("position repeated every 8 calls", ["--position", "every:8"]))
    out.append(Row("position repeated every 16 calls of 256 at 44.1 kHz", ["--position", "every:16"],
                   rate=44100, block=256))
    out.append(Row("position 1e18", ["--position", "huge"], positioned=False))
    out.append(Row("position NaN", ["--position", "nan"], positioned=False))
    out.append(Row("position infinite", ["--position", "inf"], positioned=False))
    out.append(Row("tempo 0 from 3 s", ["--tempo", "3:0"], positioned=False, steady=False, moving=False))
    out.append(Row("tempo 0 reported from 3 s, the position moving on", ["--reported-tempo", "3:0"]))
    out.append(Row("tempo 1e6 from 3 s", ["--tempo", "3:1000000"], positioned=False, steady=False, moving=False))
    out.append(Row("blocks of 1 to 8192 frames", ["--vary-blocks", "5"], block=8192))
    for seed in range(1, 5):
        r = random.Random(seed)
        args = ["--vary-blocks", str(seed), "--stop-start", "20:120:%d" % seed]
        t = 0.0
        while True:
            t += r.uniform(0.4, 2.0)
            if t > 11.0:
                break
            args += ["--locate", "%.3f:%.3f" % (t, r.uniform(-4, 40))]
        out.append(Row("random host %d" % seed, args, seconds=12.0, block=2048))
    out += wobbly_rows()
    # A host that refreshes its position every 4 calls, repeating it or
    # advancing it by its own estimate in between: a loop-back or locate seen
    # up to 3 calls late plays the notes it passed meanwhile, that late.
    late_ms = 3 * 1000.0 * 512 / 48000
    for how, kind in [("repeated", "every:4"), ("estimated", "estimate:4")]:
        for what, extra in [("a loop 0-2", ["--loop", "0:2"]), ("a loop 1-3", ["--loop", "1:3"]),
                            ("a locate by -2.5 beats", ["--locate", "3.1:3.7"])]:
            out.append(Row("position refreshed every 4 calls, %s between, %s" % (how, what),
                           ["--position", kind] + extra, seconds=12.0, wobble_ms=late_ms))
    return out


def wobbly_rows():
    """Hosts whose reported position wobbles around where they truly are, each
    from the bar's start, mid-bar, in loops and with locates (short renders)."""
    block_ms = 1000.0 * 512 / 48000
    hosts = [("ppq jitter +-%g blocks" % b, ["--ppq-jitter", "%g:%d" % (b, k + 1)], 120, 0.0,
              max(0.0, b * block_ms - GRID_MS), b * block_ms) for k, b in enumerate([0.25, 0.5, 1, 2])]
    hosts += [("ppq rounded down to 1/%d beat, %d bpm" % (n, bpm), ["--ppq-round", str(n)], bpm, 0.0, 0.0, 0.0)
              for n in (24, 48, 96) for bpm in (40, 90, 120, 180)]
    hosts.append(("ppq a block late", ["--ppq-lag", "1"], 120, 0.0, block_ms, 0.0))
    hosts += [("position drifting %g %% from the sample count" % (100 * d), ["--ppq-drift", "%g" % d], 120, d, 0.0, 0.0)
              for d in (0.001, 0.01)]
    out = []
    for name, args, bpm, drift, wobble_ms, report_ms in hosts:
        beat = 60.0 / bpm
        seconds = max(6.0, 8 * beat)
        at = round(3 * beat, 3)
        for how, extra in [("from the bar's start", []), ("from beat 1.3", ["--start-ppq", "1.3"]),
                           ("a loop 0-1.5", ["--loop", "0:1.5"]), ("a loop 0-2", ["--loop", "0:2"]),
                           ("a locate by +2.5 beats", ["--locate", "%g:%g" % (at, 3 * (1 + drift) + 2.5)]),
                           ("a locate by -2.5 beats", ["--locate", "%g:%g" % (at, 3 * (1 + drift) - 2.5)])]:
            out.append(Row("%s, %s" % (name, how), args + extra, bpm=bpm, seconds=seconds, drift=drift,
                           wobble_ms=wobble_ms, report_ms=report_ms))
    return out


def run(host, so, args, env):
    """The host's output, or None (what went wrong printed) when it did not finish cleanly
    (a sanitizer's report makes it exit with an error)."""
    try:
        # Faster than real time is offline, and the host says so: the plug-in may then wait in
        # its first block for the document a state opens (on a busy machine that open can come
        # after a real-time render of a few seconds has ended, and a row would play nothing).
        p = subprocess.run([host, so, "--offline"] + args, env=env, capture_output=True, text=True,
                           timeout=600)
    except subprocess.TimeoutExpired:
        print("TIMEOUT %s" % " ".join(args), flush=True)
        return None
    if "DONE" not in p.stdout or p.returncode != 0:
        print("EXIT %d %s\n%s" % (p.returncode, " ".join(args), "\n".join(p.stderr.splitlines()[-30:])), flush=True)
        return None
    return p.stdout


def parse(out):
    """Events in the order the host saw them: (kind, seconds, fields)."""
    events = []
    for line in out.splitlines():
        parts = line.split()
        if not parts or parts[0] not in ("ON", "OFF", "ALLOFF", "ROLL", "LOC", "RESUME"):
            continue
        events.append((parts[0], float(parts[1]), parts[2:]))
    return events


def notes_of(events):
    """(on seconds, on beat, bpm, pitch, off seconds or None) of each note, in order."""
    open_notes, notes = {}, []
    for kind, t, f in events:
        if kind == "ON":
            note = [t, float(f[0]), float(f[1]), int(f[2]), None]
            notes.append(note)
            open_notes.setdefault((int(f[2]), int(f[3])), []).append(note)
        elif kind == "OFF":
            # A note-off ends its key however often it was struck, as a synthesizer does.
            waiting = open_notes.get((int(f[0]), int(f[1])))
            for note in waiting or []:
                note[4] = t
            if waiting:
                waiting.clear()
        elif kind == "ALLOFF":
            for (pitch, channel), waiting in open_notes.items():
                if channel == int(f[0]):
                    for note in waiting:
                        note[4] = t
                    waiting.clear()
    return notes


def rolling_spans(events, start_ppq, end_seconds, bpm):
    """(from seconds, to seconds, from beat) of each stretch the transport moves on from a start,
    a locate, a loop's jump or a resume (where the plug-in starts anew) to the next."""
    spans, rolling, since, beat = [], True, 0.0, start_ppq
    for kind, t, f in events:
        if kind == "ROLL":
            if rolling and t > since:
                spans.append((since, t, beat))
            rolling = f[0] == "1"
            since, beat = t, float(f[1])
        elif kind in ("LOC", "RESUME") and rolling:
            if t > since:
                spans.append((since, t, beat))
            beat = float(f[0]) if kind == "LOC" else beat + (t - since) * bpm / 60.0
            since = t
    if rolling and end_seconds > since:
        spans.append((since, end_seconds, beat))
    return spans


def gcd_beats(a, b):
    return math.gcd(int(round(a * 4)), int(round(b * 4))) / 4.0


def figures(row, doc, out, reference):
    phases, grid = DOCUMENTS[doc][1], DOCUMENTS[doc][2]
    events = parse(out)
    notes = notes_of(events)
    start_ppq = float(row.args[row.args.index("--start-ppq") + 1]) if "--start-ppq" in row.args else 0.0
    spans = rolling_spans(events, start_ppq, row.seconds, row.pace)
    block_s = row.block / float(row.rate)
    for kind, _, f in events:
        if kind == "RESUME":
            block_s = max(block_s, int(f[1]) / float(f[0]))
    f = {"ons": len(notes)}
    # Silence: the longest rolled time without a note-on, counted from the
    # later of the last note-on and the start of the stretch (a sparse
    # document rightly leaves the time from its last note to a jump and from
    # the jump to its next note silent), the stops left out.
    ons = sorted(n[0] for n in notes)
    longest, k = 0.0, 0
    for s0, s1, _ in spans:
        while k < len(ons) and ons[k] < s0:
            k += 1
        t = s0
        while k < len(ons) and ons[k] < s1:
            longest = max(longest, ons[k] - t)
            t = ons[k]
            k += 1
        longest = max(longest, s1 - t)
    f["silence"] = round(longest * 1000.0)
    # Due notes: each stretch plays the document from the host's place in its bar.
    due, missed = 0, 0
    bpm = row.pace
    for s0, s1, b0 in spans:
        if not row.moving:
            continue
        x0 = b0
        x1 = b0 + (s1 - s0 - block_s) * bpm / 60.0
        origin = math.floor(x0 / row.bar) * row.bar if row.positioned else x0
        want = 0
        m = math.floor((x0 - origin) / PIECE_BAR) - 1
        while origin + m * PIECE_BAR <= x1:
            for p in phases:
                x = origin + m * PIECE_BAR + p
                if x0 + row.report_ms * bpm / 60000.0 - 1e-6 <= x < x1:
                    want += 1
            m += 1
        # Played within the grid's tolerance of their place.
        got = sum(1 for n in notes if s0 - 1e-6 <= n[0] < s0 + (x1 - x0) * 60.0 / bpm + GRID_MS / 1000.0)
        due += want
        missed += max(0, want - got)
    f["due"] = due
    f["missed"] = missed if row.positioned else 0
    # Onsets off the host's grid (the document's grid on the host's bars).
    g = gcd_beats(grid, row.bar)
    worst = 0.0
    for _, beat, nbpm, _, _ in notes:
        if nbpm > 0:
            x = beat / g
            worst = max(worst, abs(x - round(x)) * g * 60000.0 / nbpm)
    f["worst"] = round(worst, 1)
    # Held past their length (the longest of their pitch in the steady host) and a block.
    lengths = reference["lengths"] if reference else {}
    held, unended = 0, 0
    for on, _, nbpm, pitch, off in notes:
        if off is None:
            unended += 1
        length = lengths.get(pitch, max(lengths.values()) if lengths else PIECE_BAR) * 60.0 / bpm
        if row.steady and ((off if off is not None else row.seconds) - on) > length + block_s + 1e-6:
            held += 1
    f["held"], f["unended"] = held, unended
    return f


def reference_of(out, bpm):
    notes = notes_of(parse(out))
    lengths = {}
    for on, _, _, pitch, off in notes:
        if off is not None:
            lengths[pitch] = max(lengths.get(pitch, 0.0), (off - on) * bpm / 60.0)
    ons = [n[0] for n in notes]
    gaps = [b - a for a, b in zip(ons, ons[1:])] + ([ons[0]] if ons else [])
    return {"lengths": lengths, "silence": round(max(gaps, default=0.0) * 1000.0), "ons": len(notes)}


def key(row, doc):
    return "%s | %s" % (row.name, doc)


def line(row, doc, f):
    return "%s | ons=%d due=%d missed=%d silence=%d worst=%.1f held=%d unended=%d" % (
        key(row, doc), f["ons"], f["due"], f["missed"], f["silence"], f["worst"], f["held"], f["unended"])


def host_env(scratch):
    """The bare host's environment: a home of its own, no sound card, the sanitizers' options."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": scratch,
           "XDG_CONFIG_HOME": os.path.join(scratch, ".config"), "GEMVANE_AUDIO": "null"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def write_expected(lines, path=EXPECTED, script="test_host_table.py"):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The figures of tests/plugin/hosts/%s, a row a line (--update writes it).\n" % script)
        for text in lines:
            f.write(text + "\n")


def read_expected(path=EXPECTED):
    expected = {}
    if os.path.exists(path):
        for text in open(path, encoding="utf-8"):
            text = text.strip()
            if not text or text.startswith("#"):
                continue
            name, doc, figs = [x.strip() for x in text.split("|")]
            expected["%s | %s" % (name, doc)] = {k: float(v) for k, v in re.findall(r"(\w+)=([-0-9.]+)", figs)}
    return expected


def main():
    args = sys.argv[1:]
    update, report = "--update" in args, "--report" in args
    only = args[args.index("--only") + 1] if "--only" in args else None
    host, so, data = (os.path.abspath(a) for a in [a for a in args if not a.startswith("--")][:3])
    scratch = tempfile.mkdtemp(prefix="gemvane_host_table_")
    failures = []
    try:
        env = host_env(scratch)
        text = open(os.path.join(data, "one_pitch.json"), encoding="utf-8").read()
        assert '"<100 B 240 1>"' in text
        paths = {}
        for doc, (pattern, _, _) in DOCUMENTS.items():
            paths[doc] = os.path.join(scratch, doc.replace(" ", "_") + ".json")
            with open(paths[doc], "w", encoding="utf-8") as f:
                f.write(text.replace('"<100 B 240 1>"', '"%s"' % pattern))
        table = [r for r in rows() if not only or only in r.name]
        base_of = lambda r: ["--rate", str(r.rate), "--block", str(r.block), "--bpm", "%g" % r.bpm,
                             "--seconds", "%g" % r.seconds, "--tail", "0.2", "--trace"]
        steady = {}
        jobs = {}
        workers = max(2, min(8, (os.cpu_count() or 4) // 2))
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            for r in table:
                for doc in r.docs:
                    sk = (r.bpm, r.bar, r.seconds, doc)
                    if sk not in steady:
                        steady[sk] = pool.submit(run, host, so, ["--rate", "48000", "--block", "512", "--bpm",
                                                                 "%g" % r.bpm, "--seconds", "%g" % r.seconds,
                                                                 "--tail", "0.2", "--trace"] +
                                                 signature_args(r.bar) + [paths[doc]], env)
                    jobs[key(r, doc)] = pool.submit(run, host, so, base_of(r) + r.args + [paths[doc]], env)
            expected = read_expected()
            lines = []
            for r in table:
                for doc in r.docs:
                    out = jobs[key(r, doc)].result()
                    ref_out = steady[(r.bpm, r.bar, r.seconds, doc)].result()
                    if out is None or ref_out is None:
                        failures.append("%s: the host did not finish" % key(r, doc))
                        print("FAIL %s: the host did not finish" % key(r, doc), flush=True)
                        continue
                    ref = reference_of(ref_out, r.bpm)
                    f = figures(r, doc, out, ref)
                    lines.append(line(r, doc, f))
                    limit = ref["silence"] + 60000.0 / r.bpm
                    problems = []
                    if f["unended"]:
                        problems.append("%d notes never ended" % f["unended"])
                    if f["held"]:
                        problems.append("%d notes held past their length and a block" % f["held"])
                    if r.positioned and r.steady and f["due"] > 0 and f["silence"] > limit:
                        problems.append("silence %d ms over the steady host's %d and a beat" % (f["silence"],
                                                                                              ref["silence"]))
                    if r.positioned and f["worst"] > GRID_MS + r.wobble_ms:
                        problems.append("an onset %.1f ms off the host's grid" % f["worst"])
                    if r.positioned and f["missed"]:
                        problems.append("%d due notes not played" % f["missed"])
                    e = expected.get(key(r, doc))
                    if e is None and not update:
                        problems.append("no expected figures")
                    elif e is not None and not update:
                        block_ms = 1000.0 * r.block / r.rate
                        # Under a tempo of 0 or 1e6 the piece's tempo is its own or its bound: there only
                        # no note is left on.
                        if r.steady and f["ons"] < e["ons"] - max(1, 0.03 * e["ons"]):
                            problems.append("%d note-ons, %d expected" % (f["ons"], e["ons"]))
                        if r.steady and f["missed"] > e["missed"]:
                            problems.append("%d missed, %d expected" % (f["missed"], e["missed"]))
                        if r.steady and f["silence"] > e["silence"] + block_ms + 1:
                            problems.append("silence %d ms, %d expected" % (f["silence"], e["silence"]))
                        if r.positioned and f["worst"] > e["worst"] + 1.0:
                            problems.append("worst onset %.1f ms, %.1f expected" % (f["worst"], e["worst"]))
                    print("%s %s  (steady: %d note-ons, silence %d ms)%s" % (
                        "FAIL" if problems else "ok  ", line(r, doc, f), ref["ons"], ref["silence"],
                        "" if not problems else ": " + "; ".join(problems)), flush=True)
                    if problems:
                        failures.append(key(r, doc))
        if not update and not only:
            ran = set(key(r, doc) for r in table for doc in r.docs)
            for k in sorted(set(expected) - ran):
                failures.append(k)
                print("FAIL %s: an expected row the table no longer runs" % k, flush=True)
        if update and not only:
            write_expected(lines)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d rows, %d failures" % (sum(len(r.docs) for r in table), len(failures)))
    return 0 if report or not failures else 1


if __name__ == "__main__":
    sys.exit(main())
