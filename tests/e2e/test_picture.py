"""Picture windows at 24-bit depth: every drawing command checked pixel by pixel with $getdot
and against the bitmap file /drawsave writes."""
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

def rgb(r, g, b):
    return r + 256 * g + 65536 * b


def read_bmp(path):
    """A 24-bit bitmap file as (width, height, pixel(x, y) -> colour value)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM", "not a bitmap file"
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    assert bits == 24, "bits per pixel %d" % bits
    stride = (width * 3 + 3) & ~3
    bottom_up = height > 0
    height = abs(height)

    def pixel(x, y):
        row = height - 1 - y if bottom_up else y
        at = offset + row * stride + x * 3
        b, g, r = data[at], data[at + 1], data[at + 2]
        return rgb(r, g, b)

    return width, height, pixel


def write_bmp(path, width, height, pixel):
    """Writes a 24-bit bitmap file whose pixel(x, y) gives (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    image = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(image), 0, 0, 14 + len(header)))
        f.write(header + image)


# A 16x16 JPEG of one colour, rgb(200,40,40), each component at full resolution (two rows of
# blocks), as libjpeg writes it.
SMALL_JPEG = bytes.fromhex(
    "ffd8ffe000104a46494600010100000100010000ffdb004300030202030202030303030403030405080505"
    "0404050a070706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b1016101113141515150c0f171816141812"
    "141514ffdb00430103040405040509050509140d0b0d141414141414141414141414141414141414141414"
    "1414141414141414141414141414141414141414141414141414141414ffc0001108001000100301110002"
    "1101031101ffc4001500010100000000000000000000000000000007ffc400141001000000000000000000"
    "00000000000000ffc400160101010100000000000000000000000000000708ffc400141101000000000000"
    "00000000000000000000ffda000c03010002110311003f008a26edaa00003fffd9")


def jpeg_claiming(data, width, height):
    """The JPEG with the picture size in its frame header changed."""
    at = data.index(b"\xff\xc0")
    return data[:at + 5] + struct.pack(">HH", height, width) + data[at + 9:]


