#!/usr/bin/env python3
"""Draws the program's icon, an indicator lamp: a glowing dome on a dark base.

Writes Pelmo.ico with four images (16, 24, 32 and 48 pixels, 32 bits per pixel with alpha, each
with its 1-bit mask). The build uses the committed file; run this again only to change the picture:
    python3 resources/draw_icon.py resources/Pelmo.ico
"""
import math
import struct
import sys

SIZES = (16, 24, 32, 48)
SUPERSAMPLE = 4


def lamp_pixel(x, y):
    """Colour (r, g, b, a) at a point of the unit square, y downwards."""
    # The base: a dark rounded slab across the lower part.
    if 0.70 <= y <= 0.94 and 0.08 <= x <= 0.92:
        shade = 0.30 + 0.25 * (0.94 - y) / 0.24
        return (int(60 * shade + 20), int(60 * shade + 20), int(70 * shade + 25), 255)
    # The dome: a circle whose lower part stands on the base.
    cx, cy, r = 0.5, 0.50, 0.40
    d = math.hypot(x - cx, y - cy)
    if d <= r and y <= 0.74:
        if d > r - 0.06:  # the rim
            return (150, 70, 0, 255)
        # Warm glow, brighter towards an off-centre highlight.
        hx, hy = cx - 0.13, cy - 0.15
        glow = max(0.0, 1.0 - math.hypot(x - hx, y - hy) / (1.3 * r))
        red = 255
        green = int(150 + 100 * glow)
        blue = int(20 + 200 * glow ** 3)
        return (red, green, blue, 255)
    return (0, 0, 0, 0)


def render(size):
    """Rows of (r, g, b, a), top row first, averaged over a supersampling grid."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    c = lamp_pixel((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3]:
                row.append(tuple(int(v / acc[3]) for v in acc[:3]) + (int(alpha),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(size):
    """One icon image: BITMAPINFOHEADER, the 32-bit pixels bottom-up, then the AND mask."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(
        bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row
    )
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def main(path):
    images = [icon_image(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Pelmo.ico")
