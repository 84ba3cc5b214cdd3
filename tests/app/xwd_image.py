"""Reads an X window dump (xwd -root) of a 24-bit TrueColor screen into
pixels, and writes PNG files, with the standard library only."""
import struct
import zlib


class XwdImage:
    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size = fields[0]
        self.width, self.height = fields[4], fields[5]
        byte_order, bits_per_pixel, self.stride = fields[7], fields[11], fields[12]
        ncolors = fields[19]
        if bits_per_pixel not in (24, 32):
            raise ValueError("expected 24 or 32 bits per pixel, got %d" % bits_per_pixel)
        self.step = bits_per_pixel // 8
        self.lsb = byte_order == 0
        self.pixels = data[header_size + 12 * ncolors:]

    def rgb(self, x, y):
        at = y * self.stride + self.step * x
        p = self.pixels[at:at + self.step]
        if self.lsb:
            return (p[2], p[1], p[0])
        return (p[-3], p[-2], p[-1])

    def write_png(self, path, box=None, scale=1, invert=False, mono=None):
        """Writes the box (x0, y0, x1, y1); scale repeats each pixel (text
        recognition reads small type better so); invert swaps light and dark;
        mono (0-255) makes pixels darker than it black and the rest white."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x1, y1 = min(x1, self.width), min(y1, self.height)
        rows = []
        for y in range(y0, y1):
            pixels = [self.rgb(x, y) for x in range(x0, x1)]
            if invert:
                pixels = [(255 - r, 255 - g, 255 - b) for r, g, b in pixels]
            if mono is not None:
                pixels = [(0, 0, 0) if 3 * r + 6 * g + b < 10 * mono else (255, 255, 255) for r, g, b in pixels]
            row = b"".join(bytes(p) * scale for p in pixels)
            rows.extend([b"\0" + row] * scale)
        rows = b"".join(rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        header = struct.pack(">IIBBBBB", (x1 - x0) * scale, (y1 - y0) * scale, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                    + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
