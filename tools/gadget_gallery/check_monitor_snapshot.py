#!/usr/bin/env python3
"""Checks a gallery snapshot of the MIDI monitor fed from the fixture file
(notes on channel 1, program 5 on channel 3, a note on channel 10, and the
file's end-of-track meta event): event text on the rows of channels 1 and 10,
none on the row of channel 16 (a meta event is no MIDI traffic).

    check_monitor_snapshot.py SNAPSHOT.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_snapshot import read_png  # noqa: E402

# The events column of a row: x from 258, rows 43 px apart from channel 1 at y 148.
def events_box(channel):
    return (258, 148 + 43 * (channel - 1), 370, 24)


def ink(rows, bpp, box):
    x0, y0, w, h = box
    n = 0
    for y in range(y0, y0 + h):
        line = rows[y]
        for x in range(x0, x0 + w):
            r, g, b = line[x * bpp:x * bpp + 3]
            if r < 90 and g < 90 and b < 110:
                n += 1
    return n


def main():
    width, height, bpp, rows = read_png(sys.argv[1])
    if (width, height) != (640, 920):
        print("snapshot is %dx%d, not 640x920" % (width, height))
        return 1
    bad = 0
    for channel, wanted in ((1, True), (10, True), (16, False), (2, False)):
        n = ink(rows, bpp, events_box(channel))
        if (n > 20) != wanted:
            print("channel %d's events: %d ink pixels, %s expected" % (channel, n, "text" if wanted else "none"))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
