#!/usr/bin/env python3
"""Draws the program's 32x32 window icons (a coloured tile with a letter) as .ico files.

Run from anywhere: python3 res/make_icons.py. Writes res/icons/*.ico; the resource script
includes them by id. Only the standard library is used.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icons")

# 5x7 glyphs, one string per row, "#" set.
GLYPHS = {
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "#": [".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "@": [".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###."],
    "^": ["..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."],
    "v": ["..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."],
}

# file name, glyph, tile colour (r, g, b)
ICONS = [
    ("varn", "V", (32, 96, 176)),
    ("status", "S", (48, 128, 48)),
    ("channel", "#", (176, 64, 32)),
    ("query", "Q", (128, 48, 144)),
    ("list", "L", (96, 96, 32)),
    ("send", "^", (32, 128, 128)),
    ("get", "v", (32, 112, 160)),
    ("chat", "C", (160, 96, 32)),
    ("fserv", "F", (112, 80, 48)),
    ("finger", "?", (80, 80, 120)),
    ("url", "U", (32, 80, 160)),
    ("notify", "N", (160, 48, 96)),
    ("links", "K", (64, 112, 64)),
    ("custom", "@", (96, 64, 128)),
]


def pixels(glyph, colour):
    """32x32 rows of (r, g, b, a), top row first."""
    size, scale = 32, 3
    rows = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(2, 30):
        for x in range(2, 30):
            edge = x in (2, 29) or y in (2, 29)
            rows[y][x] = (0, 0, 0, 255) if edge else colour + (255,)
    left, top = (size - 5 * scale) // 2, (size - 7 * scale) // 2
    for gy, line in enumerate(GLYPHS[glyph]):
        for gx, c in enumerate(line):
            if c != "#":
                continue
            for dy in range(scale):
                for dx in range(scale):
                    rows[top + gy * scale + dy][left + gx * scale + dx] = (255, 255, 255, 255)
    return rows


def ico_bytes(rows):
    size = 32
    xor = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    and_mask = bytearray()
    for row in reversed(rows):
        bits = 0
        line = bytearray()
        for x, (_, _, _, a) in enumerate(row):
            bits = (bits << 1) | (1 if a == 0 else 0)
            if x % 8 == 7:
                line.append(bits)
                bits = 0
        and_mask += line  # 4 bytes per row: already a multiple of 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(and_mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, glyph, colour in ICONS:
        with open(os.path.join(OUT, name + ".ico"), "wb") as f:
            f.write(ico_bytes(pixels(glyph, colour)))


if __name__ == "__main__":
    main()
