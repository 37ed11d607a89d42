#!/usr/bin/env python3
"""Draws the instrument's mouse cursor: 64 x 64 pixels (shown 32 logical pixels wide), a thin
white ring with a centre dot, outlined in black so it reads on light and dark scenes alike; the
hot spot is the centre. Only the standard library is used:
    python3 tools/cursor/make_cursor.py [output.png]"""

import math
import struct
import sys
import zlib

SIZE = 64
CENTRE = SIZE / 2


def coverage(d):
    """Anti-aliased inside share of a pixel at signed distance d (pixels, negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def shape_distance(x, y, widen):
    r = math.hypot(x - CENTRE, y - CENTRE)
    ring = abs(r - 13.0) - (1.5 + widen)
    dot = r - (2.5 + widen)
    return min(ring, dot)


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    white = coverage(shape_distance(px, py, 0.0))
    outline = coverage(shape_distance(px, py, 1.5))
    alpha = max(white, outline)
    level = 255 if alpha == 0 else int(round(255 * white / alpha))
    return bytes((level, level, level, int(round(alpha * 255))))


def png(width, height, rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/tarnwick-cursor.png"
    rows = [b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
