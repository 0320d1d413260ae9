#!/usr/bin/env python3
"""Draws the bitmaps of the frame's chrome as 24-bit .bmp files: the toolbar's picture strip
(16x16 pictures, magenta showing through), the tip window's pattern and the tray icon's base
and state pictures.

Run from anywhere: python3 res/make_chrome_bitmaps.py. Writes res/chrome/*.bmp; the resource
script includes them by id (res/chrome_ids.h). Only the standard library is used.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "chrome")
KEY = (255, 0, 255)  # shows through

# 5x7 glyphs, one string per row, "#" set.
GLYPHS = {
    ">": ["#....", "##...", "###..", "####.", "###..", "##...", "#...."],
    "x": ["#####", "#####", "#####", "#####", "#####", "#####", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "^": ["..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "#": ["##.##", "##.##", ".....", "##.##", "##.##", ".....", "....."],
    "=": ["###..", "#.###", "###.#", ".#.##", ".###.", "..#..", "....."],
    "_": [".....", ".....", ".....", ".....", ".....", "##.##", "##.##"],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    " ": ["....."] * 7,
}

GREY = (128, 128, 128)
# The strip: picture i of position i, then the alternate pictures.
STRIP = [
    (">", (0, 140, 0)),      # 0 Connect
    ("x", (200, 0, 0)),      # 1 Disconnect
    (" ", None),             # 2
    ("S", (96, 96, 160)),    # 3 Setup
    ("O", (64, 64, 160)),    # 4 Options
    (" ", None),             # 5
    ("F", (176, 128, 32)),   # 6 Channels folder
    ("L", (32, 112, 160)),   # 7 List channels
    (" ", None),             # 8
    ("A", (0, 128, 128)),    # 9 Aliases
    ("P", (128, 0, 128)),    # 10 Popups
    ("R", (160, 64, 0)),     # 11 Remote scripts
    (" ", None), (" ", None), (" ", None), (" ", None),   # 12 to 15
    ("?", (80, 80, 120)),    # 16 Finger
    ("X", (200, 0, 0)),      # 17 Cancel finger
    ("T", (0, 112, 64)),     # 18 Online timer
    ("K", None),             # 19 Colors (quartered)
    ("B", (112, 80, 48)),    # 20 Address book
    (" ", None),             # 21
    ("^", (32, 128, 128)),   # 22 DCC Send
    ("C", (160, 96, 32)),    # 23 DCC Chat
    ("D", (64, 96, 64)),     # 24 DCC Options
    (" ", None),             # 25
    ("N", (160, 48, 96)),    # 26 Notify list
    (" ", None),             # 27
    ("U", (32, 80, 160)),    # 28 URL list
    (" ", None), (" ", None),                              # 29, 30
    ("#", (64, 64, 64)),     # 31 Tile
    ("=", (64, 64, 64)),     # 32 Cascade
    ("_", (64, 64, 64)),     # 33 Arrange icons
    (" ", None),             # 34
    ("?", (0, 96, 176)),     # 35 Help
    ("i", (0, 96, 176)),     # 36 About
    ("R", GREY),             # 37 Remote scripts off
    ("N", GREY),             # 38 Notify off
    ("U", (220, 160, 0)),    # 39 URLs caught
]


def blank(width, height, colour=KEY):
    return [[colour] * width for _ in range(height)]


def tile(picture, x0, glyph, colour):
    """A 14x14 rounded tile with a white glyph, at x0+1 of a 16-pixel cell."""
    if colour is None and glyph == " ":
        return
    for y in range(1, 15):
        for x in range(1, 15):
            corner = (x in (1, 14)) and (y in (1, 14))
            if corner:
                continue
            if colour is None:  # four colours
                c = [(200, 0, 0), (0, 150, 0), (0, 0, 200), (220, 180, 0)][(x > 7) + 2 * (y > 7)]
            else:
                c = colour
            edge = x in (1, 14) or y in (1, 14)
            picture[y][x0 + x] = tuple(v // 2 for v in c) if edge else c
    for gy, line in enumerate(GLYPHS[glyph]):
        for gx, ch in enumerate(line):
            if ch == "#":
                picture[4 + gy][x0 + 5 + gx] = (255, 255, 255)


def bmp_bytes(picture):
    height, width = len(picture), len(picture[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(picture):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + \
        header + bytes(data)


def strip():
    picture = blank(16 * len(STRIP), 16)
    for i, (glyph, colour) in enumerate(STRIP):
        tile(picture, 16 * i, glyph, colour)
    return picture


def tip_pattern():
    """8x8 pale yellow with a faint dither."""
    light, dark = (255, 255, 225), (250, 246, 205)
    return [[dark if (x + y) % 4 == 0 else light for x in range(8)] for y in range(8)]


def tray_base():
    picture = blank(16, 16)
    tile(picture, 0, "V", (32, 96, 176))
    return picture


def tray_state(colour):
    """A dot in the bottom right corner."""
    picture = blank(16, 16)
    for y in range(9, 16):
        for x in range(9, 16):
            dx, dy = x - 12, y - 12
            d = dx * dx + dy * dy
            if d <= 9:
                picture[y][x] = (0, 0, 0) if d > 5 else colour
    return picture


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "toolbar.bmp": strip(),
        "tip.bmp": tip_pattern(),
        "tray_base.bmp": tray_base(),
        "tray_on.bmp": tray_state((0, 200, 0)),
        "tray_off.bmp": tray_state((200, 0, 0)),
        "tray_busy.bmp": tray_state((255, 200, 0)),
    }
    for name, picture in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bmp_bytes(picture))


if __name__ == "__main__":
    main()
