#!/usr/bin/env python3
"""Our synthesizer against FluidSynth on probe files of our own making, with
the same SoundFont (TimGM6mb.sf2, from which our bank is converted):

    probe_check.py BUILD_DIR [--keep FOLDER]

probe      one note (A4, velocity 100, 0.6 s) per program 0..127, one a second
           on the 10 ms grid, all sound off 0.94 s after each, then eight kit
           notes: per preset the onset against FluidSynth's (within 3 ms), the
           pitch (within 5 cents, widened by FluidSynth's own wavering; not
           compared where its note is unpitched or has faded), the level over
           both channels (within 1.5 dB, after the two synthesizers' overall
           gains are matched on the median), the release (the level of the
           0.3 s after the note-off against the 0.1 s before it, within 3 dB
           of FluidSynth's; not compared where a note has died before its
           note-off), and for piano, guitar and organ the energy above 4 kHz
           against the whole (within 4 dB)
clicks     a click every beat for 5 minutes at 120 bpm, divisions 96, 480 and
           960: the last click sounds within 2 ms of 300 s
smpte      a 25 fps SMPTE-time file (40 ticks a frame) with notes at 0 and
           0.5 s: they sound there (within 3 ms)
tail       a chord (0.4 s) on piano and the guitars, on four channels at
           once, rendered with and without effects by both: how fast the wet
           part (effects minus dry) falls from 0.3 s after the note-off, in
           dB/s, and its energy against the note; the median rate within 20 %
           of FluidSynth's and the median energy within 5 dB. The energy is
           the mean over the chord bent 0, 14, 28 and 42 cents: a comb
           reverb rings a partial on one of its resonances 10-20 dB over one
           between them, so one tuning's tail says more about where the
           partials fall than about the reverb's balance (ours swings 15 dB
           between 0 and 7 cents on the piano, FluidSynth's 1-3 dB)

The probe, click and SMPTE checks render without reverb and chorus. Prints a
table per check and exits 1 when a check fails. Standard library only.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import listen_check as lc  # noqa: E402

SF2 = "/usr/share/sounds/sf2/TimGM6mb.sf2"
RATE = 44100
NOTE_KEY = 69          # A4, 440 Hz
NOTE_SECONDS = 0.6
SPACING = 1.0
KIT_KEYS = [35, 36, 38, 40, 42, 46, 49, 51]
BRIGHT = {0: "piano", 24: "nylon guitar", 25: "steel guitar", 16: "drawbar organ", 19: "church organ"}
ONSET_MS = 3.0
PITCH_CENTS = 5.0
PITCH_WINDOW = 8192    # frames
TONAL_DB = 15.0        # a pitched note's partial near 440 Hz against its octave
FADED_DB = 30.0        # a note this far below its level has died away
LEVEL_DB = 1.5
RELEASE_DB = 3.0
CUT_SECONDS = 0.94     # all sound off after each probe note (onsets are searched from 50 ms before a note)
RELEASE_SECONDS = 0.3
BRIGHT_DB = 4.0
END_MS = 2.0
TAIL_PROGRAMS = [0, 24, 26, 27, 29]
TAIL_BENDS = [0, 14, 28, 42]  # cents; both synthesizers bend 2 semitones at full
TAIL_RATE = 0.2        # median rate of fall, ours against FluidSynth's
TAIL_DB = 5.0          # median tail energy against the note (the releases differ per preset)
# The chord on four channels at once (both synthesizers play the copies in
# phase, 12 dB up): our tail then stays well above the 16-bit floor, where one
# channel's fall ran into it. FluidSynth at 2 dB over its default gain (14 over with the copies).
TAIL_CHANNELS = 4
TAIL_FLUID_GAIN = 0.25


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_smf(path, division, events, tempo=500000):
    """events: (tick, bytes); one track, tempo at tick 0 (none for SMPTE time)."""
    track = bytearray()
    if tempo:
        track += b"\x00\xFF\x51\x03" + struct.pack(">I", tempo)[1:]
    last = 0
    for tick, data in sorted(events, key=lambda e: e[0]):
        track += vlq(tick - last) + bytes(data)
        last = tick
    track += b"\x00\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def probe_file(path):
    """Division 480 at 120 bpm: 960 ticks a second. Returns [(label, program or None, start s)].
    All sound off ends each note's release before the next note: a long
    release (bells, harp, pads) rang into the next note's pitch and level."""
    events, notes = [], []
    cut = int(CUT_SECONDS * 960)
    for p in range(128):
        t = int(p * SPACING * 960)
        events += [(t, [0xC0, p]), (t, [0x90, NOTE_KEY, 100]), (t + int(NOTE_SECONDS * 960), [0x80, NOTE_KEY, 0]),
                   (t + cut, [0xB0, 120, 0])]
        notes.append(("program %3d" % p, p, p * SPACING))
    for i, key in enumerate(KIT_KEYS):
        s = (128 + i) * SPACING
        t = int(s * 960)
        events += [(t, [0x99, key, 100]), (t + int(NOTE_SECONDS * 960), [0x89, key, 0]), (t + cut, [0xB9, 120, 0])]
        notes.append(("kit key %3d" % key, None, s))
    write_smf(path, 480, events)
    return notes


