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

    def write_png(self, path, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        rows = b"".join(b"\0" + b"".join(bytes(self.rgb(x, y)) for x in range(x0, x1)) for y in range(y0, y1))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", x1 - x0, y1 - y0, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
