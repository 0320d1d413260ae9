"""How text looks and is kept, end to end: nick colours and a highlight in a channel on ngircd
(in the lines, in the nick list and on the screen), /font read back from the window and the
settings, /log with the exact session lines of its file, and the Ctrl+K colour-index popup
with real key presses."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#varn"
NO_EXIT_QUESTION = {"options": {"n0": "0", "n2": "0,0", "n7": "0"}}
RED = (255, 0, 0)      # palette colour 4
BLUE = (0, 0, 252)     # palette colour 12


def screen_pixels(v, label):
    """Counts of the exact colours of a screenshot of the whole display (as a PPM file)."""
    time.sleep(1)
    path = os.path.join(varn_e2e.OUT, "%s-%s.ppm" % (v.name, label))
    subprocess.run(["import", "-window", "root", "-depth", "8", path], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30, check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255", fields[:4]
    pixels = fields[4]
    counts = {}
    for colour in (RED, BLUE):
        counts[colour] = pixels.count(bytes(colour))
    return counts


class ColoursTest(varn_e2e.VarnTest):
    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def wait_line(self, v, window, text, timeout=15):
        found = varn_e2e.wait_until(
            lambda: [l for l in self.lines(v, window) if text in l], timeout)
        if not found:
            self.fail("no line with %r in %s; it holds:\n%r" % (text, window, self.lines(v, window)))
        return found[-1]

    def value(self, v, expression):
        return v.eval(expression)[1]

    def test_nick_and_highlight_colours_in_a_channel(self):
        ini = dict(NO_EXIT_QUESTION)
        ini["cnicks"] = {"n0": "Peer,12,,,0,0,0,0"}
        # Colour 5 is palette colour 4; flash with its message; message only; the word alarm.
        ini["highlight"] = {"n0": "5,1,0,0,,Alarm in the channel,alarm"}
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 30)
            self.wait_line(v, CHANNEL, "Now talking in")

            # The nick in a message line carries its colour; the nick list shows it too.
            peer.send("PRIVMSG %s :hello channel" % CHANNEL)
            line = self.wait_line(v, CHANNEL, "hello channel")
            self.assertIn("\x0312Peer\x0f", line)
            nicks = int(self.value(v, "$nick(%s,0)" % CHANNEL))
            colours = {self.value(v, "$nick(%s,%d)" % (CHANNEL, i)):
                       self.value(v, "$nick(%s,%d).color" % (CHANNEL, i))
                       for i in range(1, nicks + 1)}
            self.assertEqual(colours["Peer"], "12")
            self.assertEqual(colours["VarnTest"], self.value(v, "$colour(Listbox text)"))

            # A highlighted line arrives while another window is active.
            self.assertEqual(v.cmd("/query bob"), 1)
            peer.send("PRIVMSG %s :the alarm rings" % CHANNEL)
            self.wait_line(v, CHANNEL, "the alarm rings")
            self.assertEqual(self.value(v, "$highlight(the alarm rings).color"), "5")

            # On the screen: the line in palette colour 4, the nick in 12.
            self.assertEqual(v.cmd("/join " + CHANNEL), 1)
            counts = screen_pixels(v, "channel")
            v.screenshot("coloured-channel")
            self.assertGreater(counts[RED], 20, "no highlighted line on the screen")
            self.assertGreater(counts[BLUE], 20, "no coloured nick on the screen")
            self.assertEqual(v.close(), 0)

    def test_highlight_words_written_with_capitals_match_without_regard_to_case(self):
        # The single word list of earlier versions moves into the list as it was written;
        # a second entry written by hand.
        ini = dict(NO_EXIT_QUESTION)
        ini["text"] = {"highlight": "Alice,W*Rld"}
        ini["highlight"] = {"n1": "5,0,0,0,,,Bob"}
        v = self.launch(ini=ini)
        self.assertEqual(self.value(v, "$highlight(0)"), "2")
        rows = [
            # the text, the words of the entry it matches ("" for none)
            ("hi Alice", "alice,w*rld"),
            ("hi alice", "alice,w*rld"),
            ("HELLO WORLD", "alice,w*rld"),
            ("hi BOB", "bob"),
            ("hi bobby", ""),
        ]
        for text, words in rows:
            self.assertEqual(self.value(v, "$highlight(%s)" % text), words, text)
        self.assertEqual(v.close(), 0)

    def test_a_nick_mask_colours_a_user_whose_address_is_unknown(self):
        # A mask with wildcards is matched against the nick itself while no address of the
        # user is known (the NAMES reply and the message carry none).
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            server.send_line(":VarnTest!u@127.0.0.1 JOIN :#bots")
            server.send_line(":irc.test 353 VarnTest = #bots :VarnTest xbot other")
            server.send_line(":irc.test 366 VarnTest #bots :End of NAMES list.")
            if not varn_e2e.wait_until(lambda: self.value(v, "$nick(#bots,0)") == "3", 20):
                self.fail("the channel window did not open with its nicks")
            self.assertEqual(v.cmd("/cnick *bot 6"), 1)
            self.assertEqual(v.cmd("/cnick *!*@home.example 4"), 1)
            rows = [
                # nick, its rule's position, its colour in a message line
                ("xbot", "1", "\x0306xbot\x0f"),
                ("other", "0", None),
            ]
            for nick, position, coloured in rows:
                self.assertEqual(self.value(v, "$cnick(%s)" % nick), position, nick)
                server.send_line(":%s PRIVMSG #bots :words of %s" % (nick, nick))
                line = self.wait_line(v, "#bots", "words of " + nick)
                if coloured:
                    self.assertIn("<%s>" % coloured, line)
                else:
                    self.assertIn("<%s>" % nick, line)
            self.assertEqual(v.close(), 0)

    def test_a_nick_colour_rule_typed_with_commas_is_the_rule_read_back(self):
        # The stored form separates its fields with commas: a mask or modes typed with one
        # end there, so that the rule the program keeps is the one it reads at the next start.
        v = self.launch(ini=NO_EXIT_QUESTION)
        rows = [
            # the command, the rule's mask, colour, modes and levels as shown
            ("/cnick a,b* 4", "a 4  "),
            ("/cnick bob 5 @,+", "bob 5 @ "),
            ("/cnick -m2 carl 6 @ 10,20", "carl 6 @ 10 20"),
        ]
        shown = "$cnick(%d) $cnick(%d).colour $cnick(%d).modes $cnick(%d).levels"
        for position, (command, rule) in enumerate(rows, 1):
            self.assertEqual(v.cmd(command), 1, command)
            self.assertEqual(self.value(v, shown % ((position,) * 4)), rule, command)
        self.assertEqual(v.close(), 0)
        saved = varn_e2e.read_ini(v.ini)
        saved = {name: dict(saved[name]) for name in saved.sections()}
        again = self.launch(ini=saved)
        self.assertEqual(self.value(again, "$cnick(0)"), str(len(rows)))
        for position, (command, rule) in enumerate(rows, 1):
            self.assertEqual(self.value(again, shown % ((position,) * 4)), rule, command)
        self.assertEqual(again.close(), 0)

    def test_a_change_of_the_user_list_recolours_the_nick_list(self):
        # A rule for user level 10 only: each command that gives or takes the level gives
        # or takes the colour of the nick list's row at once.
        ini = dict(NO_EXIT_QUESTION, cnicks={"n0": ",4,,10,0,0,0,0"})
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            server.send_line(":VarnTest!u@127.0.0.1 JOIN :#levels")
            server.send_line(":irc.test 353 VarnTest = #levels :VarnTest xbot")
            server.send_line(":irc.test 366 VarnTest #levels :End of NAMES list.")
            if not varn_e2e.wait_until(lambda: self.value(v, "$nick(#levels,0)") == "2", 20):
                self.fail("the channel window did not open with its nicks")
            at = [i for i in (1, 2) if self.value(v, "$nick(#levels,%d)" % i) == "xbot"][0]
            xbot = "$nick(#levels,%d).color" % at
            plain = self.value(v, "$colour(Listbox text)")
            self.assertEqual(self.value(v, xbot), plain)
            rows = [
                # the command, xbot's colour after it
                ("/auser 10 xbot", "4"),
                ("/ruser xbot", plain),
                ("/auser 5,10 xbot", "4"),
                ("/rlevel 10", plain),
                ("/auser -a 10 xbot", "4"),
                ("/flush 10", "4"),      # xbot is in a channel: the entry stays
                ("/ruser 10 xbot", plain),   # the entry keeps level 5
                ("/ruser xbot", plain),
                # Once xbot's address is known, by an entry for the address.
                (":xbot!bot@home.example PRIVMSG #levels :hello", plain),
                ("/auser 10 *!*@home.example", "4"),
                ("/ruser *!*@home.example", plain),
                ("/auser 10 xbot", "4"),
            ]
            for command, colour in rows:
                if command.startswith(":"):
                    server.send_line(command)
                    self.wait_line(v, "#levels", "hello")
                else:
                    self.assertEqual(v.cmd(command), 1, command)
                self.assertEqual(self.value(v, xbot), colour, command)
                # and the row on the screen takes it at once.
                self.assertTrue(varn_e2e.wait_until(
                    lambda: (self.red_in_nick_list(v, "#levels") > 20) == (colour == "4"), 10),
                    command)
            self.assertEqual(v.close(), 0)

    def red_in_nick_list(self, v, channel):
        title = [c["title"] for c in v.info()[1] if c["title"].startswith(channel)][0]
        r = v.ctl("rect", title, 1061)
        self.assertEqual(r.returncode, 0, r.stderr)
        box = [int(x) for x in r.stdout.split()[0].split(",")]
        return len(chrome_screen.grab("nicklist").points(RED, box))

    def test_font_of_a_window_and_of_the_status_window(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        self.assertEqual(v.cmd("/query bob"), 1)
        varn_e2e.wait_until(lambda: self.value(v, "$window(bob)") == "bob", 10)
        self.assertEqual(v.cmd("/font bob 10 Courier New"), 1)
        self.assertEqual(self.value(v, "$window(bob).font"), "Courier New")
        self.assertEqual(self.value(v, "$window(bob).fontsize"), "10")
        self.assertEqual(v.cmd("/font -sb 14 Arial"), 1)
        self.assertEqual(self.value(v, "$window(Status Window).font"), "Arial")
        self.assertEqual(self.value(v, "$window(Status Window).fontbold"), "$true")
        v.screenshot("fonts")
        self.assertEqual(v.close(), 0)
        fonts = varn_e2e.read_ini(v.ini)["fonts"]
        self.assertEqual(fonts["fbob"], "Courier New,410,1")
        self.assertEqual(fonts["fstatus"], "Arial,714,1")

    def test_a_channel_with_a_font_of_its_own_keeps_it_when_the_channel_font_changes(self):
        ini = dict(NO_EXIT_QUESTION)
        ini["fonts"] = {"f#own": "Courier New,710,0"}
        with irc_peers.Ngircd() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$server")[1] != "", 30))
            for channel in ("#own", "#plain"):
                self.assertEqual(v.cmd("/join " + channel), 1)
                self.wait_line(v, channel, "Now talking in")
            self.assertEqual((self.value(v, "$window(#own).font"),
                              self.value(v, "$window(#own).fontsize")), ("Courier New", "10"))
            # The channel font set as the default for channels from #plain.
            self.assertEqual(v.cmd("/font -d #plain 14 Arial"), 1)
            self.assertEqual((self.value(v, "$window(#plain).font"),
                              self.value(v, "$window(#plain).fontsize")), ("Arial", "14"))
            self.assertEqual((self.value(v, "$window(#own).font"),
                              self.value(v, "$window(#own).fontsize")), ("Courier New", "10"))
            self.assertEqual(v.close(), 0)
        fonts = varn_e2e.read_ini(v.ini)["fonts"]
        self.assertEqual(fonts["f#own"], "Courier New,710,0")
        self.assertRegex(fonts["fchannel"], "^Arial,414,\\d+$")

    def test_a_query_named_as_a_font_kind_leaves_that_kinds_font_alone(self):
        # "fchannel" and "fstatus" hold the fonts of kinds of window: queries with the nicks
        # "channel" and "status" take the query font and keep a font set for them to
        # themselves; any other query keeps its font under its nick.
        ini = dict(NO_EXIT_QUESTION)
        ini["fonts"] = {"fchannel": "Arial,710,0", "fstatus": "Arial,711,0",
                        "fquery": "Courier New,409,0"}
        v = self.launch(ini=ini)
        for nick in ("channel", "Status", "Plain"):
            self.assertEqual(v.cmd("/query " + nick), 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda n=nick: self.value(v, "$query(%s)" % n) != "", 10), nick)
            self.assertEqual((self.value(v, "$window(%s).font" % nick),
                              self.value(v, "$window(%s).fontsize" % nick)),
                             ("Courier New", "9"), nick)
        self.assertEqual(v.cmd("/font channel 14 Arial"), 1)
        self.assertEqual(v.cmd("/font Plain 13 Arial"), 1)
        self.assertEqual((self.value(v, "$window(channel).font"),
                          self.value(v, "$window(channel).fontsize")), ("Arial", "14"))
        self.assertEqual(v.close(), 0)
        fonts = dict(varn_e2e.read_ini(v.ini)["fonts"])
        self.assertEqual((fonts["fchannel"], fonts["fstatus"], fonts["fquery"]),
                         ("Arial,710,0", "Arial,711,0", "Courier New,409,0"))
        self.assertRegex(fonts["fPlain"], "^Arial,413,\\d+$")

    def test_log_on_lines_off(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        self.assertEqual(v.cmd("/query bob"), 1)
        varn_e2e.wait_until(lambda: self.value(v, "$window(bob)") == "bob", 10)
        self.assertEqual(v.cmd("/log on bob"), 1)
        self.wait_line(v, "bob", "* Logging bob to '")
        self.assertEqual(v.cmd("/echo bob first \x02line"), 1)
        self.assertEqual(v.cmd("/echo bob second line"), 1)
        self.assertEqual(v.cmd("/log off bob"), 1)
        self.wait_line(v, "bob", "* Logging for bob halted")
        self.assertEqual(v.cmd("/echo bob not logged"), 1)
        with open(os.path.join(v.folder, "logs", "bob.log"), "rb") as f:
            text = f.read().decode("latin-1")
        # Without the time stamp option the banners carry no time and the lines no stamp.
        expected = ("\r\nSession Start\r\n"
                    + r"\* Logging bob to '[^\r\n]*\\logs\\bob\.log'\r\n"
                    + "first \x02line\r\nsecond line\r\n"
                    + "Session Close\r\n\r\n")
        self.assertRegex(text, "^" + expected + "$")
        self.assertEqual(v.close(), 0)

    def dialog(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def test_the_colors_dialog(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        # "Normal text" takes palette square 4 (squares 14.75 dialog units wide from x 7).
        varn_e2e.open_from_menu(v, 115, "Varn Colors")
        self.dialog(v, "Varn Colors", "select", 146, 11)
        self.dialog(v, "Varn Colors", "at", 250, 206, 73, 174)
        time.sleep(1)
        v.screenshot("colors-dialog")
        self.dialog(v, "Varn Colors", "click", 1)
        self.dialog(v, "Varn Colors", "gone")
        self.assertEqual(self.value(v, "$colour(Normal text)"), "4")
        # Cancel puts back what a click changed.
        varn_e2e.open_from_menu(v, 115, "Varn Colors")
        self.dialog(v, "Varn Colors", "select", 146, 7)
        self.dialog(v, "Varn Colors", "at", 250, 206, 147, 174)
        self.dialog(v, "Varn Colors", "click", 2)
        self.dialog(v, "Varn Colors", "gone")
        self.assertEqual(self.value(v, "$colour(Join text)"), "3")
        # Help opens the help file at the dialog's key; a missing file is said.
        varn_e2e.open_from_menu(v, 115, "Varn Colors")
        self.dialog(v, "Varn Colors", "click", 9)

        def reported():
            n = int(self.value(v, "$line(Status Window,0)"))
            return any(line.startswith("* Unable to open '") and line.endswith("\\varn.hlp'")
                       for line in (self.value(v, "$line(Status Window,%d)" % i)
                                    for i in range(1, n + 1)))
        self.assertTrue(varn_e2e.wait_until(reported, 15), "the missing help file was not said")
        self.dialog(v, "Varn Colors", "click", 2)
        self.dialog(v, "Varn Colors", "gone")
        self.assertEqual(v.close(), 0)
        stored = varn_e2e.read_ini(v.ini)["colours"]["n0"].split(",")
        self.assertEqual(len(stored), 26)
        self.assertEqual((stored[11], stored[7]), ("4", "3"))

    def colours_dialog_point(self, v, x, y):
        """The screen point of a point of the Colors dialog given in dialog units, scaled by
        where its list (x 60, y 7) and its Reset button (x 193, y 24) are."""
        def box(control):
            r = v.ctl("dialog", "Varn Colors", "rect", control)
            self.assertEqual(r.returncode, 0, r.stderr)
            return [int(n) for n in r.stdout.split()[:4]]
        items, reset = box(146), box(147)
        sx = (reset[0] - items[0]) / (193 - 60)
        sy = (reset[1] - items[1]) / (24 - 7)
        return int(items[0] + (x - 60) * sx), int(items[1] + (y - 7) * sy)

    def test_a_palette_colour_from_the_chooser_lasts_a_restart(self):
        green = (10, 200, 30)
        v = self.launch(ini=NO_EXIT_QUESTION)
        varn_e2e.open_from_menu(v, 115, "Varn Colors")
        # The right button on palette square 4 (squares 14.75 dialog units wide from x 7,
        # y 166 to 182) opens the colour chooser with the square's colour.
        chrome_screen.click(*self.colours_dialog_point(v, 7 + 4 * 14.75 + 6, 174), button=3)
        self.dialog(v, "Color", "wait")
        self.assertEqual([self.dialog(v, "Color", "gettext", c) for c in (706, 707, 708)],
                         ["255", "0", "0"])
        for control, value in zip((706, 707, 708), green):
            self.dialog(v, "Color", "settext", control, str(value))
        self.dialog(v, "Color", "click", 1)
        self.dialog(v, "Color", "gone")
        self.dialog(v, "Varn Colors", "click", 1)
        self.dialog(v, "Varn Colors", "gone")
        self.assertEqual(v.close(), 0)
        saved = varn_e2e.read_ini(v.ini)
        saved = {name: dict(saved[name]) for name in saved.sections()}
        # Only the changed slot is kept, as its COLORREF (0x00BBGGRR) in decimal.
        self.assertEqual(saved.get("rgb"), {"n4": str(30 << 16 | 200 << 8 | 10)})

        # Read back at the next start: colour 20 in a server's text shows palette slot 4.
        with irc_peers.ScriptedServer() as server:
            again = self.launch(ini=saved, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection()
            server.register("VarnTest")
            server.send_line(":Peer!peer@127.0.0.1 PRIVMSG VarnTest :\x0320%s" % ("#" * 40))
            self.wait_line(again, "Peer", "#" * 40)
            self.assertEqual(again.cmd("/query Peer"), 1)
            screen = chrome_screen.grab("palette-read-back")
            again.screenshot("palette-read-back")
            self.assertGreater(len(screen.points(green, (0, 0, screen.width, screen.height))),
                               100, "no text in the chosen colour")
            self.assertEqual(again.close(), 0)

    def test_the_font_chooser_for_the_status_window(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        varn_e2e.open_from_menu(v, 114, "Varn Font")
        # The Status window has no "Set as default".
        self.assertEqual(self.dialog(v, "Varn Font", "visible", 102), "0")
        self.dialog(v, "Varn Font", "select", 1136, 0)
        time.sleep(0.5)
        face = self.dialog(v, "Varn Font", "gettext", 1136)
        self.assertTrue(face)
        self.dialog(v, "Varn Font", "settext", 1138, "11")
        self.dialog(v, "Varn Font", "click", 1)
        self.dialog(v, "Varn Font", "gone")
        self.assertEqual(self.value(v, "$window(Status Window).font"), face)
        self.assertEqual(self.value(v, "$window(Status Window).fontsize"), "11")
        self.assertEqual(v.close(), 0)
        self.assertRegex(varn_e2e.read_ini(v.ini)["fonts"]["fstatus"], "^%s,411,\\d+$" % face)

    def test_ctrl_k_opens_the_colour_index_popup(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")

        def popups():
            out = input_keys.xdotool("search", "--onlyvisible", "--name", "Varn Color index")
            return [w for w in out.split() if w.strip()]

        keys.key("ctrl+k")
        self.assertTrue(varn_e2e.wait_until(popups, 10), "no colour-index popup")
        # Digits and the comma reach the editbox and keep the popup open.
        keys.type("4,1")
        editbox = "$editbox(Status Window)"
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.value(v, editbox) == "\x034,1", 10), repr(self.value(v, editbox)))
        self.assertEqual(len(popups()), 1)
        v.screenshot("colour-popup")
        # A second Ctrl+K leaves exactly one popup; a letter closes it.
        keys.key("ctrl+k")
        time.sleep(1)
        self.assertEqual(len(popups()), 1)
        keys.type("x")
        self.assertTrue(varn_e2e.wait_until(lambda: not popups(), 10), "the popup stayed open")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