def render_ours(build, midi, wav, fx=0):
    tool = os.path.join(build, "tools/render_midi/gemvane_render_midi")
    env = dict(os.environ, GEMVANE_AUDIO="offline")
    subprocess.run([tool, midi, wav, "--fx", str(fx), "--tail", "1"], check=True, env=env, stdout=subprocess.DEVNULL)


def render_fluid(midi, wav, fx=0, gain=None):
    more = ["-g", str(gain)] if gain else []
    subprocess.run(["fluidsynth", "-ni", "-q", "-F", wav, "-r", str(RATE), "-o", "synth.reverb.active=%d" % fx,
                    "-o", "synth.chorus.active=%d" % fx] + more + [SF2, midi], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def window(mono, t0, t1):
    return mono[max(0, int(t0 * RATE)):max(0, int(t1 * RATE))]


def onset(mono, start, fast_only=False):
    """First frame (seconds) above a tenth of the note's peak, searched from 50 ms
    before it; with fast_only, None for a slow attack (from a tenth to half the
    peak in more than 20 ms), where a threshold time says little."""
    t0 = max(0.0, start - 0.05)
    x = window(mono, t0, start + 0.5)
    peak = max((abs(v) for v in x), default=0)
    if peak < 30:
        return None
    first = next(i for i, v in enumerate(x) if abs(v) >= 0.1 * peak)
    if fast_only:
        half = next(i for i, v in enumerate(x) if abs(v) >= 0.5 * peak)
        if half - first > 0.020 * RATE:
            return None
    return t0 + first / RATE


def rms_db(x):
    if not x:
        return -math.inf
    return lc.db(math.sqrt(sum(v * v for v in x) / len(x)))


def high_share_db(x):
    """Energy above 4 kHz against the whole (dB), Hann-windowed 8192-point spectrum."""
    n = 8192
    x = x[:n]
    if len(x) < n:
        return None
    w = [v * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))) for i, v in enumerate(x)]
    spectrum = lc.fft([complex(v) for v in w])
    cut = int(4000 * n / RATE)
    power = [abs(c) ** 2 for c in spectrum[1:n // 2]]
    total = sum(power)
    high = sum(power[cut:])
    return 10 * math.log10(high / total) if total > 0 and high > 0 else None


class Mono:
    def __init__(self, path):
        audio = lc.Audio(path)
        self.mono = audio.mono()
        self.channels = audio.chan

    def level_db(self, t0, t1):
        """RMS over both channels (dB): the level a listener hears. A mono sum
        would count a pair panned apart (one side each) 3 dB below the same
        sound in the centre."""
        parts = [window(c, t0, t1) for c in self.channels]
        count = sum(len(x) for x in parts)
        if not count:
            return -math.inf
        return lc.db(math.sqrt(sum(v * v for x in parts for v in x) / count))

    def tonal(self, t0, t1, hz):
        """The peak within 70 cents of hz against the mean magnitude of the
        octave around it (dB, Hann-windowed spectrum): a pitched note stands
        well above it, noise and clangs do not."""
        x = window(self.mono, t0, t1)
        n = len(x)
        if n < 256:
            return None
        w = [v * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))) for i, v in enumerate(x)]
        size = 1
        while size < n:
            size *= 2
        spectrum = [abs(c) for c in lc.fft([complex(v) for v in w] + [0j] * (size - n))]
        bin_of = lambda f: int(f * size / RATE)
        peak = max(spectrum[bin_of(hz * 2 ** (-70 / 1200)):bin_of(hz * 2 ** (70 / 1200)) + 2])
        band = spectrum[bin_of(hz / 2 ** 0.5):bin_of(hz * 2 ** 0.5) + 1]
        mean = sum(band) / len(band)
        return 20 * math.log10(peak / mean) if peak > 0 and mean > 0 else None

    def pitch(self, t0, t1, hz):
        class A:  # the shape listen_check's partial_frequency reads
            pass
        a = A()
        a.rate, a.offset = RATE, int(t0 * RATE)
        a.frames = int((t1 - t0) * RATE)
        part = window(self.mono, t0, t1)
        a.mono = lambda: part
        return lc.partial_frequency(a, t0, t1, hz)


