"""The child windows in the running program: their names and lookup with hostile names from a
server, their placements kept in [windows] and read back at the next start, their popup menus
built from popup files, the message-waiting flash, and a window's buffer saved (and logged) from
its system menu."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402

# No question when the program closes while connected.
INI = {"options": {"n7": "0"}}


def options_n6(flash_channel=0, beep_channel=0, beep_private=0):
    """The default [options] n6 with the flash and beep fields of channel and private messages
    set."""
    fields = [1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300,
              30, 10, 0, 0, 1, 1]
    fields[10], fields[14], fields[15] = flash_channel, beep_channel, beep_private
    return ",".join(str(f) for f in fields)


class ChildWindowsTest(varn_e2e.VarnTest):
    def value(self, v, text):
        n, result = v.eval(text)
        self.assertEqual(n, 1, text)
        return result

    def connect(self, server, ini=None):
        """The program on the scripted server, registered."""
        v = self.launch(ini=ini or INI, args=["-s", "127.0.0.1:%d" % server.port])
        server.register("VarnTest")
        if not varn_e2e.wait_until(lambda: self.value(v, "$server") != "", 20):
            self.fail("the program did not register")
        return v

    def queries_from(self, v, server, nicks):
        """Each nick sends a private message; waits until a query is open for each."""
        for nick in nicks:
            server.send_line(":%s!o@h PRIVMSG VarnTest :hello" % nick)
        if not varn_e2e.wait_until(lambda: self.value(v, "$query(0)") == str(len(nicks)), 20):
            self.fail("the queries did not open: %r" % self.titles(v))

    def titles(self, v):
        return [child["title"] for child in v.info()[1]]

    def status_title_names(self, v, nick):
        head = "Status: " + nick
        return any(t == head or t.startswith(head + " ") for t in self.titles(v))

    def test_messages_from_a_nick_too_long_for_a_window_name_share_one_query(self):
        # The window's name is the nick's first 250 characters and "..."; every later
        # message of that nick goes to the same window instead of opening another.
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server)
            nick = "Q" * 300
            for i in range(3):
                server.send_line(":%s!o@h PRIVMSG VarnTest :word%d" % (nick, i))
            server.send_line(":Other!o@h PRIVMSG VarnTest :last")
            if not varn_e2e.wait_until(lambda: self.value(v, "$query(Other)") == "Other", 20):
                self.fail("the last query did not open: %r" % self.titles(v))
            self.assertEqual(self.value(v, "$query(0)"), "2", self.titles(v))
            self.assertEqual(self.value(v, "$query(1)"), "Q" * 250 + "...")
            lines = self.value(v, "$line($query(1),0)")
            text = " ".join(self.value(v, "$line($query(1),%d)" % i)
                            for i in range(1, int(lines) + 1))
            for i in range(3):
                self.assertIn("word%d" % i, text)
            self.assertEqual(v.close(), 0)

    def test_a_custom_window_made_with_a_name_too_long_is_found_by_that_name(self):
        # The window is named with the first 250 characters and "..."; $window and
        # /close -@ find it by the name it was made with as /echo does, and masks still match.
        v = self.launch()
        long = "@" + "W" * 299
        cut = long[:250] + "..."
        self.assertEqual(v.cmd("/window %s" % long), 1)
        self.assertEqual(v.cmd("/window @short"), 1)
        self.assertEqual(v.cmd("/echo %s written" % long), 1)
        self.assertEqual(self.value(v, "$line(%s,1)" % long), "written")
        for text, expected in (("$window(%s)" % long, cut), ("$window(%s,0)" % long, "1"),
                               ("$window(%s)" % cut, cut), ("$window(@W*)", cut),
                               ("$window(%s*,0)" % long[:100], "1"),
                               ("$window(@*,0)", "2")):
            self.assertEqual(self.value(v, text), expected, text[:40])
        self.assertEqual(v.cmd("/close -@ %s" % long), 1)
        if not varn_e2e.wait_until(lambda: self.value(v, "$window(@W*,0)") == "0", 20):
            self.fail("/close -@ left the window: %r" % self.titles(v))
        self.assertEqual(self.value(v, "$window(@short)"), "@short")
        self.assertEqual(v.close(), 0)

    def test_the_nick_list_stands_where_its_channel_key_or_dialog_puts_it(self):
        # [nicklist] gives a channel's side and width when its window opens; the window
        # menu's Nick List dialog changes them, writes them back and lays the window out.
        ini = dict(INI, nicklist={"#left": "left,120", "#off": "off,90"})
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server, ini)
            for channel in ("#left", "#off", "#room"):
                server.send_line(":VarnTest!u@h JOIN :%s" % channel)
                server.send_line(":Peer!p@h JOIN :%s" % channel)
            if not varn_e2e.wait_until(lambda: self.value(v, "$nick(#room,0)") == "2", 20):
                self.fail("the channels did not fill: %r" % self.titles(v))

            def placed(channel):
                """(side, width, shown) of the channel's nick list."""
                child = next(c for c in v.info()[1] if c["title"].startswith(channel + " "))
                r = v.ctl("rect", child["title"], 1061)
                self.assertEqual(r.returncode, 0, r.stderr)
                box, shown = r.stdout.split()
                left, _, right, _ = [int(n) for n in box.split(",")]
                middle = (child["rect"][0] + child["rect"][2]) // 2
                return ("left" if right < middle else "right", right - left, shown == "1")
            self.assertEqual(placed("#left"), ("left", 120, True))
            self.assertFalse(placed("#off")[2])
            self.assertEqual(placed("#room"), ("right", 100, True))
            keys = input_keys.InputKeys(v)
            rows = [
                # the side's radio button, width typed, placement, the key written
                (102, "150", ("left", 150, True), "left,150"),
                (103, "150", None, "off,150"),
                (101, "80", ("right", 80, True), "right,80"),
            ]
            for button, width, where, written in rows:
                keys.focus_editbox("#room")
                left, top, _, _ = keys.child_rect("#room")
                keys.click(left + 12, top + 12)
                keys.key("k")
                r = v.ctl("dialog", "Nick List", "wait")
                self.assertEqual(r.returncode, 0, r.stderr)
                box = [int(n) for n in v.ctl("dialog", "Nick List", "rect", button).stdout.split()]
                keys.click(box[0] + 6, (box[1] + box[3]) // 2)
                self.assertTrue(varn_e2e.wait_until(lambda: v.ctl(
                    "dialog", "Nick List", "checked", button).stdout.strip() == "1", 15), button)
                for step in (("settext", 104, width), ("click", 1), ("gone",)):
                    r = v.ctl("dialog", "Nick List", *step)
                    self.assertEqual(r.returncode, 0, "%s: %s" % (step, r.stderr))
                if where:
                    self.assertTrue(varn_e2e.wait_until(lambda: placed("#room") == where, 15),
                                    placed("#room"))
                else:
                    self.assertTrue(varn_e2e.wait_until(lambda: not placed("#room")[2], 15))
                with open(v.ini, encoding="latin-1") as f:
                    self.assertIn("#room=" + written, f.read().split())
            self.assertEqual(v.close(), 0)

    def test_a_nick_change_to_a_nick_too_long_for_the_nick_list(self):
        # The change is shown in every channel the user shares; the query follows the new
        # nick (by its cut name when it is too long for a window); the nick lists, which hold
        # no nick of 100 characters or more, and the address list no longer hold the old nick.
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server)
            for channel in ("#room", "#hall"):
                server.send_line(":VarnTest!u@h JOIN :%s" % channel)
                server.send_line(":Peer!p@h JOIN :%s" % channel)
                server.send_line(":Other!o@h JOIN :%s" % channel)
            for peer in ("Peer", "Other"):
                server.send_line(":%s!x@h PRIVMSG VarnTest :hello" % peer)
                if not varn_e2e.wait_until(lambda: self.value(v, "$query(%s)" % peer) == peer,
                                           20):
                    self.fail("the query did not open: %r" % self.titles(v))
            self.assertEqual(self.value(v, "$nick(#hall,0)"), "3")
            self.assertEqual(self.value(v, "$ial(Peer!*,0)"), "1")
            # (old nick, new nick, the query's number and its name after the change)
            cases = [("Peer", "N" * 120, 1, "N" * 120),
                     ("Other", "O" * 300, 2, "O" * 250 + "...")]
            for old, new, number, query in cases:
                server.send_line(":%s!p@h NICK :%s" % (old, new))
                for channel in ("#room", "#hall"):
                    if not varn_e2e.wait_until(lambda: self.value(
                            v, "$fline(%s,*%s is now known as*,0)" % (channel, old)) == "1", 20):
                        self.fail("no line for the nick change of %s in %s" % (old, channel))
                    line = self.value(v, "$line(%s,$fline(%s,*%s is now known as*,1))"
                                      % (channel, channel, old))
                    self.assertTrue(line.endswith("*** %s is now known as %s" % (old, new)),
                                    line)
                self.assertEqual(self.value(v, "$query(%s)" % old), "")
                self.assertEqual(self.value(v, "$query(%d)" % number), query)
                self.assertEqual(self.value(v, "$ial(%s!*,0)" % old), "0")
            for channel in ("#room", "#hall"):
                self.assertEqual(self.value(v, "$nick(%s,0)" % channel), "1")
                self.assertEqual(self.value(v, "$nick(%s,1)" % channel), "VarnTest")
            self.assertEqual(self.value(v, "$query(%s)" % ("N" * 120)), "N" * 120)
            # Later messages of the renamed users go to the queries that followed them.
            for _, new, number, _ in cases:
                server.send_line(":%s!p@h PRIVMSG VarnTest :still here" % new)
                if not varn_e2e.wait_until(lambda: self.value(
                        v, "$fline($query(%d),*still here*,0)" % number) == "1", 20):
                    self.fail("the message did not reach the query: %r" % self.titles(v))
            self.assertEqual(self.value(v, "$query(0)"), "2")
            self.assertEqual(v.close(), 0)

    def test_the_server_renames_the_client_to_a_nick_too_long_for_the_nick_list(self):
        # The client's own nick is kept whole: $me, the Status title and the echo of its own
        # lines carry it, and lines from the server under it are the client's own.
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server)
            long = "M" * 120
            server.send_line(":VarnTest!u@h JOIN :#room")
            server.send_line(":Peer!p@h JOIN :#room")
            server.send_line(":Peer!p@h PRIVMSG VarnTest :hello")
            if not varn_e2e.wait_until(lambda: self.value(v, "$query(Peer)") == "Peer", 20):
                self.fail("the query did not open: %r" % self.titles(v))
            server.send_line(":VarnTest!u@h NICK :%s" % long)
            if not varn_e2e.wait_until(lambda: self.value(
                    v, "$fline(Status Window,*Your nick is now*,0)") == "1", 20):
                self.fail("no line for the own nick change")
            line = self.value(v, "$line(Status Window,$fline(Status Window,*Your nick is now*,1))")
            self.assertTrue(line.endswith("*** Your nick is now %s" % long), line)
            line = self.value(v, "$line(#room,$fline(#room,*is now known as*,1))")
            self.assertTrue(line.endswith("*** VarnTest is now known as %s" % long), line)
            self.assertEqual(self.value(v, "$me"), long)
            self.assertTrue(self.status_title_names(v, long), self.titles(v))
            # The nick list holds no nick that long: the client's old entry left it.
            self.assertEqual(self.value(v, "$nick(#room,0)"), "1")
            self.assertEqual(self.value(v, "$nick(#room,1)"), "Peer")
            mark = server.mark()
            self.assertEqual(v.cmd("/msg Peer said by me"), 1)
            server.wait_for_line("PRIVMSG Peer :said by me", 20, since=mark)
            line = self.value(v, "$line(Peer,$fline(Peer,*said by me*,1))")
            self.assertTrue(line.endswith("<%s> said by me" % long), line)
            # Lines from the server under the long nick are the client's own.
            server.send_line(":%s!u@h PART #room" % long)
            if not varn_e2e.wait_until(lambda: self.value(v, "$chan(0)") == "0", 20):
                self.fail("the own part left the channel open: %r" % self.titles(v))
            server.send_line(":%s!u@h NICK :VarnBack" % long)
            if not varn_e2e.wait_until(lambda: self.value(v, "$me") == "VarnBack", 20):
                self.fail("the own nick did not change back: %r" % self.value(v, "$me")[:20])
            self.assertTrue(self.status_title_names(v, "VarnBack"), self.titles(v))
            self.assertEqual(v.close(), 0)

    def test_a_query_named_as_a_timestamp_key_leaves_that_key_alone(self):
        # [timestamp] keeps the global switch under "timestamp" and the Status window's under
        # "ostatus": queries with those nicks neither read nor write them; any other query
        # keeps its switch under its nick.
        ini = {"options": {"n7": "0"}, "timestamp": {"timestamp": "off", "ostatus": "off"}}
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server, ini)
            self.queries_from(v, server, ("timestamp", "ostatus", "Plain"))
            for nick in ("timestamp", "ostatus", "Plain"):
                self.assertEqual(v.cmd("/timestamp -e %s on" % nick), 1, nick)
            saved = varn_e2e.read_ini(v.ini)
            for key, value in (("timestamp", "off"), ("ostatus", "off"), ("Plain", "on")):
                self.assertEqual(saved.get("timestamp", key), value, key)
            self.assertEqual(v.close(), 0)

    def test_a_query_named_as_a_fixed_windows_key_leaves_that_key_alone(self):
        # [ontop] keeps the Status window's switch under "ostatus", the channels list's under
        # "olist"; [beeping] the message window's under "wmessage". A query with such a nick
        # neither takes that switch nor writes it from its system menu; any other query keeps
        # its switch under its nick.
        ini = {"options": {"n7": "0"}, "ontop": {"ostatus": "on"},
               "beeping": {"wmessage": "off"}}
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server, ini)
            self.assertEqual(self.value(v, "$window(Status Window).ontop"), "$true")
            self.queries_from(v, server, ("ostatus", "olist", "wmessage", "Plain"))
            self.assertEqual(self.value(v, "$window(ostatus).ontop"), "$false")
            keys = input_keys.InputKeys(v)
            # "&On Top" and "B&eeping" of each query's system menu (a click on its icon).
            for nick, letter in (("olist", "o"), ("Plain", "o"), ("wmessage", "e"),
                                 ("Plain", "e")):
                keys.focus_editbox(nick)
                left, top, _, _ = keys.child_rect(nick)
                keys.click(left + 9, top + 9)
                keys.key(letter)
            if not varn_e2e.wait_until(lambda: self.value(v, "$window(olist).ontop") == "$true",
                                       20):
                self.fail("On Top of the query olist did not take")
            saved = varn_e2e.read_ini(v.ini)
            self.assertEqual(dict(saved.items("ontop")), {"ostatus": "on", "Plain": "on"})
            self.assertEqual(dict(saved.items("beeping")), {"wmessage": "off", "Plain": "off"})
            self.assertEqual(v.close(), 0)

    def test_a_join_to_a_channel_name_longer_than_90_characters_opens_no_window(self):
        # A 90-character channel gets its window; a longer one none, and its messages, PART
        # and KICK go nowhere, while the program goes on with the other channel.
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server)
            fits, long = "#" + "f" * 89, "#" + "L" * 299
            for channel in (long, fits):
                server.send_line(":VarnTest!u@h JOIN :%s" % channel)
            if not varn_e2e.wait_until(lambda: self.value(v, "$chan(0)") == "1", 20):
                self.fail("the channel window did not open: %r" % self.titles(v))
            self.assertEqual(self.value(v, "$chan(1)"), fits)
            for line in (":Peer!p@h JOIN :%s", ":Peer!p@h PRIVMSG %s :lost", ":Peer!p@h PART %s",
                         ":Peer!p@h KICK %s VarnTest :out", ":VarnTest!u@h PART %s"):
                server.send_line(line % long)
            server.send_line(":Peer!p@h PRIVMSG %s :last" % fits)
            if not varn_e2e.wait_until(
                    lambda: self.value(v, "$fline(%s,*last*,0)" % fits) == "1", 20):
                self.fail("the last message did not reach %s" % fits)
            self.assertEqual(self.value(v, "$chan(0)"), "1", self.titles(v))
            self.assertEqual(self.value(v, "$query(0)"), "0", self.titles(v))
            self.assertEqual(v.close(), 0)

    def test_a_channel_message_beeps_or_flashes_as_the_options_say(self):
        # A message to a channel that is not the active window: the option "flash on channel
        # message" starts its message-waiting flash, whose sound (the beep set for the flash)
        # comes in the first round; "beep on channel message" beeps at once.
        for option, n6 in (("flash", options_n6(flash_channel=1)),
                           ("beep", options_n6(beep_channel=1))):
            with self.subTest(option=option), irc_peers.ScriptedServer() as server:
                ini = {"options": {"n7": "0", "n6": n6}, "waves": {"flash": "beep"}}
                v = self.connect(server, ini)
                self.assertEqual(v.cmd("/ebeeps on"), 1)
                for channel in ("#quiet", "#talk"):
                    server.send_line(":VarnTest!u@h JOIN :" + channel)
                if not varn_e2e.wait_until(lambda: self.value(v, "$chan(0)") == "2", 20):
                    self.fail("the channels did not open: %r" % self.titles(v))
                input_keys.InputKeys(v).focus_editbox("#quiet")
                if not varn_e2e.wait_until(lambda: self.value(v, "$active") == "#quiet", 20):
                    self.fail("#quiet did not become the active window")
                bells = x_bell.BellCounter()
                self.addCleanup(bells.close)
                rung = bells.count()
                server.send_line(":Bob!b@h PRIVMSG #talk :are you there")
                if not varn_e2e.wait_until(lambda: bells.count() > rung, 20):
                    self.fail("no %s for the message in #talk" % option)
                self.assertEqual(v.close(), 0)

    def another_program_active(self, v):
        """Starts Wine's text editor beside the program and clicks into it, so that the
        program is no longer the active one."""
        other = subprocess.Popen(["wine", "notepad"], env=v.environment(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            other.kill()
            other.wait(timeout=30)
        self.addCleanup(stop)
        found = varn_e2e.wait_until(lambda: input_keys.xdotool(
            "search", "--onlyvisible", "--name", "Notepad").split(), 60)
        if not found:
            self.fail("the other program did not show its window")
        shape = input_keys.xdotool("getwindowgeometry", "--shell", found[0])
        box = dict(line.split("=", 1) for line in shape.split("\n") if "=" in line)
        input_keys.InputKeys(v).click(int(box["X"]) + int(box["WIDTH"]) // 2,
                                      int(box["Y"]) + int(box["HEIGHT"]) // 2)
        if not varn_e2e.wait_until(lambda: self.value(v, "$appactive") == "$false", 20):
            self.fail("the program stayed active")

    def frame_title(self):
        found = input_keys.xdotool("search", "--onlyvisible", "--name", "^Varn32").split()
        return input_keys.xdotool("getwindowname", found[0]) if found else ""

    def test_the_frame_title_says_a_message_is_waiting_until_the_program_is_looked_at(self):
        # While the program is active the frame does not flash; while another program is,
        # the frame's title alternates between the title with "[message waiting]" after it
        # and the title itself, until the user comes back.
        v = self.launch(ini=INI)
        self.assertEqual(v.cmd("/titlebar hello"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.frame_title() == "Varn32 hello", 10),
                        self.frame_title())
        self.assertEqual(v.cmd("/flash"), 1)
        for _ in range(4):
            self.assertEqual(self.frame_title(), "Varn32 hello")
        self.another_program_active(v)
        self.assertEqual(v.cmd("/flash"), 1)
        titles = set()
        if not varn_e2e.wait_until(lambda: titles.add(self.frame_title()) or len(titles) == 2,
                                   20, interval=0.1):
            self.fail("the frame title did not alternate: %r" % titles)
        self.assertEqual(titles, {"Varn32 hello [message waiting]", "Varn32 hello"})
        input_keys.InputKeys(v).focus_editbox("Status")
        if not varn_e2e.wait_until(lambda: self.value(v, "$appactive") == "$true", 20):
            self.fail("the program did not become active again")
        for _ in range(4):
            self.assertEqual(self.frame_title(), "Varn32 hello")
        self.assertEqual(v.close(), 0)

    def test_a_private_message_beeps_in_a_query_the_user_opened(self):
        # "Beep on private message": a message to a query window that is not the active one
        # beeps, whether the query was opened by the message itself, by /query, by /query -n
        # (minimised), or is the single message window opened by /dqwindow.
        rows = (([], "Bob"), (["/query Bob"], "Bob"), (["/query -n Bob"], "Bob"),
                (["/dqwindow on", "/dqwindow open"], "Message Window"))
        for commands, window in rows:
            with self.subTest(commands=commands), irc_peers.ScriptedServer() as server:
                ini = {"options": {"n7": "0", "n6": options_n6(beep_private=1)}}
                v = self.connect(server, ini)

                def fail(why):
                    v.kill()
                    self.fail(why)
                for command in commands:
                    self.assertEqual(v.cmd(command), 1, command)
                if not commands:
                    server.send_line(":Bob!b@h PRIVMSG VarnTest :first")
                if not varn_e2e.wait_until(
                        lambda: self.value(v, "$window(%s)" % window) == window, 20):
                    fail("%s did not open: %r" % (window, self.titles(v)))
                input_keys.InputKeys(v).focus_editbox("Status")
                if not varn_e2e.wait_until(lambda: self.value(v, "$active") == "Status Window",
                                           20):
                    fail("the Status window did not become the active window")
                bells = x_bell.BellCounter()
                self.addCleanup(bells.close)
                rung = bells.count()
                server.send_line(":Bob!b@h PRIVMSG VarnTest :are you there")
                if not varn_e2e.wait_until(lambda: bells.count() > rung, 20):
                    fail("no beep for the message in %s" % window)
                self.assertEqual(v.close(), 0)

    def test_a_custom_window_keeps_its_parts_and_rows_as_a_desktop_window(self):
        v = self.launch()
        # Made on the desktop by /window -d: the list box and editbox asked for are there.
        self.assertEqual(v.cmd("/window -l -e -d @made"), 1)
        self.assertEqual(v.cmd("/aline -l @made item"), 1)
        self.assertEqual(self.value(v, "$line(@made,0,1)"), "1")
        # A picture window made there still draws.
        self.assertEqual(v.cmd("/window -p -d @drawn"), 1)
        self.assertEqual(v.cmd("/drawrect -f @drawn 4 1 0 0 50 50"), 1)
        self.assertEqual(self.value(v, "$getdot(@drawn,10,10)"), "255")
        # The "&Desktop" entry of a child's system menu (a click on its icon, then its
        # letter) makes it a desktop window with its lines, its list box and its rows.
        self.assertEqual(v.cmd("/window -l -e @moved"), 1)
        for line in ("/aline -l @moved one", "/aline -l @moved two", "/aline @moved text"):
            self.assertEqual(v.cmd(line), 1, line)
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("@moved")
        left, top, _, _ = keys.child_rect("@moved")
        keys.click(left + 9, top + 9)
        keys.key("d")
        if not varn_e2e.wait_until(lambda: "@moved" not in self.titles(v), 20):
            self.fail("@moved stayed a child window: %r" % self.titles(v))
        self.assertEqual(self.value(v, "$window(@moved)"), "@moved")
        self.assertEqual(self.value(v, "$line(@moved,0)"), "1")
        self.assertEqual(self.value(v, "$line(@moved,0,1)"), "2")
        self.assertEqual(self.value(v, "$line(@moved,2,1)"), "two")
        self.assertEqual(v.cmd("/aline -l @moved three"), 1)
        self.assertEqual(self.value(v, "$line(@moved,0,1)"), "3")
        self.assertEqual(v.close(), 0)


    def test_a_window_shrunk_to_its_title_bar_keeps_its_height_when_saved(self):
        # A window shrunk until it has no text area left: "Re&member" of its system menu
        # stores the height it had before, not the height of its title bar.
        ini = dict(INI, windows={"@roll": "40,250,40,150,0,1,0"})
        v = self.launch(ini=ini)
        self.assertEqual(v.cmd("/window @roll"), 1)
        # 200 high, then as low as the system lets it be (its title bar and borders).
        for height, fits in (("200", lambda h: h == 200), ("1", lambda h: h < 60)):
            size = "/window @roll 20 20 300 " + height

            def placed():
                v.cmd(size)
                return fits(int(self.value(v, "$window(@roll).h") or 0))
            if not varn_e2e.wait_until(placed, 20):
                self.fail("@roll is %s high after %r" % (self.value(v, "$window(@roll).h"),
                                                         size))
        # Position, Remember, from the system menu (a click on the window's icon).
        keys = input_keys.InputKeys(v)
        input_keys.xdotool("windowfocus", keys.frame_window())
        left, top, _, _ = keys.child_rect("@roll")
        keys.click(left + 9, top + 9)
        keys.key("p", "m")
        # The settings file is rewritten whole: a reading while it is written finds no key.
        def remembered():
            value = self.stored_placement(v, "@roll")
            return value if value not in (None, ini["windows"]["@roll"]) else None
        stored = varn_e2e.wait_until(remembered, 20)
        self.assertTrue(stored, self.stored_placement(v, "@roll"))
        self.assertEqual(stored.split(",")[:4], ["20", "300", "20", "200"], stored)
        self.assertEqual(v.close(), 0)

    def test_a_query_named_as_a_placement_key_leaves_that_key_alone(self):
        # [windows] keeps the frame's placement under "main" and the script editor's under
        # "scripts" (as a desktop window): queries with those nicks open as children like
        # any other query, and "Re&member" on one does not write that key; any other query
        # keeps its placement under its nick.
        ini = dict(INI, windows={"main": "20,760,20,560,0,0,0",
                                 "scripts": "150,520,120,380,0,0,0"})
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server, ini)
            self.queries_from(v, server, ("main", "scripts", "Plain"))
            for nick in ("main", "scripts", "Plain"):
                self.assertEqual(self.value(v, "$window(%s).mdi" % nick), "$true", nick)
            keys = input_keys.InputKeys(v)
            for nick in ("scripts", "main", "Plain"):
                keys.focus_editbox(nick)
                left, top, _, _ = keys.child_rect(nick)
                keys.click(left + 9, top + 9)
                keys.key("p", "m")
            if not varn_e2e.wait_until(lambda: self.stored_placement(v, "Plain"), 20):
                self.fail("Remember on the query Plain stored nothing")
            self.assertEqual((self.stored_placement(v, "main"), self.stored_placement(v, "scripts")),
                             (ini["windows"]["main"], ini["windows"]["scripts"]))
            self.assertEqual(v.close(), 0)

    def stored_placement(self, v, key):
        """The [windows] value of a key, read as the settings file holds it (a key may
        begin with a character the ini reader takes for a comment)."""
        section = False
        with open(v.ini, encoding="latin-1") as f:
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    section = line.lower() == "[windows]"
                elif section and line.lower().startswith(key.lower() + "="):
                    return line.split("=", 1)[1]
        return None

    def save_buffer_from_the_system_menu(self, v, entry, path=None):
        """Buffer, then the entry's letter, of the Status window's system menu (a click on its
        icon); the path typed into the save dialog that follows. Without a path, the name the
        dialog proposed, and the dialog is cancelled."""
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        left, top, _, _ = keys.child_rect("Status")
        keys.click(left + 9, top + 9)
        keys.key("b", entry)
        title = "Varn Save Buffer"

        def dialog(*args):
            r = v.ctl("dialog", title, *args)
            self.assertEqual(r.returncode, 0, r.stderr)
            return r.stdout.replace("\r", "").rstrip("\n")
        dialog("wait")
        if path is None:
            proposed = dialog("gettext", 1148)
            dialog("click", 2)
            dialog("gone")
            return proposed
        wine_path = "Z:" + os.path.abspath(path).replace("/", "\\")
        dialog("settext", 1148, wine_path)
        if not varn_e2e.wait_until(lambda: dialog("gettext", 1148) == wine_path, 30):
            self.fail("the name field holds %r" % dialog("gettext", 1148))
        dialog("click", 1)
        dialog("gone")

    def test_a_channel_without_its_own_event_settings_follows_the_defaults(self):
        # The defaults show joins in Status and hide kicks. A channel that has no settings of
        # its own shows "Default" in its Events dialog (the window menu's "&Events..."), and
        # OK keeps it so rather than fixing the defaults of that day as its own.
        ini = dict(INI, events={"default": "2,0,0,4,0,0,0,0"})
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server, ini)
            server.send_line(":VarnTest!u@h JOIN :#room")
            if not varn_e2e.wait_until(lambda: self.value(v, "$chan(#room)") == "#room", 20):
                self.fail("the channel did not open: %r" % self.titles(v))
            title = next(t for t in self.titles(v) if t.startswith("#room"))
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(title)
            left, top, _, _ = keys.child_rect(title)
            keys.click(left + 9, top + 9)
            keys.key("e")

            def dialog(*args):
                r = v.ctl("dialog", "Varn Events", *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                return r.stdout.replace("\r", "").rstrip("\n")
            dialog("wait")
            shown = [dialog("gettext", combo) for combo in range(101, 109)]
            self.assertEqual(shown, ["Default"] * 8)
            dialog("click", 1)
            dialog("gone")
            # The defaults still decide: the join in Status, the kick nowhere.
            server.send_line(":Peer!p@h JOIN :#room")
            server.send_line(":Op!o@h KICK #room Peer :out")
            server.send_line(":Last!l@h JOIN :#room")

            def status_lines():
                count = int(self.value(v, "$line(Status Window,0)"))
                return [self.value(v, "$line(Status Window,%d)" % i) for i in range(1, count + 1)]
            if not varn_e2e.wait_until(lambda: any("Last" in l for l in status_lines()), 20):
                self.fail("the joins are not in Status: %r" % status_lines())
            self.assertTrue(any("Peer (p@h) has joined" in l for l in status_lines()))
            count = int(self.value(v, "$line(#room,0)"))
            channel = [self.value(v, "$line(#room,%d)" % i) for i in range(1, count + 1)]
            self.assertFalse([l for l in channel + status_lines() if "kicked" in l], channel)
            self.assertEqual(v.close(), 0)
        # (A key that begins with "#" is read as the settings file holds it.)
        with open(v.ini, encoding="latin-1") as f:
            text = f.read()
        events = text.split("[events]")[1].split("\n[")[0].split()
        self.assertIn("#room=0,0,0,0,0,0,0,0", events)

    def test_save_and_log_as_logs_the_window_to_the_file_chosen(self):
        v = self.launch()
        self.assertEqual(v.cmd("/echo -s before the save"), 1)
        saved = os.path.join(v.folder, "kept.log")
        self.save_buffer_from_the_system_menu(v, "l", saved)
        if not varn_e2e.wait_until(lambda: os.path.exists(saved), 20):
            self.fail("the buffer was not saved")
        # From then on the window's lines go to that same file, after the saved buffer.
        self.assertEqual(v.cmd("/echo -s after the save"), 1)

        def text():
            with open(saved, encoding="latin-1") as f:
                return f.read()
        if not varn_e2e.wait_until(lambda: "after the save" in text(), 20):
            self.fail("the window is not logged to the saved file: %r (logs: %r)"
                      % (text(), os.listdir(os.path.join(v.folder, "logs"))))
        self.assertLess(text().index("before the save"), text().index("after the save"))
        self.assertEqual(v.close(), 0)

    def test_save_as_proposes_the_windows_log_file(self):
        v = self.launch()
        self.assertEqual(v.cmd("/echo -s a line to save"), 1)
        proposed = self.save_buffer_from_the_system_menu(v, "s")
        self.assertEqual(proposed.split("\\")[-1].lower(), "status.log", proposed)
        self.assertEqual(v.close(), 0)

if __name__ == "__main__":
    varn_e2e.main()
