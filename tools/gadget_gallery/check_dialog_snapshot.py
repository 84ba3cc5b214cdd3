#!/usr/bin/env python3
"""Checks a gallery snapshot of a sound-design unit dialog on the common frame
(640 x 920): the light background, the dark top bar with white title ink at its
right, the orange OK and Cancel icons at the top left, the logo's dark badge
with its orange bars at the bottom left, and the kind's panel colour (given as
0xTTRRGGBB, TT transparency) blended over the background at a free spot inside
the panel.

    check_dialog_snapshot.py SNAPSHOT.png PANEL_COLOUR [knob:X,Y ...] [ink:X,Y,W,H ...] [light:X,Y,W,H ...]

knob:X,Y asks for a knob's light face at its centre; ink:X,Y,W,H for dark
text ink (a caption or value label) inside a rectangle, light:X,Y,W,H for
light text ink (on a dark panel).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_snapshot import read_png  # noqa: E402

ORANGE = (0xE0, 0x70, 0x20)
WHITE = (0xFF, 0xFF, 0xFF)
BADGE = (0x27, 0x30, 0x3A)


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def count(rows, bpp, box, colour, tolerance):
    x0, y0, w, h = box
    n = 0
    for y in range(y0, y0 + h):
        line = rows[y]
        for x in range(x0, x0 + w):
            if near(line[x * bpp:x * bpp + 3], colour, tolerance):
                n += 1
    return n


def pixel(rows, bpp, x, y):
    return tuple(rows[y][x * bpp:x * bpp + 3])


def main():
    path, colour_text = sys.argv[1], sys.argv[2]
    width, height, bpp, rows = read_png(path)
    problems = []
    if (width, height) != (640, 920):
        sys.exit("snapshot is %dx%d, not 640x920" % (width, height))
    colour = int(colour_text, 16)
    alpha = 1.0 - ((colour >> 24) & 0xFF) / 255.0
    panel_rgb = ((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)

    # The background below the panel, beside the logo: light.
    below = pixel(rows, bpp, 400, 880)
    if min(below) < 0xC8:
        problems.append("background at (400, 880) is %r, not light" % (below,))
    # The top bar is dark; the title is white ink at its right.
    bar = pixel(rows, bpp, 186, 48)
    if max(bar) > 0x60:
        problems.append("top bar at (186, 48) is %r, not dark" % (bar,))
    if count(rows, bpp, (190, 8, 430, 80), WHITE, 40) < 40:
        problems.append("no white title ink in the top bar's right part")
    # Both icons: orange strokes in their squares.
    for name, box in (("OK", (8, 8, 80, 80)), ("Cancel", (96, 8, 80, 80))):
        if count(rows, bpp, box, ORANGE, 40) < 60:
            problems.append("no orange %s icon in %r" % (name, box))
    # The logo: the dark badge and its orange bars.
    logo = (16, 848, 192, 64)
    if count(rows, bpp, logo, BADGE, 24) < 2000:
        problems.append("no logo badge in %r" % (logo,))
    if count(rows, bpp, logo, ORANGE, 50) < 100:
        problems.append("no orange bars in the logo")
    # The panel: its colour at alpha over the background (a light grey
    # gradient, 0xDF to 0xF8), at a free spot on the left edge.
    found = pixel(rows, bpp, 8, 120)
    expected_low = [alpha * c + (1 - alpha) * 0xDF for c in panel_rgb]
    expected_high = [alpha * c + (1 - alpha) * 0xF8 for c in panel_rgb]
    for f, lo, hi in zip(found, expected_low, expected_high):
        if not (lo - 8 <= f <= hi + 8):
            problems.append("panel pixel at (8, 120) is %r, not 0x%06X at %.2f over the background"
                            % (found, colour & 0xFFFFFF, alpha))
            break
    for extra in sys.argv[3:]:
        kind, _, numbers = extra.partition(":")
        values = [int(v) for v in numbers.split(",")]
        if kind == "knob":
            face = pixel(rows, bpp, values[0], values[1])
            if min(face) < 0xB8:
                problems.append("no knob face at (%d, %d): %r" % (values[0], values[1], face))
        elif kind == "ink":
            if count(rows, bpp, tuple(values), (0x20, 0x20, 0x20), 40) < 20:
                problems.append("no text ink in %r" % (tuple(values),))
        elif kind == "light":
            if count(rows, bpp, tuple(values), (0xF0, 0xF0, 0xF0), 40) < 20:
                problems.append("no light text ink in %r" % (tuple(values),))
    if problems:
        sys.exit("\n".join(problems))
    print("dialog snapshot ok: panel pixel %r" % (found,))


if __name__ == "__main__":
    main()
