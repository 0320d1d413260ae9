"""The frame's chrome, end to end: window and frame backgrounds in each style, the toolbar's
Connect button and the tray icon, seen on the screen of the running program."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402
from test_dialogs import text_hash  # noqa: E402

GREEN = (0, 160, 80)
BLUE = (0, 0, 200)
RED = (200, 0, 0)
CONNECT = (0, 140, 0)      # the Connect picture of the toolbar
DISCONNECT = (200, 0, 0)   # the Disconnect picture
WIDTH, HEIGHT = 64, 48     # the picture, with a blue corner of 16 by 12 at its top left


def picture(x, y):
    return BLUE if x < 16 and y < 12 else GREEN


class FrameTest(varn_e2e.VarnTest):
    def status_rect(self, v):
        _, children, _ = v.info()
        return [c["rect"] for c in children if c["title"].startswith("Status")][0]

    def picture_box(self, screen, box):
        return chrome_screen.bounds(screen.points(GREEN, box, 8) + screen.points(BLUE, box, 8))

    def status_lines(self, v):
        n, text = v.eval("$line(Status Window,0)")
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, count + 1)]

    def stored(self, v, key):
        ini = varn_e2e.read_ini(v.ini)
        return ini.get("background", key, fallback="")

    def test_a_window_and_frame_backgrounds_in_each_style(self):
        v = self.launch()
        chrome_screen.write_bmp(os.path.join(v.folder, "tiles.bmp"), WIDTH, HEIGHT, picture)
        # Fill covers the text area: that gives the area the other styles are placed in. A
        # first start may still be placing the Status window: the area counts once the window
        # kept its place across the grab.
        self.assertEqual(v.cmd("/background -sf tiles.bmp"), 1)
        for _ in range(20):
            status = self.status_rect(v)
            area = self.picture_box(chrome_screen.grab("fill"), status)
            if self.status_rect(v) == status:
                break
        self.assertIsNotNone(area, "no picture drawn")
        left, top, right, bottom = area
        self.assertGreater(right - left, 3 * WIDTH)
        self.assertGreater(bottom - top, 3 * HEIGHT)
        self.assertEqual(self.stored(v, "status"), "tiles.bmp,1")
        v.screenshot("fill")

        def centred(box):
            return (abs((box[0] + box[2]) - (left + right)) <= 2
                    and abs((box[1] + box[3]) - (top + bottom)) <= 2)

        for letter, style in (("n", 2), ("c", 0), ("r", 3), ("t", 4), ("p", 5)):
            self.assertEqual(v.cmd("/background -s%s tiles.bmp" % letter), 1)
            screen = chrome_screen.grab(letter)
            box = self.picture_box(screen, status)
            self.assertIsNotNone(box, "style %s: no picture" % letter)
            w, h = box[2] - box[0], box[3] - box[1]
            if letter == "n":
                self.assertEqual(box, (left, top, left + WIDTH, top + HEIGHT))
            elif letter == "c":
                self.assertEqual((w, h), (WIDTH, HEIGHT))
                self.assertTrue(centred(box), "not centred: %r in %r" % (box, area))
            elif letter == "r":
                self.assertTrue(centred(box), "not centred: %r in %r" % (box, area))
                self.assertAlmostEqual(w / h, WIDTH / HEIGHT, delta=0.1)
                self.assertTrue(w >= right - left - 4 or h >= bottom - top - 4,
                                "not as large as fits: %r in %r" % (box, area))
            elif letter == "t":
                self.assertEqual(box[:2], (left, top))
                # The blue corner repeats at every tile.
                for i in range(3):
                    for j in range(3):
                        x, y = left + WIDTH * i + 8, top + HEIGHT * j + 6
                        self.assertTrue(screen.points(BLUE, (x - 2, y - 2, x + 3, y + 3), 8),
                                        "no tile at %d,%d" % (i, j))
            else:
                # Photo: 120 high at the top right corner.
                self.assertEqual((box[1], box[2]), (top, right))
                self.assertLessEqual(abs(h - 120), 2, box)
                self.assertLessEqual(abs(w - 160), 3, box)
            if letter != "n":
                # Outside the picture the window keeps its background colour.
                outside = screen.points((255, 255, 255), (left, top, right, bottom))
                self.assertEqual(bool(outside), letter in "crp", letter)
            self.assertEqual(self.stored(v, "status"), "tiles.bmp,%d" % style)
            v.screenshot("style-" + letter)

        # None: the plain window again, and no key left.
        self.assertEqual(v.cmd("/background -sx"), 1)
        self.assertIsNone(self.picture_box(chrome_screen.grab("none"), status))
        self.assertEqual(self.stored(v, "status"), "")

        # A damaged file is refused with a message and leaves the window as it was.
        with open(os.path.join(v.folder, "bad.bmp"), "wb") as f:
            f.write(b"BM" + b"\xff" * 60)
        v.cmd("/background -sc bad.bmp")
        self.assertTrue(varn_e2e.wait_until(
            lambda: any("unable to load 'bad.bmp'" in l for l in self.status_lines(v)), 10),
            self.status_lines(v))
        self.assertEqual(self.stored(v, "status"), "")

        # The frame's own background, seen once a click on its button minimises the Status
        # window.
        self.assertEqual(v.cmd("/background -mt tiles.bmp"), 1)
        self.assertEqual(self.stored(v, "@mdi"), "tiles.bmp,4")
        chrome_screen.click(*chrome_screen.centre(chrome_screen.switchbar_button(v, 0)))
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$window(Status Window).state")[1] == "minimized", 10),
            v.eval("$window(Status Window).state"))
        screen = chrome_screen.grab("frame")
        tiles = screen.points(BLUE, chrome_screen.frame_geometry(v), 8)
        self.assertGreater(len(tiles), 20 * 16 * 12, "no frame background")
        v.screenshot("frame")
        self.assertEqual(v.close(), 0)

    def connect_button(self, v):
        left, top, _, _ = chrome_screen.frame_geometry(v)
        screen = chrome_screen.grab("toolbar")
        box = (left, top, left + 40, top + 80)
        for colour in (CONNECT, DISCONNECT):
            found = chrome_screen.bounds(screen.points(colour, box, 8))
            if found:
                return colour, chrome_screen.centre(found)
        self.fail("no Connect button on the toolbar")

    def test_b_the_toolbar_connect_button_follows_the_connection(self):
        with irc_peers.Ngircd() as server:
            ini = {"varn": {"host": "Test SERVER:127.0.0.1:%dGROUP:none" % server.port},
                   "options": {"n0": "0", "n2": "0,0", "n7": "0"}}
            v = self.launch(ini=ini)
            colour, at = self.connect_button(v)
            self.assertEqual(colour, CONNECT)
            chrome_screen.click(*at)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$server")[1] != "", 30),
                            "the Connect button did not connect")
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.connect_button(v)[0] == DISCONNECT, 10), "no Disconnect picture")
            # Resting on the button shows its tip.
            chrome_screen.input_keys.xdotool("mousemove", "--sync", at[0] + 2, at[1] + 1)
            v.screenshot("connected")

            chrome_screen.click(*at)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$server")[1] == "", 30),
                            "the Disconnect button did not disconnect")
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.connect_button(v)[0] == CONNECT, 10), "no Connect picture")
            self.assertEqual(v.close(), 0)

    def test_d_a_style_chosen_for_the_default_picture_shows_in_every_window_of_it(self):
        with irc_peers.Ngircd() as server:
            ini = {"options": {"n7": "0"}, "background": {"wchannel": "tiles.bmp,0"}}
            v = varn_e2e.Varn(self.id().split(".")[-1], ini)
            self.addCleanup(v.kill)
            chrome_screen.write_bmp(os.path.join(v.folder, "tiles.bmp"), WIDTH, HEIGHT, picture)
            v.start(["-s", "127.0.0.1:%d" % server.port, "-j", "#one"])
            keys = chrome_screen.input_keys.InputKeys(v)
            for channel in ("#one", "#two"):
                if channel == "#two":
                    self.assertEqual(v.cmd("/join #two"), 1)
                self.assertTrue(varn_e2e.wait_until(
                    lambda: v.eval("$window(%s)" % channel)[1] == channel, 60), channel)

            def corners(channel):
                """The blue corners of the picture seen in the channel's window, brought to
                the front."""
                keys.focus_editbox(channel)
                left, top, right, bottom = keys.child_rect(channel)
                screen = chrome_screen.grab(channel[1:])
                blue = screen.points(BLUE, (left, top, right, bottom), 8)
                return len(blue) // (16 * 12)

            # Both show the default picture centred: one corner each.
            self.assertEqual(corners("#two"), 1)
            self.assertEqual(corners("#one"), 1)
            # Tile from #one's system menu (a click on its icon): Background, Tile.
            left, top, _, _ = keys.child_rect("#one")
            keys.click(left + 9, top + 9)
            keys.key("Down", "Down", "Down", "Right", "t")
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.stored(v, "wchannel") == "tiles.bmp,4", 20),
                self.stored(v, "wchannel"))
            self.assertGreater(corners("#one"), 4)
            # The other window of the default shows what the file now holds.
            self.assertGreater(corners("#two"), 4)
            v.screenshot("tiled")
            self.assertEqual(v.close(), 0)

    def none_from_the_system_menu(self, own):
        """Starts with a "wchannel" default (blue corner) and, with own set, a picture of the
        channel's own (red corner); chooses Background, None from the window's system menu
        and returns the pixel counts (blue, red) in the window before and after."""
        with irc_peers.Ngircd() as server:
            ini = {"options": {"n7": "0"}, "background": {"wchannel": "tiles.bmp,0"}}
            if own:
                ini["background"]["#one"] = "own.bmp,0"
            v = varn_e2e.Varn(self.id().split(".")[-1] + ("-own" if own else ""), ini)
            self.addCleanup(v.kill)
            chrome_screen.write_bmp(os.path.join(v.folder, "tiles.bmp"), WIDTH, HEIGHT, picture)
            chrome_screen.write_bmp(os.path.join(v.folder, "own.bmp"), WIDTH, HEIGHT,
                                    lambda x, y: RED if x < 16 and y < 12 else GREEN)
            v.start(["-s", "127.0.0.1:%d" % server.port, "-j", "#one"])
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$window(#one)")[1] == "#one", 60))
            keys = chrome_screen.input_keys.InputKeys(v)
            keys.focus_editbox("#one")
            left, top, right, bottom = keys.child_rect("#one")

            def counts():
                screen = chrome_screen.grab("one")
                box = (left, top, right, bottom)
                return len(screen.points(BLUE, box, 8)), len(screen.points(RED, box, 8))
            shown = RED if own else BLUE
            self.assertTrue(varn_e2e.wait_until(
                lambda: counts()[shown == RED] >= 16 * 12, 20), "the picture is not shown")
            before = counts()
            # The system menu (a click on the window's icon): Background, None.
            keys.click(left + 9, top + 9)
            keys.key("Down", "Down", "Down", "Right", "n")
            self.assertTrue(varn_e2e.wait_until(lambda: counts()[shown == RED] == 0, 20),
                            "the picture is still shown")
            if own:
                varn_e2e.wait_until(lambda: counts()[0] >= 16 * 12, 20)
            after = counts()
            # The default stays for the other windows of the kind; the window's own key goes.
            self.assertEqual(self.stored(v, "wchannel"), "tiles.bmp,0")
            self.assertEqual(self.stored(v, "#one"), "")
            self.assertEqual(v.close(), 0)
            return before, after

    def test_f_none_from_the_system_menu_takes_the_default_picture_away(self):
        _, (blue, _) = self.none_from_the_system_menu(own=False)
        self.assertEqual(blue, 0, "the default picture is still shown")

    def test_f_none_on_a_window_with_its_own_picture_shows_the_default(self):
        # The window's own picture goes, and the default of its kind takes its place.
        (blue, red), after = self.none_from_the_system_menu(own=True)
        self.assertEqual(blue, 0)
        self.assertGreaterEqual(red, 16 * 12)
        self.assertGreaterEqual(after[0], 16 * 12, "the default picture is not shown")
        self.assertEqual(after[1], 0)

    def opacity(self, title):
        """The opacity the display was given for a top-level window, or None for an opaque
        one."""
        out = subprocess.run(["xprop", "-name", title, "_NET_WM_WINDOW_OPACITY"],
                             capture_output=True, text=True, timeout=20).stdout
        _, _, value = out.partition("=")
        return int(value) if value.strip().isdigit() else None

    def test_e_a_window_of_a_translucent_kind_opens_translucent(self):
        # Custom windows (the last kind) at 50 percent; a desktop window is one the display
        # can show through.
        ini = {"layers": {"varn": "50", "enable": "0,0,0,0,0,0,0,0,0,1"}}
        v = self.launch(ini=ini)
        self.assertEqual(v.cmd("/window -d @glass"), 1)
        expected = int(127 * 0xFFFFFFFF / 255)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.opacity("@glass") is not None, 10), "@glass is opaque")
        self.assertLessEqual(abs(self.opacity("@glass") - expected), 0x1000000)
        self.assertEqual(v.close(), 0)

    def tray_state(self):
        """The map state of the display's tray window, or "" when there is none."""
        out = subprocess.run(["xwininfo", "-name", "Wine System Tray"], capture_output=True,
                             text=True, timeout=20).stdout
        for line in out.split("\n"):
            key, _, value = line.strip().partition(":")
            if key == "Map State":
                return value.strip()
        return ""

    def test_c_the_tray_icon_is_added_and_removed(self):
        v = self.launch()
        self.assertNotEqual(self.tray_state(), "IsViewable")
        self.assertEqual(v.cmd("/tray on"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.tray_state() == "IsViewable", 10),
                        "no tray icon")
        v.screenshot("tray")
        self.assertEqual(v.cmd("/tray off"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.tray_state() != "IsViewable", 10),
                        "the tray icon stays")
        # An icon file that is not there is refused.
        self.assertNotEqual(v.cmd("/tray -i missing.ico on"), 1)
        self.assertNotEqual(self.tray_state(), "IsViewable")
        self.assertEqual(v.close(), 0)

    def tray_icon_rect(self):
        out = subprocess.run(["xwininfo", "-name", "Wine System Tray"], capture_output=True,
                             text=True, timeout=20).stdout
        values = dict(line.strip().partition(":")[::2] for line in out.split("\n"))
        values = {k: v.strip() for k, v in values.items()}
        if values.get("Map State") != "IsViewable":
            return None
        left = int(values["Absolute upper-left X"])
        top = int(values["Absolute upper-left Y"])
        return left, top, left + int(values["Width"]), top + int(values["Height"])

    def app_state(self, v):
        try:
            return v.eval("$appstate")[1]
        except AssertionError:
            return ""   # no frame yet

    def test_f_started_into_the_tray_the_icon_brings_the_frame_back(self):
        # On start-up minimise to the tray: the frame is never shown, so the start is not
        # waited for as others are.
        n5 = [1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 24, 120, 2, 5, 4,
              0, 1, 0, 0]
        v = varn_e2e.Varn(self.id().split(".")[-1],
                          {"options": {"n5": ",".join(map(str, n5))}})
        self.addCleanup(v.kill)
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        v.proc = subprocess.Popen(["wine", os.path.join(v.folder, "varn.exe")], cwd=v.folder,
                                  env=v.environment(), stdout=v.log, stderr=subprocess.STDOUT)
        self.assertTrue(varn_e2e.wait_until(lambda: self.app_state(v) == "tray", 60),
                        self.app_state(v))
        self.assertEqual(v.info()[0]["visible"], "0")
        self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
        left, top, _, _ = self.tray_icon_rect()
        chrome_screen.click(left + 8, top + 8)
        self.assertTrue(varn_e2e.wait_until(lambda: self.app_state(v) == "normal", 15),
                        self.app_state(v))
        self.assertEqual(v.info()[0]["visible"], "1")
        # The icon was there only for the frame in the tray.
        self.assertTrue(varn_e2e.wait_until(lambda: self.tray_state() != "IsViewable", 15))
        self.assertEqual(v.close(), 0)

    def test_g_the_tray_menu_follows_the_connection(self):
        # The icon's menu, opened with the right button: "Di&sconnect" while a connection is
        # being made (the server never welcomes the client), "E&xit" ends the program.
        with irc_peers.ScriptedServer() as server:
            v = self.launch()
            self.assertEqual(v.cmd("/tray on"), 1)
            self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
            left, top, _, _ = self.tray_icon_rect()
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.wait_for_connection()
            server.wait_for_line("NICK ")
            chrome_screen.click(left + 8, top + 8, button=3)
            chrome_screen.input_keys.xdotool("key", "s")
            server.wait_for_disconnect(15)
            chrome_screen.click(left + 8, top + 8, button=3)
            chrome_screen.input_keys.xdotool("key", "x")
            self.assertEqual(v.wait_exit(), 0)

    def test_h_a_frame_hidden_in_the_tray_keeps_its_icon(self):
        # Hidden by /showvarn -t, the frame keeps the icon that brings it back when the
        # always-shown icon is turned off; shown again, /tray off removes the icon.
        v = self.launch()
        self.assertEqual(v.cmd("/showvarn -t"), 1)
        self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
        self.assertEqual(v.cmd("/tray off"), 1)
        self.assertEqual(self.app_state(v), "tray")
        self.assertIsNotNone(self.tray_icon_rect())
        left, top, _, _ = self.tray_icon_rect()
        chrome_screen.click(left + 8, top + 8)
        self.assertTrue(varn_e2e.wait_until(lambda: self.app_state(v) == "normal", 15),
                        self.app_state(v))
        self.assertTrue(varn_e2e.wait_until(lambda: self.tray_state() != "IsViewable", 15))
        self.assertEqual(v.cmd("/showvarn -t"), 1)
        self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
        self.assertEqual(v.cmd("/showvarn -r"), 1)
        self.assertEqual(self.app_state(v), "normal")
        self.assertEqual(v.cmd("/tray off"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.tray_state() != "IsViewable", 15))
        self.assertEqual(v.close(), 0)

    def test_i_alt_keys_in_a_desktop_window_bring_the_frame_back_from_the_tray(self):
        # With the frame hidden in the tray, a window on the desktop still takes keys: Alt+0,
        # and Alt with a window's number, bring the frame back as the icon does, and the icon
        # that was there only for the hidden frame goes.
        v = self.launch()
        self.assertEqual(v.cmd("/window -de @desk"), 1)
        for key in ("alt+0", "alt+1"):
            self.assertEqual(v.cmd("/showvarn -t"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: self.app_state(v) == "tray", 15),
                            self.app_state(v))
            self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
            desk = varn_e2e.wait_until(lambda: chrome_screen.input_keys.xdotool(
                "search", "--onlyvisible", "--name", "^@desk").split(), 15)
            self.assertTrue(desk, "no X window of @desk")
            # A click into the window gives it the focus.
            geometry = dict(line.split("=") for line in chrome_screen.input_keys.xdotool(
                "getwindowgeometry", "--shell", desk[0]).split())
            chrome_screen.click(int(geometry["X"]) + int(geometry["WIDTH"]) // 2,
                                int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$active")[1] == "@desk", 15),
                            "@desk did not take the focus")
            chrome_screen.input_keys.xdotool("key", key)
            self.assertTrue(varn_e2e.wait_until(lambda: self.app_state(v) == "normal", 15),
                            "%s: %s" % (key, self.app_state(v)))
            self.assertTrue(varn_e2e.wait_until(lambda: self.tray_state() != "IsViewable", 15),
                            "%s left the tray icon" % key)
        self.assertEqual(v.close(), 0)

    def test_i_the_tray_menu_brings_up_an_open_window(self):
        # The icon's menu lists the open queries above "E&xit"; choosing one brings the frame
        # back from the tray with that window active.
        v = self.launch()
        self.assertEqual(v.cmd("/tray on"), 1)
        self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
        left, top, _, _ = self.tray_icon_rect()
        self.assertEqual(v.cmd("/query alice"), 1)
        self.assertEqual(v.cmd("/query bob"), 1)
        chosen = []
        for ups in (2, 3):
            self.assertEqual(v.cmd("/showvarn -t"), 1)
            self.assertEqual(self.app_state(v), "tray")
            chrome_screen.click(left + 8, top + 8, button=3)
            chrome_screen.input_keys.xdotool("key", *(["Up"] * ups + ["Return"]))
            self.assertTrue(varn_e2e.wait_until(lambda: self.app_state(v) == "normal", 15),
                            self.app_state(v))
            chosen.append(v.eval("$active")[1])
        self.assertEqual(sorted(chosen), ["alice", "bob"])
        self.assertEqual(v.close(), 0)

    def test_i_a_window_opened_while_the_tray_menu_is_up_leaves_its_items_as_shown(self):
        # With sorted buttons a query that opens while the icon's menu is up takes a place
        # among the others; the item chosen still brings up the window it names.
        n5 = [1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 24, 120, 2, 5, 4,
              0, 0, 0, 0]
        ini = {"options": {"n0": "0", "n2": "0,0", "n7": "0", "n5": ",".join(map(str, n5))}}
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection()
            server.register("VarnTest")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$server")[1] != "", 30))
            self.assertEqual(v.cmd("/tray on"), 1)
            self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
            left, top, _, _ = self.tray_icon_rect()
            for nick in ("bob", "zed"):
                self.assertEqual(v.cmd("/query " + nick), 1)
            before = set(chrome_screen.input_keys.xdotool(
                "search", "--onlyvisible", "--name", "").split())
            chrome_screen.click(left + 8, top + 8, button=3)
            self.assertTrue(varn_e2e.wait_until(lambda: set(chrome_screen.input_keys.xdotool(
                "search", "--onlyvisible", "--name", "").split()) - before, 10), "no menu")
            server.send_line(":carl!c@127.0.0.1 PRIVMSG VarnTest :hello")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$window(carl)")[1] == "carl",
                                                15), "no query with carl")
            # The last window item of the menu: zed, as the menu was made.
            chrome_screen.input_keys.xdotool("key", "Up", "Up", "Return")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$active")[1] == "zed", 15),
                            v.eval("$active")[1])
            self.assertEqual(v.close(), 0)

    def test_j_select_from_the_system_menu_sets_the_picture_and_a_bad_file_beeps(self):
        # Background, Select... of the Status window's system menu: the picture dialog; the
        # chosen bitmap is shown and kept under "status"; a file that cannot be loaded beeps
        # and leaves the window as it was.
        v = self.launch(ini={"options": {"n7": "0"}})
        chrome_screen.write_bmp(os.path.join(v.folder, "tiles.bmp"), WIDTH, HEIGHT, picture)
        with open(os.path.join(v.folder, "bad.bmp"), "wb") as f:
            f.write(b"BM" + b"\xff" * 60)
        keys = chrome_screen.input_keys.InputKeys(v)
        title = "Varn Select Background"

        def choose(name):
            keys.focus_editbox("Status")
            left, top, _, _ = keys.child_rect("Status")
            keys.click(left + 9, top + 9)
            keys.key("Down", "Down", "Down", "Right", "s")
            for args in (("wait",), ("settext", 0x47c, name), ("click", 1), ("gone",)):
                r = v.ctl("dialog", title, *args)
                self.assertEqual(r.returncode, 0, "%s: %s" % (args, r.stderr))

        choose("tiles.bmp")
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.stored(v, "status").startswith("tiles.bmp,"), 15),
            self.stored(v, "status"))
        kept = self.stored(v, "status")
        box = self.status_rect(v)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.picture_box(chrome_screen.grab("select"), box), 15), "no picture")
        bells = x_bell.BellCounter()
        self.addCleanup(bells.close)
        rung = bells.count()
        choose("bad.bmp")
        self.assertTrue(varn_e2e.wait_until(lambda: bells.count() > rung, 15), "no beep")
        self.assertEqual(self.stored(v, "status"), kept)
        self.assertIsNotNone(self.picture_box(chrome_screen.grab("kept"), box))
        self.assertEqual(v.close(), 0)

    def test_k_a_locked_program_leaves_the_tray_only_with_the_password(self):
        # With a password set, the frame leaves the tray by a click on the icon or by a window
        # chosen from its menu only once the password is given: Cancel keeps it in the tray.
        # The lock may hide the menu's window list: above "E&xit" comes "&URL List" then.
        for flags in (256, 0):
            with self.subTest(flags=flags):
                self.locked_tray(flags)

    def locked_tray(self, flags):
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        key = "HKCU\\Software\\Varn"
        self.addCleanup(varn_e2e.wine_reg, "delete", key, "/f")
        r = varn_e2e.wine_reg("add", key + "\\LockOptions", "/ve", "/d",
                              "%d,%d" % (text_hash("opensesame"), flags), "/f")
        self.assertEqual(r.returncode, 0, r.stderr)
        v = self.launch()
        self.assertEqual(v.cmd("/tray on"), 1)
        self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
        left, top, _, _ = self.tray_icon_rect()
        self.assertEqual(v.cmd("/query alice"), 1)
        self.assertEqual(v.cmd("/showvarn -t"), 1)

        def password(*args):
            for step in (("wait",),) + args + (("gone",),):
                r = v.ctl("dialog", "Varn Password", *step)
                self.assertEqual(r.returncode, 0, "%s: %s" % (step, r.stderr))
        chrome_screen.click(left + 8, top + 8, button=3)
        chrome_screen.input_keys.xdotool("key", "Up", "Up", "Return")
        if flags:
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$window(URL List)")[1] == "URL List", 15), "no URL List")
            self.assertEqual(self.app_state(v), "tray")
            chrome_screen.click(left + 8, top + 8)
        password(("click", 2))
        self.assertEqual(self.app_state(v), "tray")
        self.assertEqual(v.info()[0]["visible"], "0")
        chrome_screen.click(left + 8, top + 8)
        password(("settext", 131, "opensesame"), ("click", 1))
        self.assertTrue(varn_e2e.wait_until(lambda: self.app_state(v) == "normal", 15),
                        self.app_state(v))
        self.assertEqual(v.close(), 0)
    def test_l_the_tray_icon_shows_the_connection(self):
        # The icon's picture follows the connection: another picture once the server has
        # welcomed the client, the first one again after the disconnect.
        with irc_peers.ScriptedServer() as server:
            v = self.launch()
            self.assertEqual(v.cmd("/tray on"), 1)
            self.assertTrue(varn_e2e.wait_until(self.tray_icon_rect, 15), "no tray icon")
            left, top, _, _ = self.tray_icon_rect()

            def icon():
                screen = chrome_screen.grab("icon")
                return [screen.pixel(left + x, top + y) for y in range(16) for x in range(16)]
            offline = icon()
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.wait_for_connection()
            server.register()
            self.assertTrue(varn_e2e.wait_until(lambda: icon() != offline, 15),
                            "the icon does not show the connection")
            self.assertEqual(v.cmd("/disconnect"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: icon() == offline, 15),
                            "the icon still shows the connection")
            self.assertEqual(v.close(), 0)


    def test_m_a_query_named_as_a_shared_picture_key_leaves_that_picture_alone(self):
        # "status" and "wchannel" hold the Status window's picture and the channels' default:
        # queries with those nicks show neither, and a picture set or removed for them does
        # not touch those keys; any other query keeps its picture under its nick.
        ini = {"options": {"n7": "0"},
               "background": {"status": "own.bmp,0", "wchannel": "tiles.bmp,0"}}
        v = self.launch(ini=ini)
        chrome_screen.write_bmp(os.path.join(v.folder, "tiles.bmp"), WIDTH, HEIGHT, picture)
        chrome_screen.write_bmp(os.path.join(v.folder, "own.bmp"), WIDTH, HEIGHT,
                                lambda x, y: RED if x < 16 and y < 12 else GREEN)
        for nick in ("wchannel", "Plain", "status"):
            self.assertEqual(v.cmd("/query " + nick), 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda n=nick: v.eval("$query(%s)" % n)[1] != "", 10), nick)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$active")[1] == "status", 10))
        keys = chrome_screen.input_keys.InputKeys(v)
        chrome_screen.input_keys.xdotool("windowraise", keys.frame_window())
        # The query's title begins with its nick; the Status window's with "Status".
        box = [c["rect"] for c in v.info()[1] if c["title"].startswith("status")][0]
        self.assertEqual(chrome_screen.grab("query").points(RED, box, 8), [],
                         "the query shows the Status window's picture")
        self.assertEqual(v.cmd("/background status tiles.bmp"), 1)
        self.assertEqual(v.cmd("/background -x wchannel"), 1)
        self.assertEqual(v.cmd("/background -t Plain tiles.bmp"), 1)
        self.assertEqual(v.close(), 0)
        stored = dict(varn_e2e.read_ini(v.ini)["background"])
        self.assertEqual((stored.get("status"), stored.get("wchannel")),
                         ("own.bmp,0", "tiles.bmp,0"))
        self.assertEqual(stored.get("Plain"), "tiles.bmp,4")

if __name__ == "__main__":
    varn_e2e.main()
