#!/usr/bin/env python3
"""What a listener would notice in a rendered 16-bit PCM WAV file.

    listen_check.py WAV [--midi FILE.mid] [--compare OTHER.wav] [--pitch T0 T1 HZ]...
                        [--per-second] [--json] [--start S] [--seconds S]

Reports peak and RMS (whole file and, with --per-second, each second), DC
offset, clipped samples, clicks, silent gaps, and with --midi the note onsets
found against the file's note-on times. A click is a sample whose prediction
error from the two before it (x[n] - 2x[n-1] + x[n-2]) stands far above the
same error around it: a step or a corner in the waveform that the signal's own
slope does not explain (a voice cut off, a gain jump at a block boundary).
Each click is given with its time, size, frame position within a 1024-frame
device block and a 441-frame synthesizer tick, whether it came out of
near-silence (a note start from nothing) and, with --midi, the nearest note
event. --compare prints the same figures for a second render (a reference
synthesizer) side by side. --pitch measures the frequency of the strongest
partial within 70 cents of HZ between T0 and T1 seconds, in both files.

Standard library only (numpy is not assumed).
"""
import argparse
import array
import cmath
import json
import math
import struct
import sys
import wave

# Click detector settings (16-bit sample units).
CLICK_WINDOW = 256        # frames each side for the local level
CLICK_RATIO = 12.0        # times the local mean prediction error
CLICK_FLOOR = 160         # ignore errors below this (about -46 dBFS)
CLICK_MERGE = 220         # frames (5 ms) within which detections are one click
QUIET_BEFORE = 60         # mean |x| in the 5 ms before a click below this: "from silence"
REPEAT_NEAR = 80          # a like error 80..1100 frames away (a 40..550 Hz period) marks the
REPEAT_FAR = 1100         # waveform's own corner (a square or saw bass), not a click
REPEAT_SHARE = 0.5
# Silent gaps.
GAP_HOP = 441             # 10 ms analysis frames
GAP_LEVEL_DB = -70.0      # RMS below this counts as silence
GAP_MIN_SECONDS = 0.5
# Onsets.
ONSET_HOP = 110           # 2.5 ms
ONSET_RISE_DB = 9.0       # rise over the lowest level of the previous 25 ms
ONSET_FLOOR_DB = -60.0
ONSET_MATCH = 0.060       # seconds either side


def db(v, full=32768.0):
    return 20.0 * math.log10(v / full) if v > 0 else -math.inf


# --- WAV -------------------------------------------------------------------

class Audio:
    def __init__(self, path, start=0.0, seconds=None):
        w = wave.open(path, "rb")
        if w.getsampwidth() != 2:
            raise SystemExit("%s: only 16-bit PCM is read" % path)
        self.path = path
        self.rate = w.getframerate()
        self.channels = w.getnchannels()
        first = int(start * self.rate)
        total = w.getnframes()
        count = total - first if seconds is None else min(total - first, int(seconds * self.rate))
        w.setpos(max(0, min(first, total)))
        data = array.array("h", w.readframes(max(0, count)))
        if sys.byteorder == "big":
            data.byteswap()
        w.close()
        self.offset = first
        self.frames = len(data) // self.channels
        self.chan = [data[c::self.channels] for c in range(self.channels)]

    def mono_abs_max(self):
        """Per frame, the largest |x| over the channels."""
        if self.channels == 1:
            return [abs(v) for v in self.chan[0]]
        return [max(abs(a), abs(b)) for a, b in zip(self.chan[0], self.chan[1])]

    def mono(self):
        if self.channels == 1:
            return list(self.chan[0])
        return [(a + b) * 0.5 for a, b in zip(self.chan[0], self.chan[1])]


# --- MIDI ------------------------------------------------------------------

def read_vlq(data, i):
    value = 0
    for _ in range(4):
        if i >= len(data):
            raise ValueError("cut variable-length number")
        b = data[i]
        i += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, i
    raise ValueError("variable-length number too long")


