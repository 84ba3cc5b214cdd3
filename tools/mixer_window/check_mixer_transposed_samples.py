#!/usr/bin/env python3
"""Short sounds of the user's pak in every root, in mixes in root C at 120
beats per minute, mixed down through the dialog by real X clicks: each sounds
whole at its new pitch and ends without a click.

prepare HOME writes the sounds (WAVs of 100-4000 frames, 8/16/24-bit, mono
and stereo, 22.05-96 kHz; a tone with 5 ms fades and one-shots that start at
once and decay) into User_Content, each with a metadata file giving its root,
so that root C moves it -6 to +5 semitones; three mixes of 24 of them, one a
bar (track k plays its two sounds in bars 2k+1 and 2k+2 after 2k bars of a
silent cell); and options asking for 24-bar mixdowns. check HOME RUN reads
the mixdown of mix RUN (1-3) and for each bar measures, as a listener hears:
- heard: wherever the sound, mapped onto the length it takes transposed
  (frames / ratio when it is too short to stretch, which resamples it; its
  own length otherwise), is above -26 dB of its peak (the loudest of the next
  2 ms), the mixdown must sound above -34 dB of the bar's peak: at least 95 %;
- the click: the largest step between neighbouring frames in the sound's
  last three (silence after it), at most 0.15 of the bar's peak;
- the pitch of the tones and the mallet (rising zero crossings at full level):
  their frequency times the ratio, within 15 cents.
It prints each bar's figures and the worst per shift.

usage: check_mixer_transposed_samples.py prepare HOME | check HOME RUN"""
import glob
import math
import os
import random
import struct
import sys
import wave
from collections import deque

USER = "quenvar/brevlin/paks/User_Content"
MIX_RATE = 44100
BAR = 2 * MIX_RATE  # 4/4 at 120 beats per minute
SHIFTS = [-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5]
# Root C: the shift is C minus the sound's root, within a tritone.
ROOTS = {-6: "F#", -5: "F", -4: "E", -3: "D#", -2: "D", -1: "C#", 0: "C", 1: "B", 2: "A#", 3: "A", 4: "G#", 5: "G"}
# (kind, frames, rate, bits, channels, shifts) per group; each run holds 24.
RUNS = [
    [("tone", 1000, 44100, 16, 1, SHIFTS), ("tone", 3000, 44100, 16, 1, SHIFTS)],
    [("mallet", 1500, 48000, 24, 2, SHIFTS), ("tone", 100, 22050, 8, 1, SHIFTS)],
    [("noise", 600, 96000, 16, 2, [-6, -4, -2, 1, 3, 5]), ("drum", 4000, 44100, 16, 1, [-6, -5, -3, -1, 2, 4]),
     ("tone", 1763, 44100, 16, 2, [-6, -4, -1, 0, 2, 5]), ("pluck", 2500, 22050, 24, 1, [-5, -3, -2, 1, 3, 4])],
]
PITCHED = {"tone": 1000.0, "mallet": 660.0}


