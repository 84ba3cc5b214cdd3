#!/usr/bin/env python3
"""Short sounds of the user's pak (root D) in a mix in root C, 120 beats per
minute (fixture ShortSamples.brevlin): a 300-frame noise burst, a 512-frame
1 kHz sine and a 600-frame noise burst in bars 1 to 3, mixed down through
the dialog by real X clicks. Each bar sounds: a peak above 0.05 of full
scale, and at least 80 % of the sound's length (kept when it is transposed
down) audible (blocks of 16 frames above 0.01 of full scale).

usage: check_mixer_short_samples.py prepare HOME | check HOME"""
import glob
import math
import os
import random
import struct
import sys
import wave

USER = "quenvar/brevlin/paks/User_Content"
RATE = 44100
SOUNDS = [("Noise300.wav", 300), ("Sine512.wav", 512), ("Noise600.wav", 600)]
BAR_SECONDS = 2.0  # 4/4 at 120 beats per minute
BLOCK = 16


def prepare(home):
    folder = os.path.join(home, "Documents", USER)
    os.makedirs(folder, exist_ok=True)
    noise = random.Random(7)
    for name, frames in SOUNDS:
        if name.startswith("Sine"):
            values = [0.5 * math.sin(2 * math.pi * 1000 * i / RATE) for i in range(frames)]
        else:
            values = [noise.uniform(-0.5, 0.5) for _ in range(frames)]
        with wave.open(os.path.join(folder, name), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(struct.pack("<%dh" % frames, *(int(v * 32767) for v in values)))


def check(home):
    files = glob.glob(os.path.join(home, "Documents", "quenvar", "brevlin", "recordings", "*.wav"))
    if len(files) != 1:
        print("FAIL: %d mixdowns, not one" % len(files))
        return 1
    with wave.open(files[0]) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        samples = struct.unpack("<%dh" % (frames * channels), w.readframes(frames))
    loudest = [max(abs(v) for v in samples[i * channels:(i + 1) * channels]) for i in range(frames)]
    bar = int(rate * BAR_SECONDS)
    failures = []
    if frames < len(SOUNDS) * bar - 2:
        failures.append("%d frames, fewer than %d bars" % (frames, len(SOUNDS)))
    for b, (name, length) in enumerate(SOUNDS):
        part = loudest[b * bar:(b + 1) * bar]
        peak = max(part) if part else 0
        start = next((i for i, v in enumerate(part) if v > 328), None)
        heard = blocks = 0
        if start is not None:
            for at in range(start, start + length, BLOCK):
                blocks += 1
                heard += 1 if max(part[at:min(at + BLOCK, start + length)], default=0) > 328 else 0
        fraction = heard / blocks if blocks else 0.0
        print("bar %d (%s): peak %.4f, %.0f %% of %d frames audible" % (b + 1, name, peak / 32768, 100 * fraction,
                                                                       length))
        if peak <= 0.05 * 32768 or fraction < 0.8:
            failures.append("bar %d (%s) is not heard" % (b + 1, name))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] in ("prepare", "check"):
        sys.exit(prepare(sys.argv[2]) or 0 if sys.argv[1] == "prepare" else check(sys.argv[2]))
    sys.exit(__doc__)
