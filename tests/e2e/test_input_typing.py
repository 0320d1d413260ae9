"""Typing into the running program with real key presses: commands and history in the Status
window, control-code keys, function-key aliases, a popup item chosen with the keyboard, and
talking and completing nicks in a channel on a local server."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402

CHANNEL = "#varn"
STATUS = "Status Window"
# No question when the program closes while connected.
NO_EXIT_QUESTION = {"options": {"n7": "0"}}


def ini_file(folder, name, section, lines):
    with open(os.path.join(folder, name), "w", newline="\r\n") as f:
        f.write("[%s]\n" % section)
        for i, line in enumerate(lines):
            f.write("n%d=%s\n" % (i, line))


class TypingTest(varn_e2e.VarnTest):
    def start(self, ini=None, args=(), files=()):
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        for name, section, lines in files:
            ini_file(v.folder, name, section, lines)
        return v.start(args)

    def value(self, v, text):
        n, result = v.eval(text)
        self.assertEqual(n, 1, text)
        return result

    def lines(self, v, window):
        count = self.value(v, "$line(%s,0)" % window)
        return [self.value(v, "$line(%s,%d)" % (window, i))
                for i in range(1, int(count or 0) + 1)]

    def wait_line(self, v, window, text, timeout=15):
        found = varn_e2e.wait_until(lambda: any(text in line for line in self.lines(v, window)),
                                    timeout)
        if not found:
            self.fail("no line with %r in %s:\n%s" % (text, window,
                                                      "\n".join(self.lines(v, window))))

    def wait_editbox(self, v, window, expected, timeout=10):
        text = "$editbox(%s)" % window
        if not varn_e2e.wait_until(lambda: self.value(v, text) == expected, timeout):
            self.fail("editbox of %s holds %r, expected %r" % (window, self.value(v, text),
                                                              expected))

    def test_typing_in_the_status_window(self):
        v = self.start(files=[
            ("aliases.ini", "aliases", ["F2 /echo -s F2 ran with $len($1-) parameters"]),
            ("popups.ini", "mpopup", ["Say hello:/echo -s popup item ran", "-",
                                      "Other:/echo -s the other item"]),
        ])
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")

        keys.type("/echo -s typed by keys")
        self.wait_editbox(v, STATUS, "/echo -s typed by keys")
        keys.key("Return")
        self.wait_line(v, STATUS, "typed by keys")
        self.wait_editbox(v, STATUS, "")

        # Up recalls the line, Down goes back to the empty editbox.
        keys.key("Up")
        self.wait_editbox(v, STATUS, "/echo -s typed by keys")
        keys.key("Down")
        self.wait_editbox(v, STATUS, "")

        # Ctrl+B puts the bold code at the caret, once for the press.
        keys.type("bold")
        keys.key("ctrl+b")
        self.wait_editbox(v, STATUS, "bold\x02")
        self.assertEqual(self.value(v, "$len($editbox(%s))" % STATUS), "5")
        keys.key(*["BackSpace"] * 5)
        self.wait_editbox(v, STATUS, "")

        # F2 runs the alias F2.
        keys.key("F2")
        self.wait_line(v, STATUS, "F2 ran with 0 parameters")

        # A right click opens the Status popup of the popup file; the keyboard picks the
        # first item.
        keys.right_click_text("Status")
        keys.key("Down", "Return")
        self.wait_line(v, STATUS, "popup item ran")
        v.screenshot("typed")
        self.assertEqual(v.close(), 0)

    def test_scrolling_past_either_end_beeps(self):
        v = self.start()
        for i in range(80):
            self.assertEqual(v.cmd("/echo -s filler line %d" % i), 1)
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        bells = x_bell.BellCounter()
        self.addCleanup(bells.close)
        # The window shows the end of its text at first. Each key, and whether it rings: a
        # line or a page past either end does, Ctrl+Home, Ctrl+End and a scroll inside do not.
        cases = [("Next", True), ("ctrl+Next", True), ("Prior", False), ("ctrl+Home", False),
                 ("Prior", True), ("ctrl+Prior", True), ("ctrl+Next", False), ("ctrl+End", False),
                 ("Next", True)]
        expected = 0
        for key, rings in cases:
            keys.key(key)
            if rings:
                expected += 1
                if not varn_e2e.wait_until(lambda: bells.count() >= expected, 15):
                    self.fail("%s rang no bell (%d rung, %d expected)"
                              % (key, bells.count(), expected))
        # The last key rang: every key before it was taken, and none rang more.
        self.assertEqual(expected, bells.count())
        self.assertEqual(v.close(), 0)

    def test_position_entries_of_the_frame_system_menu(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")

        def stored():
            ini = varn_e2e.read_ini(v.ini)
            main = ini.get("windows", "main") if ini.has_option("windows", "main") else None
            n5 = ini.get("options", "n5") if ini.has_option("options", "n5") else ""
            return main, n5.split(",")[0]

        def frame_rect():
            return v.info()[0]["rect"]

        # Position > Remember: the flag is saved and so is the frame's placement.
        left, top, right, bottom = frame_rect()
        keys.key("alt+space", "p", "Down", "Return")
        placement = "%d,%d,%d,%d,0" % (left, right - left, top, bottom - top)
        if not varn_e2e.wait_until(lambda: (stored()[0] or "").startswith(placement)
                                   and stored()[1] == "1", 15):
            self.fail("after Remember: %r, expected %r and the flag 1" % (stored(), placement))
        # Moved away, Position > Reset puts the frame back where it was remembered.
        input_keys.xdotool("windowmove", "--sync", keys.frame_window(), 40, 30)
        self.assertTrue(varn_e2e.wait_until(lambda: frame_rect()[0] != left, 15))
        keys.focus_editbox("Status")
        keys.key("alt+space", "p", "Return")
        if not varn_e2e.wait_until(lambda: frame_rect() == [left, top, right, bottom], 15):
            self.fail("after Reset the frame is at %r, expected %r"
                      % (frame_rect(), [left, top, right, bottom]))
        # Position > Forget clears the flag.
        keys.key("alt+space", "p", "Down", "Down", "Return")
        if not varn_e2e.wait_until(lambda: stored()[1] == "0", 15):
            self.fail("after Forget: %r" % (stored(),))
        self.assertEqual(v.close(), 0)

    def test_on_top_of_the_frame_system_menu_is_kept_in_the_options(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")

        def on_top():
            ini = varn_e2e.read_ini(v.ini)
            n5 = ini.get("options", "n5") if ini.has_option("options", "n5") else ""
            fields = n5.split(",")
            return fields[1] if len(fields) > 1 else None

        # "On Top" turns the frame's switch on and saves it, and the second time off.
        for expected in ("1", "0"):
            keys.key("alt+space", "o")
            if not varn_e2e.wait_until(lambda: on_top() == expected, 15):
                self.fail("after On Top the stored switch is %r, expected %r"
                          % (on_top(), expected))
        self.assertEqual(v.close(), 0)

    def test_a_frame_stored_on_top_shows_on_top_checked(self):
        # The frame starts on top as stored; its system menu's "On Top" carries the mark, so
        # that choosing it (taking the frame off the top) is what the user sees.
        v = self.start(ini={"options": {"n0": "0", "n2": "0,0", "n5": "0,1"}})

        def checked():
            item = varn_e2e.dialog_menu_item(v, "(frame)", 161)
            self.assertIsNotNone(item, "no On Top item in the frame's system menu")
            self.assertEqual(item["text"], "&On Top")
            return item["checked"]
        self.assertTrue(checked(), "On Top is not checked on a frame that starts on top")
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.key("alt+space", "o")
        self.assertTrue(varn_e2e.wait_until(lambda: not checked(), 15),
                        "On Top stayed checked after it took the frame off the top")
        n5 = varn_e2e.read_ini(v.ini).get("options", "n5").split(",")
        self.assertEqual(n5[1], "0")
        self.assertEqual(v.close(), 0)

    def join_with_peer(self, server, peer):
        """The peer in the channel, then the program joined there with the keyboard in the
        channel's editbox. The program and its keys."""
        peer.register("Peer")
        peer.send("JOIN " + CHANNEL)
        peer.wait_for_line(lambda l: " 366 " in l)
        v = self.start(ini=NO_EXIT_QUESTION,
                       args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
        peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)
        varn_e2e.wait_until(lambda: self.value(v, "$line(%s,0)" % CHANNEL) not in ("", "0"), 15)
        keys = input_keys.InputKeys(v)
        keys.focus_editbox(CHANNEL)
        return v, keys

    def test_talking_in_a_channel(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.join_with_peer(server, peer)

            # A command typed in the channel reaches the server.
            mark = peer.mark()
            keys.type("/privmsg %s hello by keys" % CHANNEL)
            keys.key("Return")
            peer.wait_for_line(lambda l: ("PRIVMSG %s :hello by keys" % CHANNEL) in l, 15,
                               since=mark)

            # Tab completes a nick of the nick list.
            keys.type("pe")
            keys.key("Tab")
            self.wait_editbox(v, CHANNEL, "Peer")
            v.screenshot("channel")
            self.assertEqual(v.close(), 0)

    def test_text_typed_in_a_channel_is_said_there(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.join_with_peer(server, peer)
            mark = peer.mark()
            keys.type("plain words typed")
            keys.key("Return")
            peer.wait_for_line(lambda l: ("PRIVMSG %s :plain words typed" % CHANNEL) in l, 15,
                               since=mark)
            self.assertEqual(v.close(), 0)

    def test_tab_brings_back_the_nicks_messaged(self):
        # /msg fills the "/msg" nick history: Tab in an empty editbox cycles through it,
        # newest first, then an empty editbox; Ctrl+D takes the nick shown out of it.
        with irc_peers.ScriptedServer() as server:
            v = self.start(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            if not varn_e2e.wait_until(lambda: self.value(v, "$server") != "", 20):
                self.fail("the program did not register")
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Status")
            for nick in ("dora", "emil"):
                mark = server.mark()
                keys.type("/msg %s hello" % nick)
                keys.key("Return")
                server.wait_for_line("PRIVMSG %s :hello" % nick, 15, since=mark)
                self.wait_editbox(v, STATUS, "")
            steps = [
                # the key, what the editbox holds after it
                ("Tab", "/msg emil "),
                ("Tab", "/msg dora "),
                ("Tab", ""),
                ("Tab", "/msg emil "),
                ("Tab", "/msg dora "),
                # Ctrl+D takes dora out; the cycle then goes on past emil, and round again
                # without dora.
                ("ctrl+d", ""),
                ("Tab", ""),
                ("Tab", "/msg emil "),
                ("Tab", ""),
                ("Tab", "/msg emil "),
            ]
            for key, expected in steps:
                keys.key(key)
                self.wait_editbox(v, STATUS, expected)
            # Typing after a nick the cycle showed ends the cycle: Tab then keeps the line
            # typed (nothing completes "hello" here), and the key after it lands in it.
            keys.type("hello")
            self.wait_editbox(v, STATUS, "/msg emil hello")
            keys.key("Tab")
            keys.type("!")
            self.wait_editbox(v, STATUS, "/msg emil hello!")
            self.assertEqual(v.close(), 0)

    def test_a_letter_typed_in_the_nick_list_selects_the_next_nick_it_begins(self):
        # The nick list selects several nicks at once; a letter typed in it selects the next
        # nick after the caret that begins with it, that nick alone, however the list was
        # reached and whatever was selected before.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            if not varn_e2e.wait_until(lambda: self.value(v, "$server") != "", 20):
                self.fail("the program did not register")
            server.send_line(":VarnTest!varn@127.0.0.1 JOIN :%s" % CHANNEL)
            server.send_line(":irc.test 353 VarnTest = %s :@bob VarnTest alice carl dave cora"
                             % CHANNEL)
            server.send_line(":irc.test 366 VarnTest %s :End of /NAMES list." % CHANNEL)
            if not varn_e2e.wait_until(lambda: self.value(v, "$nick(%s,0)" % CHANNEL) == "6",
                                       20):
                self.fail("the nick list was not filled")

            def selected():
                count = int(self.value(v, "$snick(%s,0)" % CHANNEL) or 0)
                return [self.value(v, "$snick(%s,%d)" % (CHANNEL, i))
                        for i in range(1, count + 1)]

            def expect(nicks, after):
                if not varn_e2e.wait_until(lambda: selected() == nicks, 10):
                    self.fail("after %s the nick list selects %r, not %r"
                              % (after, selected(), nicks))

            keys = input_keys.InputKeys(v)
            keys.focus_editbox(CHANNEL)
            # The rows: @bob, alice, carl, cora, dave, VarnTest. Ctrl+Tab brings the keys to
            # the list with nothing selected.
            keys.key("ctrl+Tab")
            steps = [
                # the letter, the nicks selected after it
                ("c", ["carl"]),
                ("c", ["cora"]),
                ("d", ["dave"]),
                ("a", ["alice"]),
                # "@bob" begins with its prefix: nothing begins with b, nothing changes.
                ("b", ["alice"]),
                ("c", ["carl"]),
            ]
            for letter, nicks in steps:
                keys.type(letter)
                expect(nicks, "typing %r" % letter)
            # A nick chosen with the mouse: the letter then takes the selection from it.
            _, children, _ = v.info()
            title = [c["title"] for c in children if c["title"].startswith(CHANNEL)][0]
            r = v.ctl("rect", title, 1061)
            self.assertEqual(r.returncode, 0, r.stderr)
            left, top, right, _ = [int(x) for x in r.stdout.split()[0].split(",")]
            keys.click((left + right) // 2, top + 6)
            expect(["bob"], "a click on the first row")
            keys.type("d")
            expect(["dave"], "typing 'd' after the click")
            # Enter in the list is its double click, on that nick alone: its query opens.
            keys.key("Return")
            if not varn_e2e.wait_until(lambda: self.value(v, "$query(0)") == "1", 15):
                self.fail("Enter opened %s queries" % self.value(v, "$query(0)"))
            self.assertEqual(self.value(v, "$query(1)"), "dave")
            self.assertEqual(v.close(), 0)

    def test_tab_completes_nicks_of_the_notify_list(self):
        # In the Status window and in a query, a word that nothing else completes is completed
        # from the notify list, entry after entry; past the last match Tab keeps the word (and
        # beeps), and the Tab after it starts at the first again. The query's own partner
        # comes first there.
        with irc_peers.ScriptedServer() as server:
            v = self.start(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            if not varn_e2e.wait_until(lambda: self.value(v, "$server") != "", 20):
                self.fail("the program did not register")
            for nick in ("foobar", "fozzy"):
                self.assertEqual(v.cmd("/notify " + nick), 1)
            self.assertEqual(self.value(v, "$notify(0)"), "2")
            server.send_line(":Bobby!b@h PRIVMSG VarnTest :hello")
            if not varn_e2e.wait_until(lambda: self.value(v, "$query(1)") == "Bobby", 20):
                self.fail("the query did not open")
            keys = input_keys.InputKeys(v)
            cases = [
                # window, typed text, what the editbox holds after each Tab
                ("Status", STATUS, "hi fo", ["hi foobar", "hi fozzy", "hi fozzy", "hi foobar"]),
                ("Bobby", "Bobby", "hi fo", ["hi foobar", "hi fozzy"]),
                ("Bobby", "Bobby", "hi bo", ["hi Bobby"]),
            ]
            for title, window, typed, expected in cases:
                keys.focus_editbox(title)
                keys.key("ctrl+a", "BackSpace")
                self.wait_editbox(v, window, "")
                keys.type(typed)
                self.wait_editbox(v, window, typed)
                for text in expected:
                    keys.key("Tab")
                    self.wait_editbox(v, window, text)
            self.assertEqual(v.close(), 0)

    def test_input_event_can_swallow_a_line(self):
        v = self.start(ini={"rfiles": {"n2": "script.ini"}}, files=[
            ("script.ini", "script", ["on *:INPUT:*:{", "  if ($1 == hi) halt", "}"]),
        ])
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.type("/echo -s first line")
        keys.key("Return")
        self.wait_line(v, STATUS, "first line")
        keys.type("hi there")
        keys.key("Return")
        keys.type("/echo -s after the halted line")
        keys.key("Return")
        self.wait_line(v, STATUS, "after the halted line")
        self.assertFalse(any("hi there" in line for line in self.lines(v, STATUS)))
        self.assertEqual(v.close(), 0)

    def test_text_for_a_chat_not_yet_connected_is_refused_before_input(self):
        v = self.start(ini={"options": {"n7": "0"}, "rfiles": {"n2": "script.ini"}}, files=[
            ("script.ini", "script", ["on *:INPUT:*:set %input %input < $+ $1- $+ >"]),
        ])
        with irc_peers.ScriptedServer(pong=True) as server:
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.wait_for_connection(30)
            server.register("VarnTest")
            # Answered after the welcome lines: they have been handled.
            server.send_line("PING :welcomed")
            server.wait_for_line(lambda l: l.startswith("PONG") and "welcomed" in l, 30)
            # An offer nobody has answered: the chat window waits, unconnected.
            self.assertEqual(v.cmd("/dcc chat Peer"), 1)
            server.wait_for_line(lambda l: "DCC CHAT" in l, 30)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Chat Peer")
            keys.type("nobody hears this")
            keys.key("Return")
            keys.type("/set %after done")
            keys.key("Return")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("%after") == (1, "done"), 20))
            # Only the command line reached the INPUT event.
            self.assertEqual(self.value(v, "%input"), "</set %after done>")
            self.assertEqual(v.close(), 0)

    def test_short_inputs_control_codes_and_ctrl_enter(self):
        v = self.start(ini={"options": {"n7": "0"}})
        with irc_peers.ScriptedServer(pong=True) as server:
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.wait_for_connection(30)
            server.register("VarnTest")
            server.send_line(":VarnTest!me@here.example JOIN #c")
            keys = input_keys.InputKeys(v)
            varn_e2e.wait_until(lambda: v.eval("$chan(0)") == (1, "1"), 30)
            keys.focus_editbox("#c")
            # Ctrl+Enter says a line that begins with "/" as it stands.
            keys.type("/join #x")
            keys.key("ctrl+Return")
            server.wait_for_line("PRIVMSG #c :/join #x", 30)
            keys.type("/echo #c second line")
            keys.key("Return")
            self.wait_line(v, "#c", "second line")
            # "/" alone brings back the previous line of the history, "/!" the last line.
            keys.type("/")
            keys.key("Return")
            self.wait_editbox(v, "#c", "/echo #c second line")
            keys.key("ctrl+a", "BackSpace")
            keys.type("/!")
            keys.key("Return")
            self.wait_editbox(v, "#c", "/echo #c second line")
            keys.key("ctrl+a", "BackSpace")
            self.wait_editbox(v, "#c", "")
            # Ctrl+Shift+B puts two bold codes with the caret between them; a code typed on
            # a selection encloses it.
            keys.key("ctrl+shift+b")
            keys.type("in")
            self.wait_editbox(v, "#c", "\x02in\x02")
            keys.key("ctrl+a", "BackSpace")
            keys.type("word")
            keys.key("shift+Home", "ctrl+u")
            self.wait_editbox(v, "#c", "\x1fword\x1f")
            keys.key("x")
            self.wait_editbox(v, "#c", "\x1fx\x1f")
            self.assertEqual(v.close(), 0)

    def test_script_menu_item_runs_from_the_popup(self):
        v = self.start(ini={"rfiles": {"n2": "script.ini"}}, files=[
            ("popups.ini", "mpopup", ["From the file:/echo -s file item ran"]),
            ("script.ini", "script", ["menu status {", "From the script:{",
                                      "  /echo -s script item ran", "}", "}"]),
        ])
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.right_click_text("Status")
        # The file's item, the separator, then the script's item.
        keys.key("Down", "Down", "Return")
        self.wait_line(v, STATUS, "script item ran")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