def sound(kind, frames, rate):
    """The sound as floats in -1..1."""
    x = []
    noise = random.Random(frames)
    phase = 0.0
    for i in range(frames):
        t = i / rate
        decay = math.exp(-4.6 * i / frames)  # -40 dB by the end
        if kind == "tone":
            fade = max(1, min(rate // 200, frames // 4))
            g = 1.0
            if i < fade:
                g = 0.5 - 0.5 * math.cos(math.pi * (i + 0.5) / fade)
            if frames - 1 - i < fade:
                g = 0.5 - 0.5 * math.cos(math.pi * (frames - 1 - i + 0.5) / fade)
            x.append(0.5 * g * math.sin(2 * math.pi * 1000.0 * t))
        elif kind == "mallet":
            x.append(0.6 * decay * math.cos(2 * math.pi * 660.0 * t))
        elif kind == "pluck":
            x.append(0.4 * decay * sum(0.5 / h * math.cos(2 * math.pi * 440.0 * h * t) for h in range(1, 5)))
        elif kind == "drum":
            phase += 2 * math.pi * (100.0 + 200.0 * decay) / rate
            x.append(0.6 * decay * math.sin(phase))
        else:
            x.append(0.5 * decay * noise.uniform(-1.0, 1.0))
    return x


def name_of(kind, frames, rate, bits, channels, shift):
    return "%s%d_%d_%dbit%s_%s%d.wav" % (kind, frames, rate, bits, "_stereo" if channels == 2 else "",
                                          "down" if shift < 0 else "up", abs(shift))


def bars_of(run):
    """The run's sounds in bar order: (name, kind, frames, rate, shift)."""
    out = []
    for kind, frames, rate, bits, channels, shifts in RUNS[run]:
        for shift in shifts:
            out.append((name_of(kind, frames, rate, bits, channels, shift), kind, frames, rate, bits, channels, shift))
    return out


def write_wav(path, x, rate, bits, channels):
    width = bits // 8
    full = (1 << (bits - 1)) - 1
    data = bytearray()
    for v in x:
        q = int(round(v * full))
        if bits == 8:
            frame = bytes([q + 128])
        else:
            frame = (q & ((1 << bits) - 1)).to_bytes(width, "little")
        data += frame * channels
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def prepare(home):
    folder = os.path.join(home, "Documents", USER)
    os.makedirs(folder, exist_ok=True)
    for run in range(len(RUNS)):
        sounds = bars_of(run)
        assert len(sounds) == 24
        for name, kind, frames, rate, bits, channels, shift in sounds:
            write_wav(os.path.join(folder, name), sound(kind, frames, rate), rate, bits, channels)
            with open(os.path.join(folder, name + ".brevlin.xml"), "w") as f:
                f.write('<brevlin_meta root="%s"> </brevlin_meta>\n' % ROOTS[shift])
        mix = "%s/Transposed%d.brevlin" % (USER, run + 1)
        tracks = []
        for k in range(12):
            cells = []
            if k:
                cells.append([1, 2, 5, 2 * k] if 2 * k > 1 else [1, 2])
            cells += [[0, "%s/%s" % (USER, sounds[2 * k][0])], [0, "%s/%s" % (USER, sounds[2 * k + 1][0])]]
            cells.append([1, 2, 5, 50])
            body = ",".join('{"c%d":[%s]}' % (c, ",".join('"%s"' % v if isinstance(v, str) else str(v) for v in cell))
                            for c, cell in enumerate(cells))
            tracks.append('{"t%d":[%s]}' % (k, body))
        with open(os.path.join(home, "Documents", mix), "w") as f:
            f.write('{"m":[{"g":[0,120,1,"C",2,"%s"]},%s]}' % (mix, ",".join(tracks)))
    options = os.path.join(home, "Documents", "quenvar", "brevlin", "configuration")
    os.makedirs(options, exist_ok=True)
    with open(os.path.join(options, "options.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<options>\n  <version value="2"> </version>\n'
                '  <mixdown numberbars="24" channels="2" frequency="%d" > </mixdown>\n</options>\n' % MIX_RATE)
    return 0


def forward_max(x, width):
    """m[i] = max of x[i:i + width]."""
    out = [0.0] * len(x)
    window = deque()
    for i in range(len(x) - 1, -1, -1):
        while window and x[window[-1]] <= x[i]:
            window.pop()
        window.append(i)
        while window[0] >= i + width:
            window.popleft()
        out[i] = x[window[0]]
    return out


def frequency(y, begin, end, floor):
    first = last = None
    crossings = 0
    for i in range(max(begin, 1), end):
        if y[i - 1] < 0 <= y[i] and y[i] - y[i - 1] > floor:
            at = i - 1 + -y[i - 1] / (y[i] - y[i - 1])
            if first is None:
                first = at
            last = at
            crossings += 1
    return (crossings - 1) * MIX_RATE / (last - first) if crossings >= 3 else 0.0


def check(home, run):
    files = glob.glob(os.path.join(home, "Documents", "quenvar", "brevlin", "recordings", "*.wav"))
    if len(files) != 1:
        print("FAIL: %d mixdowns, not one" % len(files))
        return 1
    with wave.open(files[0]) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        raw = struct.unpack("<%dh" % (frames * channels), w.readframes(frames))
    failures = []
    sounds = bars_of(run)
    if rate != MIX_RATE or frames < len(sounds) * BAR - 2:
        print("FAIL: %d frames at %d Hz, not %d bars at %d Hz" % (frames, rate, len(sounds), MIX_RATE))
        return 1
    mono = [raw[i * channels] / 32768.0 for i in range(frames)]
    window = MIX_RATE // 500
    worst = {}
    for b, (name, kind, length, file_rate, bits, file_channels, shift) in enumerate(sounds):
        y = mono[b * BAR:(b + 1) * BAR]
        ay = [abs(v) for v in y]
        peak = max(ay)
        if peak < 0.01:
            failures.append("bar %d (%s) is silent" % (b + 1, name))
            continue
        ratio = 2.0 ** (shift / 12.0)
        decoded = int(round(length * MIX_RATE / file_rate))
        stage = decoded / ratio if ratio < 1 else decoded
        resampled = stage < 2 * (MIX_RATE // 50)
        takes = int(math.ceil(decoded / ratio)) if resampled else decoded
        x = sound(kind, decoded, MIX_RATE)
        ax = [abs(v) for v in x]
        peak_x = max(ax)
        env_y = forward_max(ay, window)
        heard = audible = 0
        scale = decoded / takes
        for t in range(takes):
            lo, hi = int(t * scale), int(math.ceil((t + window) * scale))
            if max(ax[lo:max(hi, lo + 1)]) < 0.05 * peak_x:
                continue
            audible += 1
            heard += 1 if env_y[t] >= 0.02 * peak else 0
        fraction = heard / audible if audible else 1.0
        last = max(i for i, v in enumerate(ay) if v > 0)
        step = max(abs((y[i] if i < len(y) else 0.0) - y[i - 1]) for i in range(max(1, last - 2), last + 2)) / peak
        line = "bar %2d %-34s shift %+d: %5.1f %% of %d frames heard, end step %.3f" % (
            b + 1, name, shift, 100 * fraction, takes, step)
        if fraction < 0.95:
            failures.append("bar %d (%s): %.1f %% heard" % (b + 1, name, 100 * fraction))
        if step > 0.15:
            failures.append("bar %d (%s): a step of %.3f of the peak at its end" % (b + 1, name, step))
        if kind in PITCHED and takes >= MIX_RATE // 50:
            want = PITCHED[kind] * ratio
            floor = 0.5 * peak * math.sin(math.pi * want / MIX_RATE)
            hz = frequency(y, takes // 10, takes * 9 // 10, floor)
            cents = 1200 * math.log2(hz / want) if hz > 0 else float("inf")
            line += ", %.1f Hz (%+.1f cents)" % (hz, cents)
            if abs(cents) > 15:
                failures.append("bar %d (%s): %.1f Hz, not %.1f" % (b + 1, name, hz, want))
        print(line)
        w = worst.setdefault(shift, [1.0, 0.0])
        w[0] = min(w[0], fraction)
        w[1] = max(w[1], step)
    for shift in sorted(worst):
        print("shift %+d: least heard %.1f %%, largest end step %.3f" % (shift, 100 * worst[shift][0], worst[shift][1]))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "prepare":
        sys.exit(prepare(sys.argv[2]))
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], int(sys.argv[3]) - 1))
    sys.exit(__doc__)