def read_smf(path):
    """Note events of a Standard MIDI File: list of (seconds, kind, channel, key, velocity),
    kind 'on' or 'off', times through the merged tempo map."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"MThd":
        raise SystemExit("%s: not a Standard MIDI File" % path)
    hlen, fmt, ntrk, division = struct.unpack(">IHHH", data[4:14])
    if division & 0x8000:
        raise SystemExit("%s: SMPTE time is not read" % path)
    pos = 8 + hlen
    raw = []  # (tick, order, kind, payload)
    order = 0
    for _ in range(ntrk):
        if data[pos:pos + 4] != b"MTrk":
            break
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        trk = data[pos + 8:pos + 8 + length]
        pos += 8 + length
        i, tick, status = 0, 0, 0
        while i < len(trk):
            delta, i = read_vlq(trk, i)
            tick += delta
            b = trk[i]
            if b == 0xFF:
                kind = trk[i + 1]
                n, i = read_vlq(trk, i + 2)
                if kind == 0x51 and n == 3:
                    raw.append((tick, order, "tempo", int.from_bytes(trk[i:i + 3], "big")))
                i += n
                if kind == 0x2F:
                    break
                continue
            if b in (0xF0, 0xF7):
                n, i = read_vlq(trk, i + 1)
                i += n
                continue
            if b & 0x80:
                status = b
                i += 1
            kind = status & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            d = trk[i:i + size]
            i += size
            if kind == 0x90 and d[1] > 0:
                raw.append((tick, order, "on", (status & 15, d[0], d[1])))
            elif kind == 0x80 or (kind == 0x90 and d[1] == 0):
                raw.append((tick, order, "off", (status & 15, d[0], 0)))
            order += 1
    raw.sort(key=lambda e: (e[0], e[1]))
    out = []
    tempo, last_tick, last_sec = 500000, 0, 0.0
    for tick, _, kind, payload in raw:
        sec = last_sec + (tick - last_tick) * tempo / 1e6 / division
        last_tick, last_sec = tick, sec
        if kind == "tempo":
            tempo = max(1, payload)
        else:
            out.append((sec, kind, payload[0], payload[1], payload[2]))
    return out


# --- measures --------------------------------------------------------------

def levels(a):
    peak = 0
    square = 0.0
    dc = []
    clipped = 0
    for ch in a.chan:
        if not ch:
            dc.append(0.0)
            continue
        hi, lo = max(ch), min(ch)
        peak = max(peak, hi, -lo)
        square += sum(v * v for v in ch)
        dc.append(sum(ch) / len(ch))
        clipped += ch.count(32767) + ch.count(-32768)
    n = a.frames * a.channels
    rms = math.sqrt(square / n) if n else 0.0
    return {"peak": peak / 32768.0, "peak_db": db(peak), "rms": rms / 32768.0, "rms_db": db(rms),
            "dc": [d / 32768.0 for d in dc], "clipped": clipped}


def per_second(a):
    rows = []
    r = a.rate
    for s in range(0, (a.frames + r - 1) // r):
        peak, square, n = 0, 0.0, 0
        for ch in a.chan:
            part = ch[s * r:(s + 1) * r]
            if part:
                peak = max(peak, max(part), -min(part))
                square += sum(v * v for v in part)
                n += len(part)
        rms = math.sqrt(square / n) if n else 0.0
        rows.append((s + a.offset / r, db(peak), db(rms)))
    return rows


def repeated(e, i, v):
    """Whether a like prediction error recurs one waveform period before or after i."""
    bar = REPEAT_SHARE * v
    for lo, hi in ((i - REPEAT_FAR, i - REPEAT_NEAR), (i + REPEAT_NEAR, i + REPEAT_FAR)):
        lo, hi = max(0, lo), min(len(e), hi)
        if lo < hi and max(e[lo:hi]) >= bar:
            return True
    return False


def clicks(a, events=None):
    """Click events: dicts with time, size (16-bit units), block and tick phases."""
    found = []
    for c, x in enumerate(a.chan):
        n = len(x)
        if n < 3:
            continue
        e = [0, 0] + [abs(x[i] - 2 * x[i - 1] + x[i - 2]) for i in range(2, n)]
        prefix = [0] * (n + 1)
        s = 0
        for i, v in enumerate(e):
            s += v
            prefix[i + 1] = s
        w = CLICK_WINDOW
        for i in range(2, n):
            v = e[i]
            if v < CLICK_FLOOR:
                continue
            lo, hi = max(0, i - w), min(n, i + w + 1)
            near_lo, near_hi = max(0, i - 2), min(n, i + 3)
            total = prefix[hi] - prefix[lo] - (prefix[near_hi] - prefix[near_lo])
            count = (hi - lo) - (near_hi - near_lo)
            local = total / count if count > 0 else 0.0
            if v > CLICK_RATIO * local and not repeated(e, i, v):
                found.append((i, v, c))
    found.sort()
    merged = []
    for i, v, c in found:
        if merged and i - merged[-1]["frame"] <= CLICK_MERGE:
            if v > merged[-1]["size"]:
                merged[-1]["size"] = v
            continue
        merged.append({"frame": i, "size": v, "channel": c})
    for m in merged:
        i = m["frame"]
        x = a.chan[m["channel"]]
        before = x[max(0, i - 222):max(0, i - 2)]
        m["from_silence"] = bool(before) and sum(abs(v) for v in before) / len(before) < QUIET_BEFORE
        absolute = i + a.offset
        m["time"] = absolute / a.rate
        m["block_phase"] = absolute % 1024
        m["tick_phase"] = absolute % 441
        if events:
            t = m["time"]
            best = min(events, key=lambda ev: abs(ev[0] - t))
            m["nearest_event"] = "%s %d/%d at %.3f" % (best[1], best[2], best[3], best[0])
            m["event_distance"] = t - best[0]
    return merged


def rms_frames(a, hop):
    out = []
    for start in range(0, a.frames - hop + 1, hop):
        square = 0.0
        for ch in a.chan:
            part = ch[start:start + hop]
            square += sum(v * v for v in part)
        out.append(math.sqrt(square / (hop * a.channels)))
    return out


def gaps(a, events=None):
    """Runs of silence at least GAP_MIN_SECONDS long between the first and last sound;
    with events, whether a note was held over the run."""
    frames = rms_frames(a, GAP_HOP)
    loud = [db(v) > GAP_LEVEL_DB for v in frames]
    if True not in loud:
        return [{"start": a.offset / a.rate, "end": (a.offset + a.frames) / a.rate, "all": True}]
    first = loud.index(True)
    last = len(loud) - 1 - loud[::-1].index(True)
    out = []
    i = first
    while i <= last:
        if loud[i]:
            i += 1
            continue
        j = i
        while j <= last and not loud[j]:
            j += 1
        seconds = (j - i) * GAP_HOP / a.rate
        if seconds >= GAP_MIN_SECONDS:
            t0 = (a.offset + i * GAP_HOP) / a.rate
            t1 = (a.offset + j * GAP_HOP) / a.rate
            gap = {"start": t0, "end": t1}
            if events is not None:
                gap["notes_held"] = held_notes(events, t0 + 0.05, t1 - 0.05)
            out.append(gap)
        i = j
    return out


def held_notes(events, t0, t1):
    """Notes (channel, key) held somewhere inside [t0, t1]."""
    held = {}
    spans = []
    for t, kind, ch, key, _ in events:
        if kind == "on":
            held[(ch, key)] = t
        elif (ch, key) in held:
            spans.append((held.pop((ch, key)), t, ch, key))
    for k, t in held.items():
        spans.append((t, math.inf, k[0], k[1]))
    return sorted({(ch, key) for s, e, ch, key in spans if s < t1 and e > t0})


def onsets(a):
    """Onset times (seconds): the level rises ONSET_RISE_DB over the lowest of the last 25 ms."""
    env = [db(v) if v > 0 else -200.0 for v in rms_frames(a, ONSET_HOP)]
    back = max(1, int(0.025 * a.rate / ONSET_HOP))
    out = []
    hold_until = -1
    for i in range(back, len(env)):
        if i < hold_until or env[i] < ONSET_FLOOR_DB:
            continue
        low = min(env[i - back:i])
        if env[i] - low >= ONSET_RISE_DB:
            # The start: the first frame of the rise above the low point.
            j = i
            while j > i - back and env[j - 1] - low > 1.0:
                j -= 1
            out.append((a.offset + j * ONSET_HOP) / a.rate)
            hold_until = i + back
    return out


def match_onsets(expected, found):
    """Per expected onset (seconds), the nearest found one within ONSET_MATCH."""
    rows = []
    for t in expected:
        best = min(found, key=lambda f: abs(f - t)) if found else None
        if best is not None and abs(best - t) <= ONSET_MATCH:
            rows.append((t, best - t))
        else:
            rows.append((t, None))
    return rows


def fft(x):
    n = len(x)
    if n == 1:
        return x
    even, odd = fft(x[0::2]), fft(x[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k] = even[k] + t
        out[k + n // 2] = even[k] - t
    return out


def partial_frequency(a, t0, t1, hz):
    """Frequency of the strongest partial within 70 cents of hz in [t0, t1] (Hann window,
    parabolic interpolation of log magnitudes; up to 32768 points, zero-padded x4)."""
    s0 = max(0, int(t0 * a.rate) - a.offset)
    s1 = min(a.frames, int(t1 * a.rate) - a.offset)
    x = a.mono()[s0:s1]
    if len(x) > 16384:
        x = x[:16384]
    if len(x) < 256:
        return None
    n = 1
    while n < len(x) * 4:
        n *= 2
    m = len(x)
    windowed = [v * (0.5 - 0.5 * math.cos(2 * math.pi * i / (m - 1))) for i, v in enumerate(x)]
    spectrum = fft([complex(v) for v in windowed] + [0j] * (n - m))
    lo = int(hz * 2 ** (-70 / 1200) * n / a.rate)
    hi = int(hz * 2 ** (70 / 1200) * n / a.rate) + 1
    lo, hi = max(1, lo), min(n // 2 - 2, hi)
    if hi <= lo:
        return None
    k = max(range(lo, hi + 1), key=lambda i: abs(spectrum[i]))
    mags = [math.log(abs(spectrum[i]) + 1e-12) for i in (k - 1, k, k + 1)]
    denom = mags[0] - 2 * mags[1] + mags[2]
    delta = 0.5 * (mags[0] - mags[2]) / denom if denom != 0 else 0.0
    return (k + delta) * a.rate / n


# --- report ----------------------------------------------------------------

def analyse(path, args, events):
    a = Audio(path, args.start, args.seconds)
    r = {"file": path, "seconds": a.frames / a.rate, "rate": a.rate, "channels": a.channels}
    r.update(levels(a))
    cl = clicks(a, events)
    r["clicks"] = cl
    r["clicks_mid_sound"] = sum(1 for c in cl if not c["from_silence"])
    r["gaps"] = gaps(a, events)
    if args.per_second:
        r["per_second"] = per_second(a)
    if events:
        starts = sorted({round(e[0], 4) for e in events if e[1] == "on"})
        starts = [t for t in starts if a.offset / a.rate <= t < (a.offset + a.frames) / a.rate - 0.05]
        m = match_onsets(starts, onsets(a))
        found = [d for _, d in m if d is not None]
        r["onsets"] = {"expected": len(m), "found": len(found),
                       "missing": [round(t, 3) for t, d in m if d is None][:20],
                       "mean_ms": 1000 * sum(found) / len(found) if found else None,
                       "max_ms": 1000 * max(found, key=abs) if found else None}
    if args.pitch:
        r["pitch"] = []
        for t0, t1, hz in args.pitch:
            f = partial_frequency(a, t0, t1, hz)
            r["pitch"].append({"from": t0, "to": t1, "near": hz, "hz": f,
                               "cents": 1200 * math.log2(f / hz) if f else None})
    return r


def print_report(r, limit):
    print("== %s  (%.2f s, %d Hz, %d ch)" % (r["file"], r["seconds"], r["rate"], r["channels"]))
    print("peak %.4f (%.1f dBFS)  rms %.4f (%.1f dBFS)  dc %s  clipped %d" % (
        r["peak"], r["peak_db"], r["rms"], r["rms_db"], " ".join("%+.5f" % d for d in r["dc"]), r["clipped"]))
    cl = r["clicks"]
    print("clicks %d (%d in sound, %d from near-silence)" % (len(cl), r["clicks_mid_sound"],
                                                            len(cl) - r["clicks_mid_sound"]))
    for c in cl[:limit]:
        extra = ""
        if "nearest_event" in c:
            extra = "  nearest %s (%+.1f ms)" % (c["nearest_event"], 1000 * c["event_distance"])
        print("  %9.4f s  size %5d  ch%d  block+%4d tick+%3d %s%s" % (
            c["time"], c["size"], c["channel"], c["block_phase"], c["tick_phase"],
            "from-silence" if c["from_silence"] else "in-sound", extra))
    if len(cl) > limit:
        print("  ... %d more" % (len(cl) - limit))
    if r["gaps"]:
        print("silent gaps:")
        for g in r["gaps"]:
            held = g.get("notes_held")
            print("  %8.3f .. %8.3f s%s" % (g["start"], g["end"],
                                           ("  notes held: %s" % held[:8]) if held else ""))
    if "onsets" in r:
        o = r["onsets"]
        print("onsets: %d of %d expected found; offset mean %s ms, worst %s ms; missing %s" % (
            o["found"], o["expected"], "%.1f" % o["mean_ms"] if o["mean_ms"] is not None else "-",
            "%.1f" % o["max_ms"] if o["max_ms"] is not None else "-", o["missing"]))
    for p in r.get("pitch", []):
        print("pitch %.2f..%.2f s near %.2f Hz: %s" % (
            p["from"], p["to"], p["near"],
            "%.3f Hz (%+.2f cents)" % (p["hz"], p["cents"]) if p["hz"] else "none"))
    if "per_second" in r:
        print("second  peak_dB  rms_dB")
        for s, pk, rm in r["per_second"]:
            print("%6d %8.1f %7.1f" % (s, pk, rm))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("wav")
    ap.add_argument("--midi")
    ap.add_argument("--compare")
    ap.add_argument("--pitch", nargs=3, type=float, action="append", metavar=("T0", "T1", "HZ"))
    ap.add_argument("--per-second", action="store_true")
    ap.add_argument("--json", action="store_true")
    ap.add_argument("--start", type=float, default=0.0)
    ap.add_argument("--seconds", type=float)
    ap.add_argument("--list", type=int, default=12, help="clicks to list")
    args = ap.parse_args()
    events = read_smf(args.midi) if args.midi else None
    reports = [analyse(args.wav, args, events)]
    if args.compare:
        reports.append(analyse(args.compare, args, events))
    if args.json:
        json.dump(reports, sys.stdout, indent=1, default=str)
        print()
        return
    for r in reports:
        print_report(r, args.list)
    if len(reports) == 2:
        for p, q in zip(reports[0].get("pitch", []), reports[1].get("pitch", [])):
            if p["hz"] and q["hz"]:
                print("pitch %.2f..%.2f s: %+.2f cents against the second file" % (
                    p["from"], p["to"], 1200 * math.log2(p["hz"] / q["hz"])))


if __name__ == "__main__":
    main()