def compare_pitch(ours, fluid, start, note_db, ours_db):
    """Pitch of ours against FluidSynth's over two windows from 0.1 s into the
    note. Compared only where FluidSynth's note has a pitch there: "unpitched"
    where its strongest partial near 440 Hz stands less than TONAL_DB above
    the octave around it (noise, clangs, harmonics), "faded" where the note
    has died away (FADED_DB below its level); ours faded there while
    FluidSynth's sounds is a fault of its own. Where FluidSynth's own pitch
    moves between the windows (vibrato, detuned layers beating), the bound
    widens by half that movement: a single reading lands anywhere in it."""
    w = PITCH_WINDOW / RATE
    t0 = start + 0.1
    if fluid.level_db(t0, t0 + 2 * w) < note_db - FADED_DB:
        return {"pitch_skip": "faded"}
    tonal = fluid.tonal(t0, t0 + w, 440.0)
    if tonal is None or tonal < TONAL_DB:
        return {"pitch_skip": "unpitched"}
    b1, b2 = fluid.pitch(t0, t0 + w, 440.0), fluid.pitch(t0 + w, t0 + 2 * w, 440.0)
    a1, a2 = ours.pitch(t0, t0 + w, 440.0), ours.pitch(t0 + w, t0 + 2 * w, 440.0)
    if ours.level_db(t0, t0 + 2 * w) < ours_db - FADED_DB:
        return {"pitch_skip": "ours faded", "faded": True}
    if not (b1 and b2 and a1 and a2):
        return {"cents": None}
    moves = abs(1200 * math.log2(b2 / b1))
    return {"cents": 600 * math.log2(a1 * a2 / (b1 * b2)), "pitch_bound": PITCH_CENTS + moves / 2}


def compare_release(ours, fluid, note_off, ours_db, fluid_db):
    """How much of the note its release keeps: the level of the RELEASE_SECONDS
    after the note-off against the 0.1 s before it (dB), ours minus
    FluidSynth's; None where either note has died (FADED_DB below its level)
    before the note-off."""
    parts = []
    for synth, note_db in ((ours, ours_db), (fluid, fluid_db)):
        before = synth.level_db(note_off - 0.1, note_off)
        if not math.isfinite(before) or before < note_db - FADED_DB:
            return None
        parts.append(synth.level_db(note_off, note_off + RELEASE_SECONDS) - before)
    return parts[0] - parts[1]


