"""The switchbar and the line marker, end to end: the running program on ngircd with a second
client that talks in the channels; buttons are clicked with the mouse."""
import os
import socket
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

RED = (255, 0, 0)        # palette colour 4: the Message activity colour and the marker's
MAROON = (127, 0, 0)     # palette colour 5: the Event activity colour
BLACK = (0, 0, 0)
GREEN = (0, 160, 0)


class SwitchbarTest(varn_e2e.VarnTest):
    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def wait_line(self, v, window, text, timeout=15):
        if not varn_e2e.wait_until(lambda: any(text in line for line in self.lines(v, window)),
                                   timeout):
            self.fail("no line with %r in %s: %r" % (text, window, self.lines(v, window)))

    def join(self, v, peer, channel):
        mark = peer.mark()
        self.assertEqual(v.cmd("/join " + channel), 1)
        peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 15, since=mark)
        self.wait_line(v, channel, "Now talking in " + channel)

    def active(self, v):
        return v.eval("$active")[1]

    def click_button(self, v, index):
        chrome_screen.click(*chrome_screen.centre(chrome_screen.switchbar_button(v, index)))

    def connected(self, server, peer, channels, ini=None,
                  n5="1,0,0,0,0,0,0,0,0,0,1,1,1,0,1,0,0,0,0,0,24,120,6,5,4"):
        # No exit confirmation while channels are open; events in maroon (palette colour 5)
        # so that an event's label differs from a plain one, messages red, highlights green.
        ini = dict(ini or {}, options={"n0": "0", "n2": "0,0", "n7": "0", "n5": n5})
        peer.register("Peer")
        for channel in channels:
            peer.send("JOIN " + channel)
            peer.wait_for_line(lambda l, c=channel: " 366 " in l and c in l)
        v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
        if not varn_e2e.wait_until(lambda: v.eval("$server")[1] != "", 30):
            self.fail("no connection")
        for channel in channels:
            self.join(v, peer, channel)
        return v

    def test_buttons_show_the_activity_of_windows_not_looked_at(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v = self.connected(server, peer, ["#one", "#two", "#three"])
            # Status, #one, #two, #three in the order they opened; #one is brought forward.
            self.click_button(v, 1)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#one", 10),
                            self.active(v))
            peer.send("PRIVMSG #two :are you there?")
            self.wait_line(v, "#two", "are you there?")
            peer.send("TOPIC #three :a new topic")
            self.wait_line(v, "#three", "changes topic")
            peer.send("PRIVMSG #one :hello where you look")
            self.wait_line(v, "#one", "hello where you look")
            v.screenshot("activity")
            screen = chrome_screen.grab("activity")
            buttons = [chrome_screen.switchbar_button(v, i) for i in range(4)]
            # A message on #two in red, an event on #three in maroon; the active #one's label
            # stays black.
            self.assertTrue(screen.points(RED, buttons[2]), "no red label on #two")
            self.assertTrue(screen.points(MAROON, buttons[3]), "no maroon label on #three")
            self.assertFalse(screen.points(RED, buttons[1]), "#one is marked")
            self.assertTrue(screen.points(BLACK, buttons[1]), "no label on #one")
            # The Status window took the server's lines meanwhile.
            self.assertTrue(screen.points(MAROON, buttons[0]) or screen.points(RED, buttons[0]),
                            "no activity colour on Status")

            # A click on #two brings it forward and clears its colour.
            self.click_button(v, 2)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#two", 10))
            screen = chrome_screen.grab("clicked")
            self.assertFalse(screen.points(RED, buttons[2]), "#two is still marked")
            self.assertTrue(screen.points(MAROON, buttons[3]), "#three lost its colour")
            v.screenshot("clicked")
            self.assertEqual(v.close(), 0)

    def test_a_notify_sighting_frames_the_minimised_notify_list(self):
        # The Notify List has no button: a sighting marks it with the message colour's frame
        # round the window while it is minimised.
        ini = {"notify": {"n0": "dora"},
               "options": {"n0": "0", "n2": "0,0", "n7": "0",
                           "n5": "1,0,0,0,0,0,0,0,0,0,1,1,1,0,1,0,0,0,0,0,24,120,6,5,4"}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            server.wait_for_line("ISON", 30)
            # The Notify List opens, minimised, while dora's state is unknown.
            self.assertEqual(v.cmd("/notify"), 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: any(c["title"].startswith("Notify List") for c in v.info()[1]), 15))
            # Minimised from its system menu.
            keys = input_keys.InputKeys(v)
            left, top, _, _ = keys.child_rect("Notify List")
            keys.click(left + 9, top + 9)
            keys.key("n")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$window(Notify List).state")[1] == "minimized", 10))

            def icon():
                return next(c["rect"] for c in v.info()[1] if c["title"].startswith("Notify"))
            self.assertFalse(chrome_screen.grab("before").points(RED, icon()),
                             "the Notify List is framed before the sighting")
            server.send_line(":irc.test 303 VarnTest :dora")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$notify(dora).ison")[1] == "$true", 20))
            self.assertTrue(varn_e2e.wait_until(
                lambda: chrome_screen.grab("seen").points(RED, icon()), 10),
                "no message colour round the Notify List: %s" % v.screenshot("unseen"))
            self.assertEqual(v.close(), 0)

    def test_sorted_buttons_stay_in_order_when_a_window_takes_another_name(self):
        # Sort buttons on: a query renamed by a NICK, by /queryrn, and a custom window renamed
        # by /renwin move to their places among the others, in the list and on the bar.
        ini = {"options": {"n0": "0", "n2": "0,0", "n7": "0",
                           "n5": "1,0,0,0,0,0,0,0,0,0,1,1,1,0,1,1,0,0,0,0,24,120,6,5,4"}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            for name in ("@aa", "@mm"):
                self.assertEqual(v.cmd("/window -e " + name), 1)
            for nick in ("bob", "carl", "dave"):
                server.send_line(":%s!o@h PRIVMSG VarnTest :hello" % nick)

            def order():
                count = int(v.eval("$window(0)")[1])
                return [v.eval("$window(%d)" % i)[1] for i in range(1, count + 1)]
            expected = ["Status Window", "bob", "carl", "dave", "@aa", "@mm"]
            self.assertTrue(varn_e2e.wait_until(lambda: order() == expected, 20), order())
            server.send_line(":bob!o@h NICK zed")
            self.assertEqual(v.cmd("/queryrn carl abe"), 1)
            self.assertEqual(v.cmd("/renwin @aa @zz"), 1)
            expected = ["Status Window", "abe", "dave", "zed", "@mm", "@zz"]
            self.assertTrue(varn_e2e.wait_until(lambda: order() == expected, 20), order())
            # The buttons follow: the fourth is zed's.
            self.click_button(v, 3)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "zed", 10),
                            self.active(v))
            self.assertEqual(v.close(), 0)

    def test_blink_icons_flashes_the_button_of_a_window_with_a_message(self):
        # Options n5 as in connected(), with "blink icons" (its 19th value) on.
        values = "1,0,0,0,0,0,0,0,0,0,1,1,1,0,1,0,0,0,1,0,24,120,6,5,4"
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v = self.connected(server, peer, ["#one", "#two"], n5=values)
            self.click_button(v, 1)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#one", 10))
            peer.send("PRIVMSG #two :look here")
            self.wait_line(v, "#two", "look here")
            buttons = [chrome_screen.switchbar_button(v, i) for i in range(3)]
            seen = set()

            def both_phases():
                screen = chrome_screen.grab("blink")
                # Plain: a red label on the face; inverted: no red, the face gone dark.
                plain = bool(screen.points(RED, buttons[2]))
                seen.add(plain)
                # The button of the window looked at never flashes.
                self.assertFalse(screen.points(RED, buttons[1]))
                return len(seen) == 2
            self.assertTrue(varn_e2e.wait_until(both_phases, 30),
                            "the button of #two did not flash: %r" % seen)
            # Looked at, the window's button stops flashing and keeps its plain face.
            self.click_button(v, 2)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#two", 10))
            for _ in range(3):
                screen = chrome_screen.grab("blink-stopped")
                self.assertTrue(screen.points(BLACK, buttons[2]), "no label on #two")
                self.assertFalse(screen.points(RED, buttons[2]))
            self.assertEqual(v.close(), 0)

    def test_clicks_on_buttons_with_the_mouse(self):
        v = self.launch(ini={"options": {"n0": "0", "n2": "0,0", "n7": "0"}})
        for name in ("@aa", "@bb"):
            self.assertEqual(v.cmd("/window -e " + name), 1)
        # Status, @aa, @bb; @bb opened last and is the active window.
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@bb", 10))

        def state(name):
            return v.eval("$window(%s).state" % name)[1]
        # A click on the active window's button minimises it, a second one restores it.
        self.click_button(v, 2)
        self.assertTrue(varn_e2e.wait_until(lambda: state("@bb") == "minimized", 10))
        self.click_button(v, 2)
        self.assertTrue(varn_e2e.wait_until(lambda: state("@bb") == "normal", 10))
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@bb", 10))

        # The right button pops up the system menu of the button's window with the items its
        # state allows: Minimize (its letter n) minimises @aa, which is not the active one.
        def shown():
            return set(input_keys.xdotool("search", "--onlyvisible", "--name", "").split())
        before = shown()
        chrome_screen.click(*chrome_screen.centre(chrome_screen.switchbar_button(v, 1)), button=3)
        self.assertTrue(varn_e2e.wait_until(lambda: shown() - before, 10), "no menu")
        v.screenshot("system-menu")
        input_keys.xdotool("key", "n")
        self.assertTrue(varn_e2e.wait_until(lambda: state("@aa") == "minimized", 10),
                        "Minimize of the system menu did nothing: %s" % state("@aa"))

        # Shift and a click on another window's button only activate it (and restore it); on
        # the active window's button they close the window.
        def shift_click(index):
            input_keys.xdotool("keydown", "shift")
            try:
                self.click_button(v, index)
            finally:
                input_keys.xdotool("keyup", "shift")
        shift_click(1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@aa", 10))
        self.assertEqual(state("@aa"), "normal")
        shift_click(1)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$window(@aa)")[1] == "", 10),
                        "@aa is still open")
        self.assertEqual(v.eval("$window(@bb)")[1], "@bb")
        self.assertEqual(v.close(), 0)

    def test_right_click_on_the_bar_chooses_and_takes_away_its_picture(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], {"options": {"n0": "0", "n2": "0,0",
                                                                  "n7": "0"}})
        self.addCleanup(v.kill)
        green = (0, 200, 0)
        chrome_screen.write_bmp(os.path.join(v.folder, "bar.bmp"), 8, 8, lambda x, y: green)
        v.start()
        keys = input_keys.InputKeys(v)
        title = "Varn Select Background"

        def dialog(*args):
            r = v.ctl("dialog", title, *args)
            self.assertEqual(r.returncode, 0, "%s: %s" % (args, r.stderr))

        def stored():
            return varn_e2e.read_ini(v.ini).get("background", "switchbar", fallback="")
        # Only the Status window has a button: the bar right of its third place is empty.
        left, top, _, bottom = chrome_screen.switchbar_button(v, 2)
        right = chrome_screen.frame_geometry(v)[2]
        empty = (left, top, right - 8, bottom)

        def shown():
            return len(chrome_screen.grab("switchbar").points(green, empty, 8))

        def menu(key):
            keys.focus_editbox("Status")
            chrome_screen.click(*chrome_screen.centre(empty), button=3)
            keys.key(key)
        self.assertEqual(shown(), 0)
        # Select: the picture dialog on the program folder's bitmaps; the bar shows the
        # chosen picture, and the settings file keeps it.
        menu("s")
        dialog("wait")
        dialog("settext", 0x47c, "bar.bmp")
        dialog("click", 1)
        dialog("gone")
        self.assertTrue(varn_e2e.wait_until(lambda: stored() == "bar.bmp", 15), stored())
        self.assertTrue(varn_e2e.wait_until(lambda: shown() > 100, 15), "no picture on the bar")
        self.assertEqual(varn_e2e.read_ini(v.ini).get("background", "toolbar", fallback=""), "")
        # None takes it away.
        menu("n")
        self.assertTrue(varn_e2e.wait_until(lambda: stored() == "", 15), stored())
        self.assertTrue(varn_e2e.wait_until(lambda: shown() == 0, 15), "the picture stays")
        self.assertEqual(v.close(), 0)

    def test_the_button_of_a_desktop_window_minimises_and_restores_it(self):
        v = self.launch(ini={"options": {"n0": "0", "n2": "0,0", "n7": "0"}})
        self.assertEqual(v.cmd("/window -de @desk 10 10 300 200"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@desk", 10))

        def state():
            return v.eval("$window(@desk).state")[1]
        # The click brings the frame forward first; the desktop window was the active one.
        self.click_button(v, 1)
        self.assertTrue(varn_e2e.wait_until(lambda: state() == "minimized", 10),
                        "the click left @desk %s" % state())
        self.click_button(v, 1)
        self.assertTrue(varn_e2e.wait_until(lambda: state() == "normal", 10))
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@desk", 10))
        self.assertEqual(v.close(), 0)

    def test_transfer_buttons_go_by_start_time_then_file_name(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            # Options n5 as in connected(), with "sort buttons" (its 16th value) on.
            values = "1,0,0,0,0,0,0,0,0,0,1,1,1,0,1,1,0,0,0,0,24,120,6,5,4"
            peer.register("Peer")
            # DCC on 127.0.0.1 alone, no question at exit.
            v = self.launch(ini=dcc_peers.dcc_ini(extra={"options": {"n5": values}}),
                            args=["-s", "127.0.0.1:%d" % server.port])
            if not varn_e2e.wait_until(lambda: v.eval("$server")[1] != "", 30):
                self.fail("no connection")
            # zeta.wav first; alpha.wav and beta.wav in a later second.
            for name in ("zeta.wav", "alpha.wav", "beta.wav"):
                with open(os.path.join(v.folder, name), "wb") as f:
                    f.write(b"RIFF" + b"\0" * 60)

            def offered(name):
                mark = peer.mark()
                path = "Z:" + os.path.join(v.folder, name).replace("/", "\\")
                self.assertEqual(v.cmd('/dcc send Peer "%s"' % path), 1)
                peer.wait_for_line(lambda l: "DCC SEND" in l and name in l, 30, since=mark)
            offered("zeta.wav")
            first = v.eval("$ctime")[1]
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$ctime")[1] != first, 10))
            offered("beta.wav")
            offered("alpha.wav")

            def sends():
                count = int(v.eval("$window(0)")[1])
                names = [v.eval("$window(%d)" % i)[1] for i in range(1, count + 1)]
                return [n.split()[-1] for n in names if n.startswith("Send ")]
            self.assertEqual(["zeta.wav", "alpha.wav", "beta.wav"], sends())
            self.assertEqual(v.close(), 0)

    def test_the_marker_shows_where_a_window_was_left(self):
        ini = {"marker": {"show": "on", "size": "3", "colour": "4"}}
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v = self.connected(server, peer, ["#read", "#other"], ini)
            self.click_button(v, 1)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#read", 10))
            peer.send("PRIVMSG #read :read while looking")
            self.wait_line(v, "#read", "read while looking")
            self.assertNotIn(" ", self.lines(v, "#read"))

            # Away: the marker goes before the first line that comes meanwhile, once.
            self.click_button(v, 2)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#other", 10))
            peer.send("PRIVMSG #read :first while away")
            peer.send("PRIVMSG #read :second while away")
            self.wait_line(v, "#read", "second while away")
            texts = self.lines(v, "#read")
            self.assertEqual(texts.count(" "), 1, texts)
            at = texts.index(" ")
            self.assertIn("read while looking", texts[at - 1])
            self.assertIn("first while away", texts[at + 1])

            # Back: the rule is drawn across the window under the line read before.
            self.click_button(v, 1)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#read", 10))
            v.screenshot("marker")
            screen = chrome_screen.grab("marker")
            _, children, _ = v.info()
            rect = [c["rect"] for c in children if c["title"].startswith("#read")][0]
            left, top, right, bottom = rect
            rows = {}
            for x, y in screen.points(RED, (left, top, right, bottom)):
                rows[y] = rows.get(y, 0) + 1
            wide = [y for y, count in rows.items() if count > (right - left) // 2]
            self.assertEqual(len(wide), 3, "the rule is not 3 rows across: %r" % sorted(rows))
            self.assertEqual(self.lines(v, "#read").count(" "), 1)

            # Away again: the marker moves to the new place.
            self.click_button(v, 2)
            self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "#other", 10))
            peer.send("PRIVMSG #read :third while away")
            self.wait_line(v, "#read", "third while away")
            texts = self.lines(v, "#read")
            self.assertEqual(texts.count(" "), 1, texts)
            self.assertIn("third while away", texts[texts.index(" ") + 1])
            self.assertEqual(v.close(), 0)

    def test_a_window_in_a_minimised_frame_takes_the_marker(self):
        # The active window of a minimised frame is not looked at: the first line that comes
        # meanwhile gets the marker above it; back in the restored frame, none is added.
        v = self.launch(ini={"options": {"n0": "0", "n2": "0,0", "n7": "0"},
                             "marker": {"show": "on"}})
        self.assertEqual(v.cmd("/window -em @read"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@read", 10))
        self.assertEqual(v.cmd("/echo @read seen"), 1)
        self.assertEqual(self.lines(v, "@read"), ["seen"])
        self.assertEqual(v.cmd("/showvarn -n"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$appstate")[1] == "minimized", 10), v.eval("$appstate"))
        self.assertEqual(v.cmd("/echo @read while minimised"), 1)
        self.assertEqual(self.lines(v, "@read"), ["seen", " ", "while minimised"])
        self.assertEqual(v.cmd("/showvarn -r"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$appstate")[1] == "normal", 10), v.eval("$appstate"))
        self.assertEqual(self.active(v), "@read")
        self.assertEqual(v.cmd("/echo @read back"), 1)
        self.assertEqual(self.lines(v, "@read"), ["seen", " ", "while minimised", "back"])
        self.assertEqual(v.close(), 0)

    def test_a_marker_picture_lower_than_the_rule_repeats_down_it(self):
        # A rule 6 rows high drawn with a picture 2 rows high: green on the left half of each
        # 8 columns, magenta (left out) on the right half.
        ini = {"options": {"n0": "0", "n2": "0,0", "n7": "0"},
               "marker": {"show": "on", "size": "6", "colour": "4", "picture": "mark.bmp"}}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        chrome_screen.write_bmp(os.path.join(v.folder, "mark.bmp"), 8, 2,
                                lambda x, y: (255, 0, 255) if x >= 4 else GREEN)
        v.start()
        for name in ("@read", "@other"):
            self.assertEqual(v.cmd("/window -em " + name), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@other", 10))
        self.assertEqual(v.cmd("/echo @read while away"), 1)
        self.assertEqual(self.lines(v, "@read"), [" ", "while away"])
        self.assertEqual(v.cmd("/window -a @read"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.active(v) == "@read", 10))
        v.screenshot("marker-picture")
        screen = chrome_screen.grab("marker-picture")
        _, children, _ = v.info()
        left, top, right, bottom = [c["rect"] for c in children if c["title"] == "@read"][0]
        rows = {}
        for x, y in screen.points(GREEN, (left, top, right, bottom)):
            rows[y] = rows.get(y, 0) + 1
        striped = sorted(y for y, count in rows.items() if count > (right - left) // 4)
        self.assertEqual(len(striped), 6, "the rule is not 6 striped rows: %r" % striped)
        # Nothing but the picture and the window's white under it: no black row in the rule.
        for y in striped:
            self.assertFalse(screen.points(BLACK, (left + 8, y, right - 40, y + 1)),
                             "black in row %d of the rule" % y)
        self.assertEqual(v.close(), 0)


class HeldSender:
    """Offers `data` to a get: writes its first `first` bytes and holds the connection open
    until released, so that the transfer stays part done."""

    def __init__(self, data, first):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.release = threading.Event()

        def run():
            self.listener.settimeout(120)
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with conn:
                conn.sendall(data[:first])
                self.release.wait(300)
        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()

    def close(self):
        self.release.set()
        self.listener.close()
        self.thread.join(30)


class TransferButtons(dcc_peers.ScriptedDccTest):
    def test_a_transfer_button_shows_its_progress_only_with_include_dccs(self):
        blue = (0, 0, 252)   # palette colour 12, the progress fill
        for include in (1, 0):
            # Options n5 as in SwitchbarTest.connected(), "include DCCs" (its 15th value) set.
            values = "1,0,0,0,0,0,0,0,0,0,1,1,1,0,%d,0,0,0,0,0,24,120,6,5,4" % include
            with irc_peers.ScriptedServer(pong=True) as server:
                v = self.start(server, extra={"options": {"n5": values}},
                               extensions={"n0": "defaultEXTDIR:download\\"})
                peer = HeldSender(b"x" * 4000, 1000)
                self.addCleanup(peer.close)
                self.offer(server, "bob", "DCC SEND part.bin %d %d 4000"
                           % (dcc_peers.LOOPBACK, peer.port))
                self.assertTrue(varn_e2e.wait_until(
                    lambda: v.eval("$get(1).rcvd")[1] == "1000", 30), v.eval("$get(1).rcvd"))
                self.assertEqual(v.eval("$window(2)")[1], "Get bob part.bin")
                v.screenshot("transfer-%d" % include)
                screen = chrome_screen.grab("transfer-%d" % include)
                button = chrome_screen.switchbar_button(v, 1)
                fill = chrome_screen.bounds(screen.points(blue, button))
                if include:
                    # A quarter of the button is filled from its left.
                    self.assertIsNotNone(fill, "no progress on the transfer's button")
                    width = button[2] - button[0]
                    self.assertLessEqual(fill[0] - button[0], 4)
                    self.assertTrue(width // 5 <= fill[2] - fill[0] <= width * 3 // 10,
                                    "progress %r in %r" % (fill, button))
                else:
                    self.assertIsNone(fill, "the transfer has a button")
                    self.assertFalse(screen.points(BLACK, button), "a button after Status")
                peer.close()
                self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
