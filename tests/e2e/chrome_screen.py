"""What the frame's chrome shows on the screen: the display read back as pixels, the frame's
X window, and the places of the switchbar buttons and the toolbar.

Without a window manager the frame's X window is its client area with the menu bar; the
switchbar lies along its bottom edge and the toolbar under the menu bar.
"""
import os
import subprocess
import time

import input_keys
import varn_e2e

# The switchbar's geometry with the default settings: rows 24 pixels high, a margin of 2,
# buttons at most 82 wide; the toolbar's buttons are 24 wide from a margin of 3.
BAR_MARGIN = 2
ROW_HEIGHT = 24
BUTTON_WIDTH = 82
TOOLBAR_BUTTON = 24


class Screen:
    """The whole display at one moment, as RGB pixels."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        # P6 header: magic, width, height, maximum, each followed by white space.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(data[start:at])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise AssertionError("unexpected screen format %r" % fields)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def points(self, colour, box, tolerance=0):
        """The points of a box (left, top, right, bottom; right and bottom excluded) whose
        colour is within the tolerance of the one given."""
        left, top, right, bottom = box
        found = []
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                p = self.pixel(x, y)
                if all(abs(p[i] - colour[i]) <= tolerance for i in range(3)):
                    found.append((x, y))
        return found


def grab(label):
    """Reads the display after the windows had a moment to paint (the picture is kept)."""
    time.sleep(1)
    path = os.path.join(varn_e2e.OUT, "screen-%s.ppm" % label)
    subprocess.run(["import", "-window", "root", "-depth", "8", path], env=os.environ, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    screen = Screen(path)
    os.remove(path)
    return screen


def frame_geometry(varn):
    """The frame's X window: left, top, right, bottom on the screen."""
    window = input_keys.InputKeys(varn).frame_window()
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                         timeout=20).stdout
    values = {}
    for line in out.split("\n"):
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    left = int(values["Absolute upper-left X"])
    top = int(values["Absolute upper-left Y"])
    return left, top, left + int(values["Width"]), top + int(values["Height"])


def switchbar_button(varn, index):
    """The screen box of the index-th switchbar button of a one-row bar at the bottom."""
    left, _, _, bottom = frame_geometry(varn)
    top = bottom - (ROW_HEIGHT + 2 * BAR_MARGIN) + BAR_MARGIN
    x = left + BAR_MARGIN + BUTTON_WIDTH * index
    return x, top, x + BUTTON_WIDTH - 1, top + ROW_HEIGHT - 2


def centre(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def click(x, y, button=1):
    input_keys.xdotool("mousemove", "--sync", x, y)
    time.sleep(0.2)
    input_keys.xdotool("click", button)
    time.sleep(0.5)


def write_bmp(path, width, height, colour_at):
    """Writes a 24-bit BMP file; colour_at(x, y) gives the (r, g, b) of each point, y counted
    from the top."""
    import struct
    stride = (3 * width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = colour_at(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def bounds(points):
    """The smallest box (left, top, right, bottom; right and bottom excluded) holding the
    points, or None."""
    if not points:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1
