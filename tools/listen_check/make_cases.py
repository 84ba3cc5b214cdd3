#!/usr/bin/env python3
"""Writes the hand-made General MIDI files the listening check renders: each
exercises one thing a listener would notice going wrong.

    make_cases.py FOLDER        writes FOLDER/<case>.mid for every case below

steal       8-note string and piano chords replacing each other (render at polyphony 8)
steal1      8-note organ chords on one channel replacing each other (polyphony 8)
sustain     piano notes released under the sustain pedal, then the pedal lifted
bend        a held organ note swept by pitch bend down and up over +-2 semitones
program     program changes while a note sounds, then new notes
alloff      chords stopped by all-notes-off (123) and all-sound-off (120)
drums       the General MIDI kit, key 35 to 81, one hit every 150 ms
short       very short notes (0, 1 and 10 ms, 30 ms) on piano and flute
extremes    keys 0 and 127 (and 1, 126) at velocities 1 and 127, piano and kit
tempo       a steady note every beat while the tempo changes every beat (40..400)
pitch       single notes for pitch against a reference: piano, organ, strings, flute
ends        flute and organ notes of 200 ms with gaps: note ends
controls    a held organ chord under volume (7), expression (11) and pan (10) jumps and sweeps
"""
import os
import struct
import sys

DIVISION = 480  # ticks a quarter


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


class Song:
    """Events in ticks at tempo 120 (960 ticks a second) unless tempo events are added."""

    def __init__(self):
        self.events = []  # (tick, order, bytes)
        self.order = 0

    def add(self, tick, data):
        self.events.append((int(tick), self.order, bytes(data)))
        self.order += 1

    def sec(self, seconds):
        return int(round(seconds * 960))

    def note(self, ch, key, vel, start_s, length_s):
        self.add(self.sec(start_s), [0x90 | ch, key, vel])
        self.add(self.sec(start_s + length_s), [0x80 | ch, key, 0])

    def cc(self, ch, number, value, at_s):
        self.add(self.sec(at_s), [0xB0 | ch, number, value])

    def program(self, ch, program, at_s):
        self.add(self.sec(at_s), [0xC0 | ch, program])

    def bend(self, ch, value, at_s):
        v = value + 8192
        self.add(self.sec(at_s), [0xE0 | ch, v & 0x7F, (v >> 7) & 0x7F])

    def write(self, path, tempo_events=()):
        events = sorted(self.events + [(t, -1, b"\xFF\x51\x03" + struct.pack(">I", us)[1:])
                                       for t, us in tempo_events], key=lambda e: (e[0], e[1]))
        track = bytearray(b"\x00\xFF\x51\x03" + struct.pack(">I", 500000)[1:])
        last = 0
        for tick, _, data in events:
            track += vlq(tick - last) + data
            last = tick
        track += b"\x00\xFF\x2F\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION))
            f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def steal(s):
    s.program(0, 48, 0)
    s.program(1, 0, 0)
    roots = [48, 50, 53, 55, 57, 52, 47, 45]
    t = 0.2
    for i in range(16):
        r = roots[i % len(roots)]
        keys = [r, r + 4, r + 7, r + 12, r + 16, r + 19, r + 24, r + 28]
        for k in keys:
            # Each chord holds past the next one: eight new notes meet eight sounding ones.
            s.note(0 if i % 2 == 0 else 1, k, 90, t, 0.9)
        t += 0.5


def steal1(s):
    s.program(0, 19, 0)
    t = 0.2
    for i in range(12):
        r = 48 + (i * 5) % 12
        for k in (r, r + 4, r + 7, r + 12, r + 16, r + 19, r + 24, r + 28):
            s.note(0, k, 90, t, 0.9)
        t += 0.5


def sustain(s):
    s.program(0, 0, 0)
    s.cc(0, 64, 127, 0.1)
    for i, k in enumerate([60, 64, 67, 72]):
        s.note(0, k, 90, 0.2 + 0.3 * i, 0.1)  # released at once, held by the pedal
    s.cc(0, 64, 0, 2.5)
    s.note(0, 48, 90, 3.5, 0.3)  # pedal up: this one ends with its note off


