#!/usr/bin/env python3
"""Writes a dense 16-channel General MIDI file for the synthesizer speed run:
every channel (drums on 10) plays three-note chords that overlap, about 48
notes sounding at once, for the given number of seconds.
   make_dense_midi.py OUT.mid [seconds]"""
import struct
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def main():
    path = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    division = 480  # ticks per quarter; tempo 120: 960 ticks a second
    events = []  # (tick, bytes)
    programs = [0, 4, 19, 24, 32, 40, 48, 52, 0, 0, 56, 61, 65, 73, 80, 88]
    for ch in range(16):
        if ch != 9:
            events.append((0, bytes([0xC0 | ch, programs[ch]])))
        events.append((0, bytes([0xB0 | ch, 7, 90])))
        events.append((0, bytes([0xB0 | ch, 10, (ch * 8) % 128])))
    step = 480  # a chord every half second per channel, each 1.5 s long
    total = int(seconds * 960)
    for ch in range(16):
        t = (ch * 37) % step
        i = 0
        while t < total:
            if ch == 9:
                keys = [36 + (i % 3) * 2, 42, 49 if i % 4 == 0 else 46]
                length = 240
            else:
                root = 48 + (ch % 5) * 3 + (i * 5) % 12
                keys = [root, root + 4, root + 7]
                length = 3 * step
            for k in keys:
                events.append((t, bytes([0x90 | ch, k, 80 + (i * 7) % 40])))
                events.append((t + length, bytes([0x80 | ch, k, 0])))
            t += step if ch != 9 else 240
            i += 1
    events.sort(key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80))
    track = bytearray()
    track += b"\x00\xFF\x51\x03" + struct.pack(">I", 500000)[1:]
    last = 0
    for tick, data in events:
        track += vlq(tick - last) + data
        last = tick
    track += b"\x00\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


if __name__ == "__main__":
    main()
