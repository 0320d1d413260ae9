#!/usr/bin/env python3
"""Draws the about box's two pictures as 8-bit .bmp files with their own palettes: a cool
picture of woven waves (shown by default) and a warm one of rings (the other of the pair).

Run from anywhere: python3 res/make_about_pictures.py. Writes res/about/picture1.bmp and
picture2.bmp; the resource script includes them as bitmaps 24 and 25. Only the standard
library is used.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "about")
WIDTH, HEIGHT = 320, 100


def write_bmp8(path, width, height, palette, pixel):
    """pixel(x, y) gives a palette index; y counts from the top."""
    stride = (width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):   # bottom-up
        row = bytes(pixel(x, y) for x in range(width))
        rows.append(row + b"\0" * (stride - width))
    data = b"".join(rows)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835,
                       len(palette), len(palette))
    with open(path, "wb") as f:
        f.write(header + info + colours + data)


def ramp(stops, count=256):
    """A palette running through the colour stops."""
    out = []
    for i in range(count):
        t = i / (count - 1) * (len(stops) - 1)
        k = min(int(t), len(stops) - 2)
        f = t - k
        a, b = stops[k], stops[k + 1]
        out.append(tuple(int(a[c] + (b[c] - a[c]) * f) for c in range(3)))
    return out


def waves(x, y):
    # Two families of sine threads crossing over a dark-to-light ground.
    u, v = x / WIDTH, y / HEIGHT
    level = 0.25 + 0.35 * (1 - v)
    for k in range(5):
        centre = 0.5 + 0.32 * math.sin(2 * math.pi * (u * (1.5 + 0.3 * k)) + k)
        d = abs(v - centre)
        if d < 0.035:
            level = max(level, 1.0 - d * 8)
        centre = 0.5 + 0.32 * math.cos(2 * math.pi * (u * (1.2 + 0.25 * k)) + 2 * k)
        d = abs(v - centre)
        if d < 0.025:
            level = max(level, 0.85 - d * 8)
    return max(0, min(255, int(level * 255)))


def rings(x, y):
    # Rings spreading from two centres, their crests bright.
    a = math.hypot(x - WIDTH * 0.3, (y - HEIGHT * 0.55) * 1.6)
    b = math.hypot(x - WIDTH * 0.72, (y - HEIGHT * 0.4) * 1.6)
    level = 0.5 + 0.25 * math.sin(a / 6.0) + 0.25 * math.sin(b / 7.5)
    return max(0, min(255, int(level * 255)))


def main():
    os.makedirs(OUT, exist_ok=True)
    cool = ramp([(8, 16, 48), (24, 72, 140), (90, 170, 220), (235, 250, 255)])
    warm = ramp([(40, 8, 16), (150, 40, 30), (235, 140, 40), (255, 240, 190)])
    write_bmp8(os.path.join(OUT, "picture1.bmp"), WIDTH, HEIGHT, cool, waves)
    write_bmp8(os.path.join(OUT, "picture2.bmp"), WIDTH, HEIGHT, warm, rings)


if __name__ == "__main__":
    main()
