#!/usr/bin/env python3
"""Turns an X window dump (xwd, 24/32 bits per pixel, ZPixmap) into a PNG, with Python alone.
With --painted, exits 2 when the picture is nearly all black (nothing drawn yet)."""
import struct
import sys
import zlib


def main(source, target):
    data = open(source, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format, _depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    ncolors = header[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit(f"xwd_to_png: unsupported dump (format {pixmap_format}, {bits_per_pixel} bits)")
    pixels = data[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    rows = bytearray()
    lit = 0
    for y in range(height):
        line = pixels[y * bytes_per_line:(y * bytes_per_line) + width * step]
        rows.append(0)
        for x in range(0, len(line), step):
            px = line[x:x + step]
            b, g, r = (px[0], px[1], px[2]) if byte_order == 0 else (px[-1], px[-2], px[-3])
            rows += bytes((r, g, b))
            lit += (r | g | b) != 0

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)
    # Xvfb's root is black: a picture with almost nothing else has no window painted in it yet.
    return lit * 100 >= width * height


if __name__ == "__main__" and len(sys.argv) == 4 and sys.argv[3] == "--painted":
    sys.exit(0 if main(sys.argv[1], sys.argv[2]) else 2)


if __name__ == "__main__" and len(sys.argv) == 3:
    main(sys.argv[1], sys.argv[2])