def check_probe(build, work):
    midi = os.path.join(work, "probe.mid")
    notes = probe_file(midi)
    ours_wav, fluid_wav = os.path.join(work, "probe_ours.wav"), os.path.join(work, "probe_fluid.wav")
    render_ours(build, midi, ours_wav)
    render_fluid(midi, fluid_wav)
    ours, fluid = Mono(ours_wav), Mono(fluid_wav)
    rows = []
    for label, program, start in notes:
        a, b = onset(ours.mono, start), onset(fluid.mono, start, fast_only=True)
        la = ours.level_db(start, start + NOTE_SECONDS)
        lb = fluid.level_db(start, start + NOTE_SECONDS)
        row = {"label": label, "program": program, "onset_ours": a, "onset_fluid": b, "level": la - lb
               if math.isfinite(la) and math.isfinite(lb) else None}
        if program is not None:
            row.update(compare_pitch(ours, fluid, start, lb, la))
        row["release"] = compare_release(ours, fluid, start + NOTE_SECONDS, la, lb)
        if program in BRIGHT:
            ha = high_share_db(window(ours.mono, start + 0.05, start + 0.3))
            hb = high_share_db(window(fluid.mono, start + 0.05, start + 0.3))
            row["bright"] = (ha, hb)
        rows.append(row)
    levels = sorted(r["level"] for r in rows if r["level"] is not None)
    offset = levels[len(levels) // 2]
    failures = 0
    print("probe: one note per program and kit key; ours against FluidSynth")
    print("%-14s %9s %9s %9s %10s  %s" % ("", "onset ms", "cents", "level dB", "release dB",
                                          "above 4 kHz (ours / fluid dB)"))
    for r in rows:
        marks = []
        on = None
        if r["onset_ours"] is None:
            marks.append("silent")
        elif r["onset_fluid"] is not None:
            on = 1000 * (r["onset_ours"] - r["onset_fluid"])
            if abs(on) > ONSET_MS:
                marks.append("onset")
        cents = r.get("cents")
        if cents is not None and abs(cents) > r["pitch_bound"]:
            marks.append("pitch")
        if r.get("faded"):
            marks.append("faded early")
        level = r["level"] - offset if r["level"] is not None else None
        if level is not None and abs(level) > LEVEL_DB:
            marks.append("level")
        release = r["release"]
        if release is not None and abs(release) > RELEASE_DB:
            marks.append("release")
        bright = ""
        if "bright" in r:
            ha, hb = r["bright"]
            if ha is not None and hb is not None:
                bright = "%6.1f / %6.1f  (%s)" % (ha, hb, BRIGHT[r["program"]])
                if abs(ha - hb) > BRIGHT_DB:
                    marks.append("bright")
        failures += bool(marks)
        print("%-14s %9s %9s %9s %10s  %s%s" % (
            r["label"], "%.1f" % on if on is not None else "-",
            "%.1f" % cents if cents is not None else r.get("pitch_skip", "-"),
            "%+.1f" % level if level is not None else "-", "%+.1f" % release if release is not None else "-",
            bright, ("  <- " + ", ".join(marks)) if marks else ""))
    print("overall gain difference (median, ours - FluidSynth at its default gain): %+.1f dB" % offset)
    print("probe: %d of %d notes outside the bounds (onset %.0f ms, pitch %.0f cents, level %.1f dB, "
          "release %.0f dB, above 4 kHz %.0f dB)" % (failures, len(rows), ONSET_MS, PITCH_CENTS, LEVEL_DB,
                                                     RELEASE_DB, BRIGHT_DB))
    return failures


def last_onset(mono):
    """The last click's start: its first frame above a tenth of its peak."""
    loud = max(abs(v) for v in mono[-3 * RATE:])
    end = max(i for i in range(len(mono) - 3 * RATE, len(mono)) if abs(mono[i]) >= 0.5 * loud)
    start = max(0.0, end / RATE - 0.1)
    x = window(mono, start, end / RATE + 0.05)
    peak = max(abs(v) for v in x)
    first = next(i for i, v in enumerate(x) if abs(v) >= 0.1 * peak and i >= len(x) - int(0.15 * RATE)
                 and all(abs(u) < 0.1 * peak for u in x[max(0, i - int(0.02 * RATE)):i]))
    return start + first / RATE


def check_clicks(build, work):
    failures = 0
    print("clicks: a side stick every beat at 120 bpm for 300 s; the last one")
    for division in (96, 480, 960):
        midi = os.path.join(work, "click_%d.mid" % division)
        events = []
        for beat in range(601):
            t = beat * division
            events += [(t, [0x99, 37, 110]), (t + division // 4, [0x89, 37, 0])]
        write_smf(midi, division, events)
        wav = os.path.join(work, "click_%d.wav" % division)
        render_ours(build, midi, wav)
        mono = lc.Audio(wav).mono()
        first = onset(mono, 0.0)
        last = last_onset(mono)
        length = last - first
        bad = abs(length - 300.0) * 1000 > END_MS
        failures += bad
        print("  division %4d: first click at %.1f ms, last %.4f s after it (%+.1f ms)%s" % (
            division, 1000 * first, length, 1000 * (length - 300.0), "  <- late or early" if bad else ""))
    return failures


def check_smpte(build, work):
    midi = os.path.join(work, "smpte25.mid")
    division = (256 - 25) << 8 | 40  # -25 frames a second, 40 ticks a frame: 1 ms a tick
    write_smf(midi, division, [(0, [0x90, 60, 100]), (200, [0x80, 60, 0]),
                               (500, [0x90, 60, 100]), (700, [0x80, 60, 0])], tempo=0)
    wav = os.path.join(work, "smpte25.wav")
    render_ours(build, midi, wav)
    mono = lc.Audio(wav).mono()
    seconds = len(mono) / RATE
    first, second = onset(mono, 0.0), onset(mono, 0.5)
    # The same note twice: the second sounds 0.5 s after the first.
    bad = first is None or second is None or abs(second - first - 0.5) * 1000 > ONSET_MS or first > 0.01
    print("smpte: 25 fps, 40 ticks a frame; %.2f s rendered" % seconds)
    print("  notes at 0 and 0.5 s sound at %s and %s%s" % (
        "%.4f s" % first if first is not None else "never", "%.4f s" % second if second is not None else "never",
        "  <- wrong" if bad else ""))
    return int(bad)


def tail_measure(wet, dry, note_off):
    """(dB/s the wet part falls from 0.3 s after the note-off, tail energy against the note in dB).
    The fall is a least-squares line through 10 ms levels until 30 dB below the start or 6 dB
    above one step of 16 bits, whichever comes first."""
    start = int((note_off + 0.3) * RATE)
    note = sum(v * v for v in dry[:int(note_off * RATE)])
    tail = sum(v * v for v in wet[start:])
    if note <= 0 or tail <= 0:
        return None, None
    frame = RATE // 100
    ts, levels = [], []
    for at in range(start, len(wet) - frame, frame):
        level = 10 * math.log10(sum(v * v for v in wet[at:at + frame]) / frame + 1e-12)
        if levels and (level < levels[0] - 30 or level < 6):
            break
        ts.append((at - start) / RATE)
        levels.append(level)
    if len(ts) < 10:
        return None, 10 * math.log10(tail / note)
    mt, ml = sum(ts) / len(ts), sum(levels) / len(levels)
    sxy = sum((t - mt) * (v - ml) for t, v in zip(ts, levels))
    sxx = sum((t - mt) ** 2 for t in ts)
    return -sxy / sxx, 10 * math.log10(tail / note)


def tail_file(path, program, cents):
    bend = 8192 + cents * 8192 // 200
    events = []
    for ch in range(TAIL_CHANNELS):
        events += [(0, [0xB0 | ch, 7, 127]), (0, [0xC0 | ch, program]), (0, [0xE0 | ch, bend & 0x7F, bend >> 7])]
        for key in (57, 64, 69):
            events += [(96, [0x90 | ch, key, 127]), (480, [0x80 | ch, key, 0])]
    events.append((480 + 3 * 960, [0xB0, 7, 127]))  # FluidSynth renders up to the last event
    write_smf(path, 480, events)


def power_mean_db(values):
    return 10 * math.log10(sum(10 ** (v / 10) for v in values) / len(values))


def check_tail(build, work):
    print("tail: the reverb after a chord ends (effects minus dry), ours against FluidSynth; energy at 0 cents,")
    print("      then the mean over the chord bent %s cents and its range" % ", ".join(str(c) for c in TAIL_BENDS))
    print("%-12s %21s %27s %31s" % ("", "falls dB/s ours / fluid", "tail vs note dB ours / fluid",
                                    "bent: ours (range) / fluid (range)"))
    ratios, energies = [], []
    for program in TAIL_PROGRAMS:
        row = {"ours": [], "fluid": []}
        rates = {}
        for cents in TAIL_BENDS:
            midi = os.path.join(work, "tail_%d_%d.mid" % (program, cents))
            tail_file(midi, program, cents)
            renders = {}
            for name, render in (("ours", render_ours), ("fluid", render_fluid)):
                for fx in (0, 1):
                    wav = os.path.join(work, "tail_%d_%d_%s_%d.wav" % (program, cents, name, fx))
                    render(*((build, midi, wav, fx) if name == "ours" else (midi, wav, fx, TAIL_FLUID_GAIN)))
                    renders[name, fx] = lc.Audio(wav).mono()
            for name in ("ours", "fluid"):
                wet = [a - b for a, b in zip(renders[name, 1], renders[name, 0])]
                rate, energy = tail_measure(wet, renders[name, 0], 0.5)
                if cents == 0:
                    rates[name] = rate
                if energy is not None:
                    row[name].append(energy)
        ra, rb = rates.get("ours"), rates.get("fluid")
        if ra and rb:
            ratios.append(ra / rb)
        full = len(row["ours"]) == len(row["fluid"]) == len(TAIL_BENDS)
        if full:
            energies.append(power_mean_db(row["ours"]) - power_mean_db(row["fluid"]))
        text = {}
        for name in ("ours", "fluid"):
            e = row[name]
            text[name] = ("%.1f" % e[0], "%.1f (%.0f..%.0f)" % (power_mean_db(e), min(e), max(e)) if full else "-")
        print("%-12s %10s / %-10s %13s / %-10s %17s / %s" % (
            "program %3d" % program, "%.1f" % ra if ra else "-", "%.1f" % rb if rb else "-",
            text["ours"][0], text["fluid"][0], text["ours"][1], text["fluid"][1]))
    if not ratios or not energies:
        print("tail: not measured  <- wrong")
        return 1
    ratio = sorted(ratios)[len(ratios) // 2]
    energy = sorted(energies)[len(energies) // 2]
    bad = abs(ratio - 1) > TAIL_RATE or abs(energy) > TAIL_DB
    print("tail: median rate ours / fluid %.2f, median energy difference (bent chords) %+.1f dB%s" % (
        ratio, energy, "  <- outside the bounds" if bad else ""))
    return int(bad)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--keep", help="folder for the probe files and renders (kept)")
    args = ap.parse_args()
    if not shutil.which("fluidsynth") or not os.path.exists(SF2):
        raise SystemExit("needs fluidsynth and %s" % SF2)
    work = args.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    try:
        failures = check_probe(args.build, work)
        failures += check_clicks(args.build, work)
        failures += check_smpte(args.build, work)
        failures += check_tail(args.build, work)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("probe check: %s" % ("all within bounds" if failures == 0 else "%d outside the bounds" % failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