def bend(s):
    s.program(0, 19, 0)  # church organ: a held, steady tone
    s.note(0, 69, 100, 0.2, 5.0)
    steps = 200
    for i in range(steps + 1):  # down to -2 semitones over 2 s, then up to +2 over 2 s
        s.bend(0, int(-8192 * i / steps), 0.6 + 1.0 * i / steps)
    for i in range(steps + 1):
        s.bend(0, int(-8192 + 16383 * i / steps), 1.6 + 2.0 * i / steps)
    s.bend(0, 0, 5.3)


def program(s):
    s.program(0, 0, 0)
    s.note(0, 60, 100, 0.2, 2.0)
    s.program(0, 40, 0.7)  # the sounding piano note keeps its sound
    s.note(0, 64, 100, 1.0, 1.0)
    s.program(0, 73, 1.5)
    s.note(0, 67, 100, 1.8, 1.0)
    s.program(0, 0, 2.0)  # while the flute still sounds
    s.note(0, 72, 100, 3.0, 0.8)


def alloff(s):
    s.program(0, 48, 0)
    for k in (60, 64, 67):
        s.add(s.sec(0.2), [0x90, k, 100])
    s.cc(0, 123, 0, 1.2)  # all notes off: the strings release
    s.program(1, 19, 0)
    for k in (48, 55):
        s.add(s.sec(2.5), [0x91, k, 100])
    s.cc(1, 120, 0, 3.5)  # all sound off: silent at once
    s.add(s.sec(5.0), [0x90, 72, 100])
    s.cc(0, 64, 127, 5.1)
    s.cc(0, 123, 0, 5.5)  # under the pedal: held until the pedal lifts
    s.cc(0, 64, 0, 6.5)


def drums(s):
    t = 0.2
    for k in range(35, 82):
        s.note(9, k, 100, t, 0.1)
        t += 0.15


def short(s):
    s.program(0, 0, 0)
    s.program(1, 73, 0)
    t = 0.2
    for length in (0.0, 0.001, 0.010, 0.030):
        for ch in (0, 1):
            for k in (60, 72):
                s.note(ch, k, 100, t, length)
                t += 0.25


def extremes(s):
    s.program(0, 0, 0)
    t = 0.2
    for k in (0, 1, 126, 127, 60):
        for v in (1, 127):
            s.note(0, k, v, t, 0.4)
            t += 0.6
    for k in (0, 127):
        s.note(9, k, 127, t, 0.2)
        t += 0.6


def tempo(s):
    """A beat every quarter (480 ticks); tempo changes on each beat."""
    tempos = [40, 400, 120, 300, 60, 240, 90, 400, 50, 200, 130, 360, 75, 180, 110, 400]
    s.program(0, 115, 0)  # woodblock: sharp onsets
    tempo_events = []
    for i, bpm in enumerate(tempos * 2):
        tick = DIVISION * (i + 1)
        tempo_events.append((tick, int(60e6 / bpm)))
        s.add(tick, [0x90, 76, 110])
        s.add(tick + 60, [0x80, 76, 0])
    return tempo_events


def pitch(s):
    t = 0.2
    for prog, keys in ((0, (45, 60, 69, 84)), (19, (48, 69)), (48, (57, 69)), (73, (72, 81))):
        s.program(0, prog, t - 0.1)
        for k in keys:
            s.note(0, k, 100, t, 1.5)
            t += 2.0


def ends(s):
    s.program(0, 73, 0)
    s.program(1, 19, 0)
    t = 0.2
    for i in range(12):
        s.note(i % 2, 60 + (i * 5) % 24, 100, t, 0.2)
        t += 0.45


def controls(s):
    s.program(0, 19, 0)
    for k in (48, 55, 60, 64):
        s.note(0, k, 110, 0.2, 7.0)
    for at, number, value in ((1.0, 7, 30), (1.5, 7, 127), (2.0, 11, 30), (2.5, 11, 127),
                              (3.0, 10, 0), (3.5, 10, 127), (4.0, 10, 64)):
        s.cc(0, number, value, at)
    for i in range(101):  # volume sweep down and up over 2 s
        s.cc(0, 7, abs(127 - int(254 * i / 100)), 4.5 + 0.02 * i)


CASES = {"steal": steal, "steal1": steal1, "sustain": sustain, "bend": bend, "program": program, "alloff": alloff,
         "drums": drums, "short": short, "extremes": extremes, "tempo": tempo, "pitch": pitch,
         "ends": ends, "controls": controls}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, build in CASES.items():
        s = Song()
        tempo_events = build(s) or ()
        s.write(os.path.join(folder, name + ".mid"), tempo_events)


if __name__ == "__main__":
    main()
