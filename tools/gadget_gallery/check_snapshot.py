#!/usr/bin/env python3
"""Checks a gadget gallery snapshot: a 640 x 920 PNG that is not the host
component's placeholder (light blue 0xD4EDF7 with a centred "!") and that
shows what only a working skin gives: the focus outline in the skin's focus
colour, a nine-slice button face and a check box's check image.

usage: check_snapshot.py SNAPSHOT.png SKIN_XML GENERIC_FOLDER
SKIN_XML is the built-in 640x920 skin description, GENERIC_FOLDER the folder
of the generic skin images."""
import os
import re
import struct
import sys
import zlib

PLACEHOLDER = (0xD4, 0xED, 0xF7)


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unexpected PNG form %r" % (header,))
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        # One loop per filter kind: a loaded machine runs these checks too,
        # and the per-byte work is most of their time.
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((x + y) & 255 for x, y in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + ((line[i - bpp] if i >= bpp else 0) + prev[i]) // 2) & 255
        elif kind == 4:
            for i in range(bpp):
                line[i] = (line[i] + prev[i]) & 255  # a and c are 0: b is nearest
            for i in range(bpp, stride):
                a, b, c = line[i - bpp], prev[i], prev[i - bpp]
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else (b if pb <= pc else c))) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


# Where main.cpp and GalleryControls.cpp put the gadgets (rows 80 + 70 i).
FOCUSED_BUTTON = (180, 370, 90, 40)   # "Plain", the first button: it has the focus
NINE_SLICE_FACE = (456, 376, 20, 28)  # left part of "Apply" (slice set 2), clear of its text
CHECKED_BOX = (176, 512, 32, 36)      # "Loop", checked
UNCHECKED_BOX = (316, 512, 32, 36)    # "Shuffle", unchecked


def pixel(rows, bpp, x, y):
    return tuple(rows[y][x * bpp:x * bpp + 3])


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def image_colours(path):
    width, height, bpp, rows = read_png(path)
    out = set()
    for line in rows:
        for x in range(width):
            px = tuple(line[x * bpp:x * bpp + bpp])
            if bpp == 3 or px[3] == 255:
                out.add(px[:3])
    return out


def focus_colour(skin_xml):
    text = open(skin_xml, encoding="utf-8").read()
    found = re.search(r'<gadgets[^>]*\sfocusc="0x([0-9a-fA-F]+)"', text)
    if not found:
        sys.exit("%s has no focus colour" % skin_xml)
    value = int(found.group(1), 16)
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def count_in(rows, bpp, box, test):
    x0, y0, w, h = box
    return sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if test(pixel(rows, bpp, x, y)))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: check_snapshot.py SNAPSHOT.png SKIN_XML GENERIC_FOLDER")
    width, height, bpp, rows = read_png(sys.argv[1])
    skin_xml, generic = sys.argv[2], sys.argv[3]
    if (width, height) != (640, 920):
        sys.exit("snapshot is %dx%d, not 640x920" % (width, height))
    total = placeholder = 0
    colours = set()
    for line in rows:
        for x in range(0, len(line), bpp):
            px = tuple(line[x:x + 3])
            colours.add(px)
            total += 1
            placeholder += px == PLACEHOLDER
    if placeholder * 2 > total:
        sys.exit("snapshot shows the placeholder (%d of %d pixels)" % (placeholder, total))
    if len(colours) < 8:
        sys.exit("snapshot is nearly blank (%d colours)" % len(colours))

    failures = []
    # The focused button's one-pixel outline in the skin's focus colour
    # (without the skin description it would be the default red).
    focus = focus_colour(skin_xml)
    x0, y0, w, h = FOCUSED_BUTTON
    outline = [(x, y0) for x in range(x0, x0 + w)] + [(x, y0 + h - 1) for x in range(x0, x0 + w)]
    outline += [(x0, y) for y in range(y0, y0 + h)] + [(x0 + w - 1, y) for y in range(y0, y0 + h)]
    on = sum(1 for x, y in outline if near(pixel(rows, bpp, x, y), focus, 8))
    if on * 100 < len(outline) * 95:
        failures.append("focus outline: %d of %d pixels in the focus colour %r" % (on, len(outline), focus))

    # The nine-slice face: the stretched middle slice's colours.
    middle = image_colours(os.path.join(generic, "button_slices", "button2_middle.png"))
    face = count_in(rows, bpp, NINE_SLICE_FACE, lambda px: any(near(px, m, 6) for m in middle))
    if face * 100 < NINE_SLICE_FACE[2] * NINE_SLICE_FACE[3] * 90:
        failures.append("nine-slice face: %d pixels in the middle slice's colours" % face)

    # The check image's mark: the colours only the checked image has.
    plain = image_colours(os.path.join(generic, "images", "cb_unchecked.png"))
    mark = [c for c in image_colours(os.path.join(generic, "images", "cb_checked.png"))
            if not any(near(c, p, 24) for p in plain) and not near(c, (255, 255, 255), 24)]
    checked = count_in(rows, bpp, CHECKED_BOX, lambda px: any(near(px, m, 6) for m in mark))
    unchecked = count_in(rows, bpp, UNCHECKED_BOX, lambda px: any(near(px, m, 6) for m in mark))
    if checked < 20 or unchecked != 0:
        failures.append("check image: %d mark pixels in the checked box, %d in the unchecked one"
                        % (checked, unchecked))
    if failures:
        sys.exit("snapshot lacks the skin:\n  " + "\n  ".join(failures))
    print("snapshot ok: %d colours, focus outline %d/%d, nine-slice face %d, check mark %d"
          % (len(colours), on, len(outline), face, checked))


if __name__ == "__main__":
    main()