def png_grey4(width, height, values):
    """A grey PNG of 4 bits a pixel, values 0 to 15 row by row."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
    rows = b""
    for y in range(height):
        row = values[y * width:(y + 1) * width] + [0]
        rows += b"\0" + bytes((row[i] << 4) | row[i + 1] if i + 1 < width else row[i] << 4
                               for i in range(0, width, 2))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 4, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_rle_bmp(path, width, height, bits, table, data):
    """Writes a run-length BMP (RLE8 for 8 bits, RLE4 for 4) with the (r, g, b) colour table
    and the compressed rows as given; a negative height asks for top-down rows."""
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in table)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2,
                         len(data), 2835, 2835, len(table), 0)
    offset = 14 + len(header) + len(colours)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(header + colours + data)


class PictureTest(varn_e2e.VarnTest):
    def setUp(self):
        self.v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(self.v.kill)
        self.v.start()
        self.assertEqual(self.v.cmd("/window -p @pic 0 0 400 300"), 1)
        self.palette = [self.number("$colour(%d)" % i) for i in range(16)]
        self.background = self.dot(390 - 100, 200)

    def value(self, text):
        n, result = self.v.eval(text)
        self.assertEqual(n, 1, text)
        return result

    def number(self, text):
        return int(self.value(text))

    def dot(self, x, y, window="@pic"):
        return self.number("$getdot(%s,%d,%d)" % (window, x, y))

    def row(self, x, y, n, window="@pic"):
        # One request evaluates up to 16 pixels of the row.
        values = []
        for start in range(0, n, 16):
            text = " ".join("$getdot(%s,%d,%d)" % (window, x + i, y)
                            for i in range(start, min(n, start + 16)))
            values += [int(w) for w in self.value(text).split()]
        return values

    def draw(self, line):
        self.assertEqual(self.v.cmd(line), 1, line)

    def check(self, expected, window="@pic"):
        """expected: (x, y, colour) rows checked with $getdot; returns them for the file."""
        for x, y, colour in expected:
            self.assertEqual(self.dot(x, y, window), colour, "pixel %d,%d" % (x, y))
        return expected

    def saved(self, name, window="@pic"):
        """/drawsave with a name without an extension: the file gets ".bmp"."""
        path = os.path.join(self.v.folder, name + ".bmp")
        self.draw("/drawsave %s %s" % (window, name))
        return read_bmp(path)

    def test_a_click_is_kept_for_click(self):
        self.assertEqual(self.value("$click(@pic,0)"), "0")
        rows = [line for line in self.v.ctl("info").stdout.splitlines() if "title=@pic " in line]
        self.assertEqual(len(rows), 1, rows)
        left, top, right, bottom = map(int, rows[0].split("rect=")[1].split()[0].split(","))
        x, y = (left + right) // 2, (top + bottom) // 2
        # A real click of the pointer on the middle of the window.
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
        varn_e2e.wait_until(lambda: self.value("$click(@pic,0)") == "1", 30)
        cx, cy = int(self.value("$click(@pic,1).x")), int(self.value("$click(@pic,1).y"))
        self.assertEqual(self.value("$click(@pic,1)"), "%d %d" % (cx, cy))
        self.assertTrue(0 < cx < right - left and 0 < cy < bottom - top, (cx, cy))
        self.assertEqual(self.value("$click(@pic,2)"), "")

    def test_drawing_commands(self):
        p, bg = self.palette, self.background
        # The final colour of each pixel checked at the end: later drawing overrides.
        expected = {}
        # A dot of size 1 is one pixel; -3 and 19 are palette colour 3; -r takes an RGB value.
        self.draw("/drawdot @pic 4 1 10 10")
        self.draw("/drawdot @pic -3 1 12 10 14 10")
        self.draw("/drawdot @pic 19 1 16 10")
        self.draw("/drawdot -r @pic $rgb(1,2,3) 1 18 10")
        self.assertEqual(self.row(9, 10, 11),
                         [bg, p[4], bg, p[3], bg, p[3], bg, p[3], bg, rgb(1, 2, 3), bg])
        expected.update((xy[:2], xy[2]) for xy in [(10, 11, bg), (10, 9, bg), (10, 10, p[4]), (16, 10, p[3]), (18, 10, rgb(1, 2, 3))])
        # Size 3: a filled circle of diameter 3 around the point.
        self.draw("/drawdot @pic 2 3 30 30")
        expected.update((xy[:2], xy[2]) for xy in [(30, 30, p[2]), (29, 30, p[2]), (31, 30, p[2]), (30, 29, p[2]), (30, 31, p[2]),
                     (28, 30, bg), (32, 30, bg), (30, 28, bg), (30, 32, bg)])
        # Lines join their points; the last point is not drawn.
        self.draw("/drawline @pic 5 1 40 10 50 10 50 20")
        self.assertEqual(self.row(39, 10, 13), [bg] + [p[5]] * 11 + [bg])
        expected.update((xy[:2], xy[2]) for xy in [(50, 15, p[5]), (50, 19, p[5]), (50, 20, bg), (45, 11, bg)])
        # Rectangles: an outline, a filled one, and one of no size that sets a pixel.
        self.draw("/drawrect @pic 6 1 60 10 10 8")
        self.draw("/drawrect -f @pic 7 1 80 10 10 8")
        self.draw("/drawrect @pic 19 1 95 10 0 0")
        expected.update((xy[:2], xy[2]) for xy in [(60, 10, p[6]), (69, 10, p[6]), (60, 17, p[6]), (69, 17, p[6]), (64, 13, bg),
                     (70, 13, bg), (80, 10, p[7]), (84, 13, p[7]), (89, 17, p[7]), (90, 13, bg),
                     (95, 10, p[3]), (96, 10, bg), (95, 11, bg)])
        # A filled rounded rectangle: corners left out, middle filled.
        self.draw("/drawrect -df @pic 8 1 100 40 40 30")
        expected.update((xy[:2], xy[2]) for xy in [(100, 40, bg), (120, 55, p[8]), (100, 55, p[8])])
        # Flood fill up to a border of the second colour, then the surface variant.
        self.draw("/drawrect @pic 9 1 100 10 20 20")
        self.draw("/drawfill @pic 10 9 110 20")
        expected.update((xy[:2], xy[2]) for xy in [(110, 20, p[10]), (101, 11, p[10]), (100, 10, p[9]), (99, 20, bg), (121, 20, bg)])
        self.draw("/drawfill -s @pic 11 10 110 20")
        expected.update((xy[:2], xy[2]) for xy in [(110, 20, p[11]), (118, 28, p[11]), (100, 10, p[9])])
        # At a point of another colour the surface fill changes nothing.
        self.draw("/drawfill -s @pic 12 3 110 20")
        expected.update((xy[:2], xy[2]) for xy in [(110, 20, p[11])])
        # Replace: exactly the pixels of the first colour, not a nearly equal one.
        near = p[11] ^ 1
        self.draw("/drawdot -r @pic %d 1 150 10" % near)
        self.draw("/drawreplace @pic 11 13")
        expected.update((xy[:2], xy[2]) for xy in [(110, 20, p[13]), (150, 10, near), (100, 10, p[9]),
                                                   (101, 11, p[13]), (118, 28, p[13])])
        # Replace inside an area only.
        self.draw("/drawdot @pic 14 1 160 10 170 10")
        self.draw("/drawreplace @pic 14 15 165 5 10 10")
        expected.update((xy[:2], xy[2]) for xy in [(160, 10, p[14]), (170, 10, p[15])])
        # Text with a background colour (-b), and control codes with a background (-p).
        self.draw("/drawtext -b @pic 1 14 Arial 12 10 60 Hi")
        self.draw("/drawtext -p @pic 1 Arial 12 10 90 $chr(3) $+ 4,12XX")
        expected.update((xy[:2], xy[2]) for xy in [(10, 60, p[14]), (10, 90, p[12]), (200, 60, bg), (200, 90, bg)])
        text_width = self.number("$width(Hi,Arial,12)")
        text_height = self.number("$height(Hi,Arial,12)")
        expected.update((xy[:2], xy[2]) for xy in [(10 + text_width + 1, 60, bg)])
        # Words keep the blanks between them: the background reaches as far as the whole text.
        self.draw("/drawtext -b @pic 1 14 Arial 12 10 120 Hello picture window")
        spaced = self.number("$width(Hello picture window,Arial,12)")
        joined = self.number("$width(Hellopicturewindow,Arial,12)")
        self.assertGreater(spaced, joined + 8)
        expected.update((xy[:2], xy[2]) for xy in [(10 + spaced - 1, 120, p[14]), (10 + spaced + 1, 120, bg)])
        # Some pixels of the glyphs have the text colour itself.
        self.assertIn(p[1], self.row(10, 60 + text_height // 2, text_width))
        self.assertIn(p[4], self.row(10, 90 + text_height // 2, text_width))

        for (x, y), colour in sorted(expected.items()):
            self.assertEqual(self.dot(x, y), colour, "pixel %d,%d" % (x, y))
        # The saved file holds the same picture.
        width, height, pixel = self.saved("all")
        for (x, y), colour in sorted(expected.items()):
            self.assertEqual(pixel(x, y), colour, "saved pixel %d,%d" % (x, y))
        for y in (10, 30, 60, 90):
            self.assertEqual([pixel(x, y) for x in range(0, 60)], self.row(0, y, 60), "row %d" % y)
        self.assertEqual(self.v.close(), 0)

    def test_copies_scrolls_pictures_and_errors(self):
        p, bg = self.palette, self.background
        v = self.v
        # A 4x3 picture file of known pixels, drawn whole, in part and scaled.
        colours = {(x, y): ((x * 60) % 256, (y * 80) % 256, 200) for x in range(4) for y in range(3)}
        write_bmp(os.path.join(v.folder, "small.bmp"), 4, 3, lambda x, y: colours[(x, y)])
        self.draw("/drawpic @pic 20 20 small.bmp")
        for (x, y), c in colours.items():
            self.assertEqual(self.dot(20 + x, 20 + y), rgb(*c), "picture pixel %d,%d" % (x, y))
        self.assertEqual(self.dot(24, 20), bg)
        self.draw("/drawpic @pic 40 20 2 1 2 2 small.bmp")
        self.assertEqual(self.row(39, 20, 4), [bg, rgb(*colours[(2, 1)]), rgb(*colours[(3, 1)]), bg])
        self.draw("/drawpic -s @pic 50 20 8 6 small.bmp")
        self.assertEqual(self.dot(50, 20), rgb(*colours[(0, 0)]))
        self.assertEqual(self.dot(57, 25), rgb(*colours[(3, 2)]))
        # The cache keeps a picture by name; -c alone empties it.
        self.draw("/drawpic -c @pic 60 20 small.bmp")
        os.remove(os.path.join(v.folder, "small.bmp"))
        self.draw("/drawpic -c @pic 70 20 small.bmp")
        self.assertEqual(self.dot(70, 20), rgb(*colours[(0, 0)]))
        self.draw("/drawpic -c")
        self.assertNotEqual(v.cmd("/drawpic -c @pic 80 20 small.bmp"), 1)
        # A file that is not a picture is refused.
        with open(os.path.join(v.folder, "fake.bmp"), "wb") as f:
            f.write(b"BM" + b"\xff" * 60)
        self.assertNotEqual(v.cmd("/drawpic @pic 80 20 fake.bmp"), 1)

        # Copy inside a window and between windows, stretched and with a transparent colour.
        self.draw("/drawrect -f @pic 4 1 100 100 4 4")
        self.draw("/drawcopy @pic 100 100 4 4 @pic 110 100")
        self.assertEqual(self.row(109, 100, 6), [bg, p[4], p[4], p[4], p[4], bg])
        # Scrolling an area: the picture moves, the uncovered part gets the background.
        self.draw("/drawdot @pic 3 1 200 100")
        self.draw("/drawscroll @pic 5 -2 190 90 30 30")
        self.assertEqual(self.dot(205, 98), p[3])
        self.assertEqual(self.dot(200, 100), bg)
        self.assertEqual(self.dot(192, 95), bg)
        # Turning an area by 90 degrees: its top-left corner goes to the top right, the turned
        # picture is drawn from the area's corner and the rest of the area gets the background.
        self.draw("/drawrect -f @pic 12 1 300 150 10 4")
        self.draw("/drawdot @pic 13 1 300 150")
        self.draw("/drawrot @pic 90 300 150 10 4")
        self.assertEqual(self.row(299, 150, 7), [bg, p[12], p[12], p[12], p[13], bg, bg])
        self.assertEqual(self.row(299, 159, 6), [bg, p[12], p[12], p[12], p[12], bg])
        self.assertEqual(self.dot(301, 160), bg)
        # With a background colour of its own (-b, an RGB value) and centred (-c).
        self.draw("/drawrect -f @pic 12 1 330 150 10 4")
        self.draw("/drawrot -bc @pic $rgb(1,2,3) 90 330 150 10 4")
        self.assertEqual(self.row(329, 150, 12), [bg, rgb(1, 2, 3), rgb(1, 2, 3), rgb(1, 2, 3),
                                                  p[12], p[12], p[12], p[12], rgb(1, 2, 3),
                                                  rgb(1, 2, 3), rgb(1, 2, 3), bg])
        # "n" draws into the bitmap (the screen waits for the next repaint).
        self.draw("/drawdot -n @pic 9 1 250 100")
        self.assertEqual(self.dot(250, 100), p[9])

        # /drawsave adds ".bmp" to a name without one, writes only that file, and reports a
        # write it cannot make.
        width, height, pixel = self.saved("first")
        self.assertEqual(pixel(205, 98), p[3])
        self.assertEqual(pixel(250, 100), p[9])
        before = set(os.listdir(v.folder))
        self.assertNotEqual(v.cmd("/drawsave @pic nosuchfolder\\x.bmp"), 1)
        self.assertEqual(set(os.listdir(v.folder)), before)
        # Errors: a window that is not a picture window, bounds, missing numbers.
        self.draw("/window @text")
        for line in ("/drawdot @text 1 1 5 5", "/drawdot @nowhere 1 1 5 5",
                     "/drawdot @pic 1 1 99999999999 5", "/drawdot @pic 1 1 5",
                     "/drawline @pic 1 1 5 5", "/drawrect @pic 1 1 5 5 5",
                     "/drawcopy @pic 0 0 5 5 @text 1 1"):
            self.assertNotEqual(v.cmd(line), 1, line)
        n, text = v.eval("$getdot(@text,1,1)")
        self.assertNotEqual(n, 1)

        # Copies into a second window (made last: the frame may arrange its windows anew).
        self.draw("/window -p @two 420 0 300 200")
        two_bg = self.dot(60, 60, "@two")
        self.draw("/drawrect -f @pic 4 1 10 10 4 4")
        self.draw("/drawcopy @pic 10 10 4 4 @two 10 10 8 8")
        self.assertEqual(self.row(9, 10, 10, "@two"), [two_bg] + [p[4]] * 8 + [two_bg])
        self.assertEqual(self.row(9, 17, 10, "@two"), [two_bg] + [p[4]] * 8 + [two_bg])
        self.assertEqual(self.dot(10, 18, "@two"), two_bg)
        self.draw("/drawdot @pic 5 1 11 11")
        self.draw("/drawdot @two 6 1 31 31")
        self.draw("/drawcopy -t @pic 4 10 10 4 4 @two 30 30")
        self.assertEqual(self.row(30, 30, 4, "@two"), [two_bg] * 4)
        self.assertEqual(self.row(30, 31, 4, "@two"), [two_bg, p[5], two_bg, two_bg])
        self.assertEqual(v.close(), 0)

    def test_a_jpeg_whose_data_ends_before_its_picture_is_refused(self):
        bg = self.background
        v = self.v
        with open(os.path.join(v.folder, "small.jpg"), "wb") as f:
            f.write(SMALL_JPEG)
        self.draw("/drawpic @pic 20 20 small.jpg")
        r, g, b = (self.dot(27, 27) >> shift & 255 for shift in (0, 8, 16))
        self.assertTrue(abs(r - 200) < 12 and abs(g - 40) < 12 and abs(b - 40) < 12, (r, g, b))
        # A few hundred bytes whose header claims 16000 by 16000 pixels, whole or cut short:
        # no picture, as for any file that is not one; nothing is drawn.
        claiming = jpeg_claiming(SMALL_JPEG, 16000, 16000)
        for name, data in (("claims.jpg", claiming), ("cut.jpg", claiming[:-10])):
            with open(os.path.join(v.folder, name), "wb") as f:
                f.write(data)
            self.assertNotEqual(v.cmd("/drawpic @pic 100 20 %s" % name), 1, name)
            self.assertEqual(self.dot(100, 20), bg, name)
            self.assertEqual(self.dot(107, 27), bg, name)
        self.assertEqual(self.value("$pic(claims.jpg).width"), "16000")
        self.assertEqual(v.close(), 0)

    def test_the_kind_of_a_picture_file_comes_from_its_name(self):
        # ".bmp" anywhere in the name is looked for first, then ".png", then ".jpg", in any
        # case; a grey PNG of 4 bits a pixel is drawn in its greys.
        v = self.v
        grey = png_grey4(2, 1, [3, 12])
        bmp = os.path.join(v.folder, "blue.bmp")
        write_bmp(bmp, 2, 1, lambda x, y: (0, 0, 200))
        with open(bmp, "rb") as f:
            blue = f.read()
        cases = (
            ("shot.jpg.bmp", blue, [rgb(0, 0, 200)] * 2),
            ("Shot.PNG", grey, [rgb(51, 51, 51), rgb(204, 204, 204)]),
            ("shot.bmp.png", grey, None),
            ("shot.png.jpg", SMALL_JPEG, None),
        )
        for i, (name, data, expected) in enumerate(cases):
            with self.subTest(name=name):
                with open(os.path.join(v.folder, name), "wb") as f:
                    f.write(data)
                y = 20 + 10 * i
                drawn = v.cmd("/drawpic @pic 20 %d %s" % (y, name)) == 1
                self.assertEqual(drawn, expected is not None)
                if expected:
                    self.assertEqual(self.row(20, y, 2), expected)
        self.assertEqual(v.close(), 0)

    def test_run_length_bitmaps_are_drawn(self):
        # Runs, pixels as they stand, a move, runs past the row's end (cut) and the end of the
        # picture, in both run-length kinds; rows bottom-up. Top row: six of colour 1; middle:
        # two left alone (colour 0), two of 3, two of 2; bottom: 1 1 1 2 3 2.
        v = self.v
        table = [(10, 20, 30), (200, 0, 0), (0, 200, 0), (0, 0, 200)]
        c = [rgb(*colour) for colour in table]
        rows = [[c[1]] * 6, [c[0], c[0], c[3], c[3], c[2], c[2]],
                [c[1], c[1], c[1], c[2], c[3], c[2]]]
        rle8 = bytes((3, 1, 0, 3, 2, 3, 2, 0, 0, 0,
                      0, 2, 2, 0, 2, 3, 10, 2, 0, 0,
                      6, 1, 0, 1))
        rle4 = bytes((3, 0x11, 0, 3, 0x23, 0x20, 0, 0,
                      0, 2, 2, 0, 2, 0x33, 10, 0x22, 0, 0,
                      6, 0x11, 0, 1))
        # Cut in the middle of its second row: what came before is kept, the rest is colour 0.
        cut = rle8[:16]
        cut_rows = [[c[0]] * 6, [c[0], c[0], c[3], c[3], c[0], c[0]], rows[2]]
        cases = (("rle8.bmp", 8, 3, rle8, rows), ("rle4.bmp", 4, 3, rle4, rows),
                 ("cut.bmp", 8, 3, cut, cut_rows), ("topdown.bmp", 8, -3, rle8, None))
        for i, (name, bits, height, data, expected) in enumerate(cases):
            with self.subTest(name=name):
                write_rle_bmp(os.path.join(v.folder, name), 6, height, bits, table, data)
                y = 20 + 10 * i
                drawn = v.cmd("/drawpic @pic 20 %d %s" % (y, name)) == 1
                self.assertEqual(drawn, expected is not None)
                if expected:
                    self.assertEqual([self.row(20, y + r, 6) for r in range(3)], expected)
        self.assertEqual(v.close(), 0)

    def test_resize_keeps_the_picture(self):
        p, bg = self.palette, self.background
        self.draw("/drawdot @pic 4 1 5 5")
        self.draw("/window @pic 0 0 200 150")
        self.assertEqual(self.dot(5, 5), p[4])
        self.draw("/window @pic 0 0 500 400")
        self.assertEqual(self.dot(5, 5), p[4])
        self.assertEqual(self.dot(400, 300), bg)
        self.assertEqual(self.dot(150, 120), bg)
        self.assertEqual(self.v.close(), 0)

    def test_windows_drawn_in_turn_keep_their_pictures(self):
        """The drawing commands keep the last window's bitmap selected between commands: each
        window still gets its own drawing when they take turns, reading a dot or saving one
        window between commands on another, resizing or closing the window last drawn on."""
        p, bg = self.palette, self.background
        self.draw("/window -p @two 0 0 200 150")
        self.draw("/drawrect -f @two 0 1 0 0 200 150")   # a background of colour 0
        for i in range(3):
            self.draw("/drawdot @pic 4 1 %d 5" % (10 + i))
            self.draw("/drawdot @two 2 1 %d 5" % (10 + i))
            self.draw("/drawtext -n @pic 12 %d 40 WW" % (20 * i))
        self.assertEqual(self.row(9, 5, 5), [bg, p[4], p[4], p[4], bg])
        self.assertEqual(self.row(9, 5, 5, "@two"), [p[0], p[2], p[2], p[2], p[0]])
        # Read and saved while @two was drawn last, and @pic right after its own drawing.
        self.assertEqual(self.saved("two", "@two")[2](11, 5), p[2])
        self.draw("/drawdot @pic 6 1 30 5")
        self.assertEqual(self.saved("pic")[2](30, 5), p[6])
        self.assertIn(p[12], self.row(0, 44, 60) + self.row(0, 48, 60))
        # Resized right after its drawing: the picture moves to the new bitmap.
        self.draw("/drawdot @two 9 1 50 5")
        self.draw("/window @two 0 0 300 200")
        self.assertEqual(self.row(49, 5, 3, "@two"), [p[0], p[9], p[0]])
        self.draw("/drawdot @two 10 1 51 5")
        self.assertEqual(self.row(49, 5, 3, "@two"), [p[0], p[9], p[10]])
        # Closed right after its drawing; a new window draws and reads as before.
        self.draw("/drawdot @two 3 1 52 5")
        self.draw("/window -c @two")
        self.draw("/window -p @three 0 0 100 80")
        self.draw("/drawdot @three 11 1 20 20")
        self.assertEqual(self.dot(20, 20, "@three"), p[11])
        self.draw("/drawdot @pic 13 1 31 5")
        self.assertEqual(self.row(29, 5, 4), [bg, p[6], p[13], bg])
        self.assertEqual(self.v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
