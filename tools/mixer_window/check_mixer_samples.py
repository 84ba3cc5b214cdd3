#!/usr/bin/env python3
"""Checks the mixdown of the fixture DrumAndWave.brevlin made in the mixer
window: four bars at 120 beats per minute, the built-in drum sample (an Ogg
Vorbis snare of GenDrumWtable) sounding in bars 1 and 3 for a drum hit's
length, and the built-in single-cycle saw of VAVadiv in bars 2 and 4 for one
cycle (512 frames at 44100 Hz, about 12 ms).

usage: check_mixer_samples.py HOME"""
import glob
import os
import struct
import sys
import wave


def main():
    files = glob.glob(os.path.join(sys.argv[1], "Documents", "quenvar", "brevlin", "recordings", "*.wav"))
    if len(files) != 1:
        print("FAIL: %d mixdowns, not one" % len(files))
        return 1
    with wave.open(files[0]) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        samples = struct.unpack("<%dh" % (frames * channels), w.readframes(frames))
    failures = []
    if abs(frames - 8 * rate) > 2:
        failures.append("%d frames, not four bars of 2 s at %d Hz" % (frames, rate))
    left = samples[0::channels]
    bar = frames // 4
    for b, (shortest, longest, what) in enumerate([(0.05, 1.5, "drum"), (0.005, 0.03, "wave")] * 2):
        part = left[b * bar:(b + 1) * bar]
        peak = max(abs(v) for v in part)
        loud = [i for i, v in enumerate(part) if abs(v) > peak / 100] if peak > 1000 else []
        length = (loud[-1] - loud[0] + 1) / rate if loud else 0.0
        if not shortest <= length <= longest:
            failures.append("bar %d (%s): sound for %.3f s (peak %d)" % (b + 1, what, length, peak))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
