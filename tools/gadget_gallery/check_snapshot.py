#!/usr/bin/env python3
"""Checks a gadget gallery snapshot: a 640 x 920 PNG that is not the host
component's placeholder (light blue 0xD4EDF7 with a centred "!")."""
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
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def main():
    width, height, bpp, rows = read_png(sys.argv[1])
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
    print("snapshot ok: %d colours, %d placeholder pixels" % (len(colours), placeholder))


if __name__ == "__main__":
    main()
