#!/usr/bin/env python3
"""Paints the page's icons (app/web/icons/) in the game's own colours and shapes: the yellow
digger of the menu on the dusk sky of the site, with the game's dark ink. Pure Python (zlib), so
it runs anywhere; the PNGs are kept in the tree and this is only run again when they change.

Usage: make_icons.py OUT_DIR
"""
import math
import os
import struct
import sys
import zlib

SKY_TOP, SKY_BOTTOM = (0x2a, 0x36, 0x4a), (0x1c, 0x24, 0x30)
YELLOW, INK, GROUND = (0xff, 0xc8, 0x3d), (0x1c, 0x24, 0x30), (0x8a, 0x6a, 0x48)


def inside(x, y):
    """The colour at (x, y) in a unit square (y down), or None for the sky."""
    # Ground.
    if y > 0.80:
        return GROUND
    # Tracks: a rounded bar with wheels.
    if 0.18 < x < 0.72 and 0.68 < y < 0.80:
        for cx in (0.26, 0.37, 0.48, 0.59):
            if (x - cx) ** 2 + (y - 0.74) ** 2 < 0.035 ** 2:
                return YELLOW
        return INK
    # Body and cab.
    if 0.20 < x < 0.66 and 0.50 < y < 0.68:
        return YELLOW
    if 0.24 < x < 0.46 and 0.30 < y < 0.50:
        if 0.28 < x < 0.42 and 0.34 < y < 0.46:
            return (0x9c, 0xd3, 0xf0)  # the cab's window
        return YELLOW
    # Boom up and out, the stick down, the bucket.
    def segment(ax, ay, bx, by, r):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 < r * r
    if segment(0.60, 0.55, 0.74, 0.24, 0.045) or segment(0.74, 0.24, 0.86, 0.52, 0.035):
        return YELLOW
    if 0.78 < x < 0.93 and 0.52 < y < 0.64 and (x - 0.78) > (y - 0.52) * 0.4:
        return (0xc8, 0x96, 0x28)  # the bucket, a shade darker
    return None


def paint(size, maskable):
    # Maskable icons keep their picture inside the middle 80 %, which every mask shows.
    scale = 0.78 if maskable else 0.94
    rows = []
    n = 3  # samples per pixel side
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    u, v = (px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size
                    # The rounded square of the icon itself (full bleed when maskable).
                    r = 0.0 if maskable else 0.18
                    qx, qy = max(abs(u - 0.5) - (0.5 - r), 0), max(abs(v - 0.5) - (0.5 - r), 0)
                    if math.hypot(qx, qy) > r and not maskable:
                        continue
                    c = inside((u - 0.5) / scale + 0.5, (v - 0.5) / scale + 0.5)
                    if c is None:
                        k = v
                        c = tuple(round(SKY_TOP[i] * (1 - k) + SKY_BOTTOM[i] * k) for i in range(3))
                    for i in range(3):
                        acc[i] += c[i]
                    acc[3] += 255
            s = n * n
            row += bytes([acc[0] // s, acc[1] // s, acc[2] // s, acc[3] // s])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, size, maskable in (("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                 ("icon-maskable-512.png", 512, True)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(paint(size, maskable))
    return 0


if __name__ == "__main__":
    sys.exit(main())
