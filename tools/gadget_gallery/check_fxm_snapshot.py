#!/usr/bin/env python3
"""Checks the gallery snapshot of the network editor (640 x 920) on the
gallery's network: an LFO (selected, control rate, below), a filter it
modulates and a junction (audio rate, above), in the view at (10, 152) of
620 x 300 with the fixture skin's 76 x 56 effect cells.

    check_fxm_snapshot.py SNAPSHOT.png

It asks for the red outline two pixels outside the selected LFO box, the
blue controller curve, the white view, the network type text, the unit
names on their buttons and the captions of the editing and file buttons.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_snapshot import read_png  # noqa: E402

VIEW = (10, 152)
LFO_BOX = (72, 197, 76, 56)  # view coordinates: step 200, control row


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def count(rows, bpp, box, test):
    x0, y0, w, h = box
    n = 0
    for y in range(y0, y0 + h):
        line = rows[y]
        for x in range(x0, x0 + w):
            if test(tuple(line[x * bpp:x * bpp + 3])):
                n += 1
    return n


def main():
    width, height, bpp, rows = read_png(sys.argv[1])
    if (width, height) != (640, 920):
        sys.exit("snapshot is %dx%d, not 640x920" % (width, height))
    problems = []
    red = lambda p: p[0] >= 0xC0 and p[1] <= 0x50 and p[2] <= 0x50  # noqa: E731
    blue = lambda p: p[2] >= 0xA0 and p[0] <= 0x70 and p[1] <= 0x70  # noqa: E731
    ink = lambda p: max(p) <= 0x70  # noqa: E731
    white = lambda p: min(p) >= 0xF8  # noqa: E731

    x, y, w, h = LFO_BOX
    left, top = VIEW[0] + x - 2, VIEW[1] + y - 2
    # Each side of the outline, one pixel wide, two pixels outside the box.
    sides = {
        "left": (left, top + 4, 1, h - 4),
        "right": (left + w + 3, top + 4, 1, h - 4),
        "top": (left + 4, top, w - 4, 1),
        "bottom": (left + 4, top + h + 3, w - 4, 1),
    }
    for name, box in sides.items():
        found = count(rows, bpp, box, red)
        if found < (box[2] * box[3]) * 3 // 4:
            problems.append("red outline %s side at %r: %d red pixels" % (name, box, found))
    # Inside the outline the LFO's button, not red.
    if count(rows, bpp, (left + 4, top + 4, w - 4, h - 4), red) > 20:
        problems.append("red inside the selected box")
    # The controller curve runs from the LFO up to the filter, in blue.
    curve = (VIEW[0] + 150, VIEW[1] + 90, 150, 130)
    if count(rows, bpp, curve, blue) < 60:
        problems.append("no blue controller curve in %r" % (curve,))
    if count(rows, bpp, (VIEW[0] + 200, VIEW[1] + 150, 100, 100), white) < 8000:
        problems.append("the view is not white below the chain")
    checks = {
        "network type text": (20, 102, 330, 44),
        "LFO name": (VIEW[0] + x, VIEW[1] + y, 40, 22),
        "Filter name": (VIEW[0] + 272, VIEW[1] + 47, 50, 22),
        "Junction name": (VIEW[0] + 472, VIEW[1] + 47, 70, 22),
        "Edit": (446, 496, 180, 34),
        "Add Before": (16, 550, 200, 34),
        "Add After": (222, 550, 200, 34),
        "Delete": (428, 550, 198, 34),
        "Open": (16, 800, 146, 36),
        "Save": (170, 800, 146, 36),
        "Import": (324, 800, 146, 36),
        "Export": (478, 800, 146, 36),
        "controllers frame caption": (16, 594, 360, 20),
    }
    for name, box in checks.items():
        if count(rows, bpp, box, ink) < 25:
            problems.append("no %s ink in %r" % (name, box))
    if problems:
        sys.exit("\n".join(problems))
    print("network editor snapshot ok")


if __name__ == "__main__":
    main()
