#!/usr/bin/env python3
"""Draws the entity icon atlas: 1024 x 1024 pixels, 4 x 4 cells of 256 x 256, white with the
pictograms in the alpha channel. Only the standard library is used, so the atlas can be made
again anywhere:  python3 tools/icon-atlas/make_icon_atlas.py [output.png]

Each pictogram is a union of shapes given by signed distances in cell units (the cell spans
-1..1 in both directions, y pointing down); the edge is anti-aliased over one pixel. The icon
is drawn over a disc of the same size, so everything stays inside a radius of about 0.65.

Cell 3 holds no icon but an opaque square (WHITE_SQUARE) in its middle: the renderer draws plain
colour fills through its centre, so that they share the icons' draw calls. Its margin of 64
pixels keeps it out of every other cell's mip levels down to cells of 4 pixels."""

import math
import struct
import sys
import zlib

CELL = 256
GRID = 4
SIZE = CELL * GRID
PX = 2.0 / CELL  # one pixel in cell units
# Left, top and side in atlas pixels (app/editor/icon_atlas.cpp declares the same square).
WHITE_SQUARE = (3 * CELL + 64, 64, 128)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def arc(cx, cy, r, w, start, stop):
    """A ring limited to the angles start..stop (radians, clockwise on screen), round ends."""
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (start, stop)]

    def d(x, y):
        a = math.atan2(y - cy, x - cx)
        t = (a - start) % (2 * math.pi)
        if t <= (stop - start) % (2 * math.pi):
            return abs(math.hypot(x - cx, y - cy) - r) - w / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - w / 2

    return d


def segment(ax, ay, bx, by, w):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def d(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - w / 2

    return d


def polyline(points, w):
    parts = [segment(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def polygon(points):
    """Filled polygon: distance to the outline, negative inside (even-odd rule)."""
    n = len(points)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / dy:
                inside = not inside
        return -best if inside else best

    return d


def box(cx, cy, hw, hh):
    return polygon([(cx - hw, cy - hh), (cx + hw, cy - hh), (cx + hw, cy + hh), (cx - hw, cy + hh)])


def frame(cx, cy, hw, hh, w):
    outer = box(cx, cy, hw, hh)
    return lambda x, y: abs(outer(x, y)) - w / 2


def curve(f, x0, x1, w, steps=48):
    pts = [(x0 + (x1 - x0) * i / steps, f(x0 + (x1 - x0) * i / steps)) for i in range(steps + 1)]
    return polyline(pts, w)


STROKE = 0.11

ICONS = {
    # listener: an ear taking in sound, a dot with two arcs opening towards it
    0: [circle(-0.22, 0.0, 0.14), arc(-0.22, 0.0, 0.34, STROKE, -0.9, 0.9), arc(-0.22, 0.0, 0.56, STROKE, -0.8, 0.8)],
    # stereo listener: two dots with their arcs, left and right
    1: [circle(-0.16, 0.0, 0.1), circle(0.16, 0.0, 0.1),
        arc(-0.16, 0.0, 0.36, STROKE, math.pi - 0.8, math.pi + 0.8), arc(0.16, 0.0, 0.36, STROKE, -0.8, 0.8)],
    # oscillator: one period of a sine
    4: [curve(lambda x: -0.32 * math.sin(math.pi * x / 0.55), -0.55, 0.55, STROKE)],
    # sampler: the bars of a recorded waveform
    5: [segment(-0.5 + 0.2 * i, -h, -0.5 + 0.2 * i, h, 0.1) for i, h in enumerate([0.12, 0.3, 0.48, 0.22, 0.38, 0.1])],
    # room: a room with a sound source inside
    6: [frame(0.0, 0.0, 0.42, 0.42, STROKE), circle(0.0, 0.0, 0.13)],
    # speech: a speech bubble
    7: [lambda x, y: abs(math.hypot(x / 0.55, (y + 0.08) / 0.4) - 1.0) * 0.4 - STROKE / 2,
        polygon([(-0.28, 0.2), (-0.02, 0.28), (-0.4, 0.5)])],
    # pitch: a note, head and stem with its flag
    8: [lambda x, y: math.hypot((x + 0.12) / 1.35, y - 0.3) - 0.15, segment(0.06, 0.28, 0.06, -0.45, 0.09),
        polyline([(0.06, -0.45), (0.3, -0.28), (0.3, -0.12)], 0.09)],
    # radius: a circle with its radius drawn from the centre
    9: [ring(0.0, 0.0, 0.5, 0.08), circle(0.0, 0.0, 0.1), segment(0.0, 0.0, 0.35, -0.35, STROKE)],
    # cutoff: the curve of a low-pass filter
    10: [polyline([(-0.55, -0.2), (0.0, -0.2), (0.15, -0.12), (0.5, 0.38)], STROKE),
         segment(0.0, -0.45, 0.0, 0.45, 0.05)],
    # volume: a loudspeaker with its sound
    11: [polygon([(-0.5, -0.14), (-0.3, -0.14), (-0.05, -0.38), (-0.05, 0.38), (-0.3, 0.14), (-0.5, 0.14)]),
         arc(-0.05, 0.0, 0.25, STROKE, -0.9, 0.9), arc(-0.05, 0.0, 0.48, STROKE, -0.85, 0.85)],
    # trigger: a lightning bolt
    12: [polygon([(0.12, -0.58), (-0.32, 0.08), (-0.04, 0.08), (-0.14, 0.58), (0.32, -0.1), (0.04, -0.1)])],
    # circle transporter: a turning arrow
    13: [arc(0.0, 0.0, 0.4, STROKE, -math.pi / 2 + 0.5, -math.pi / 2 + 2 * math.pi - 0.3),
         polygon([(-0.02, -0.58), (-0.02, -0.22), (-0.32, -0.4)])],
    # handle: a point to grab
    14: [polygon([(0.0, -0.4), (0.4, 0.0), (0.0, 0.4), (-0.4, 0.0)]), ],
    # q: a resonant peak
    15: [curve(lambda x: 0.3 - 0.7 * math.exp(-(x / 0.14) ** 2), -0.55, 0.55, STROKE, 64)],
}


def draw_cell(shapes):
    rows = []
    for py in range(CELL):
        y = (py + 0.5) * PX - 1.0
        row = bytearray()
        for px in range(CELL):
            x = (px + 0.5) * PX - 1.0
            d = min(s(x, y) for s in shapes) if shapes else 1.0
            a = max(0.0, min(1.0, 0.5 - d / PX))
            row.append(int(round(a * 255)))
        rows.append(row)
    return rows


def png(width, height, alpha_rows):
    raw = bytearray()
    for row in alpha_rows:
        raw.append(0)
        for a in row:
            raw += bytes((255, 255, 255, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/tarnwick-entity-icons.png"
    alpha = [bytearray(SIZE) for _ in range(SIZE)]
    for cell in range(GRID * GRID):
        rows = draw_cell(ICONS.get(cell, []))
        x0, y0 = CELL * (cell % GRID), CELL * (cell // GRID)
        for r, row in enumerate(rows):
            alpha[y0 + r][x0:x0 + CELL] = row
    left, top, side = WHITE_SQUARE
    for y in range(top, top + side):
        alpha[y][left:left + side] = b"\xff" * side
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, alpha))


if __name__ == "__main__":
    main()
