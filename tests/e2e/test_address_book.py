"""The address book, end to end: on ngircd it looks a second client up with WHOIS, copies
what it learnt into a record and keeps that record in its file; its Nick page keeps a nick
colour and its Notify page adds an entry that then sees its nick; its Control page edits the
ignore and auto-op lists and keeps them on OK."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

TITLE = "Varn Address Book"
PAGES = 104
NO_EXIT_QUESTION = {"options": {"n0": "0", "n7": "0"}}
FILE_NAME = 0x47c           # the file dialog's file name field
MESSAGE_TEXT = 0xFFFF       # the text of a message box
YES, NO = 6, 7


class AddressBookTest(varn_e2e.VarnTest):
    def dialog(self, v, *args):
        r = v.ctl("dialog", TITLE, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def wait_text(self, v, control, check, what):
        if not varn_e2e.wait_until(lambda: check(self.dialog(v, "gettext", control)), 20):
            self.fail("%s: control %d holds %r" % (what, control,
                                                   self.dialog(v, "gettext", control)))

    def open_from_notify_list(self, v):
        """Opens the notify list from the Tools menu and chooses "Options" from the menu of a
        right click into it."""
        varn_e2e.open_from_menu(v, 121)
        keys = input_keys.InputKeys(v)
        if not varn_e2e.wait_until(
                lambda: any(c["title"].startswith("Notify List") for c in v.info()[1]), 20):
            self.fail("the notify list did not open")
        left, top, right, bottom = keys.child_rect("Notify List")
        keys.click((left + right) // 2, (top + bottom) // 2, button=3)
        keys.key("o")
        self.dialog(v, "wait")

    def registered(self, server):
        """A program connected to the scripted server, past the message of the day, and the
        nick it registered with."""
        v = self.launch(ini=NO_EXIT_QUESTION)
        v.cmd("/server 127.0.0.1:%d" % server.port)
        server.wait_for_connection(30)
        nick = server.register()
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 30))
        return v, nick

    def status_lines(self, v):
        n, text = v.eval("$line(Status Window,0)")
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, count + 1)]

    def test_keys_in_the_page_list_go_from_page_to_page(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        varn_e2e.open_from_menu(v, 116, TITLE)
        keys = input_keys.InputKeys(v)

        def selected():
            return self.dialog(v, "listtext", PAGES).replace("\r", "").split("\n")[0]
        rows = self.dialog(v, "listtext", PAGES).replace("\r", "").split("\n")[1:]
        self.assertEqual(rows, ["Address", "Info", "Notify", "Control", "Nick"])
        # A click with the mouse on the first row, then the keys that move in a list.
        point = self.dialog(v, "rowpoint", PAGES, 0).split()
        keys.click(int(point[0]), int(point[1]))
        for key, row in (("Down", "Info"), ("Down", "Notify"), ("Down", "Control"),
                         ("Up", "Notify"), ("End", "Nick"), ("Home", "Address"),
                         ("c", "Control"), ("n", "Nick"), ("n", "Notify")):
            keys.key(key)
            if not varn_e2e.wait_until(lambda: selected() == row, 10):
                self.fail("after %s the list is on %r, not %r" % (key, selected(), row))
        # The Info page's nick field shows with its row.
        keys.key("Up")
        self.assertTrue(varn_e2e.wait_until(lambda: self.dialog(v, "visible", 143) == "1", 10))
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

    def test_a_whois_lookup_becomes_a_record(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer", user="pu", realname="Peer [Client] $me %x")
            v = self.launch(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % server.port])
            peer_seen = varn_e2e.wait_until(
                lambda: v.eval("$server")[1] not in ("", "$server"), 30)
            self.assertTrue(peer_seen, "the program did not connect")

            varn_e2e.open_from_menu(v, 116, TITLE)
            # The Info page: a lookup of the peer fills its fields as the replies come.
            self.dialog(v, "settext", 143, "Peer")
            self.dialog(v, "click", 144)
            self.wait_text(v, 146, lambda t: t == "Peer [Client] $me %x", "the name")
            self.wait_text(v, 162, lambda t: t == "Normal user", "the status")
            self.assertRegex(self.dialog(v, "gettext", 149), r"^~?pu@")
            self.assertRegex(self.dialog(v, "gettext", 159), r"^\S+ \(.*\)$")
            self.assertEqual(self.dialog(v, "gettext", 152), "none")

            # "Add" takes the nick, name and address to the Address page, whose "Add" writes
            # the record.
            self.dialog(v, "click", 147)
            self.wait_text(v, 118, lambda t: t == "Peer [Client] $me %x", "the record's name")
            self.dialog(v, "click", 115)
            self.wait_text(v, 115, lambda t: t == "Upd&ate", "the button")
            self.dialog(v, "click", 1)
            self.dialog(v, "gone")

            book = os.path.join(v.folder, "addrbk.ini")
            with open(book, "rb") as f:
                text = f.read().decode("latin-1")
            self.assertIn("[Peer]\nname=Peer [Client] $me %x\nipaddr=", text)

            # Opened again, the record is shown for its nick.
            varn_e2e.open_from_menu(v, 116, TITLE)
            self.dialog(v, "selectstring", 114, "Peer")
            self.wait_text(v, 118, lambda t: t == "Peer [Client] $me %x", "the stored name")

            # The Nick page: a nick colour added through the Add Nick dialog is kept on OK.
            self.dialog(v, "click", 219)
            add_nick = ("dialog", "Varn Add Nick")
            for args in (("select", 101, 5), ("click", 103), ("settext", 104, "Peer"),
                         ("click", 1), ("gone",)):
                r = v.ctl(*(add_nick + args))
                self.assertEqual(r.returncode, 0, r.stderr)
            self.dialog(v, "click", 1)
            self.dialog(v, "gone")
            self.assertEqual(v.eval("$cnick(Peer)")[1], "1")

            # The Notify page: an entry added there is watched at once after OK.
            with irc_peers.IrcClient(server.port) as friend:
                friend.register("Friend")
                # Opened from the notify list's menu, "Options": on the Notify page.
                self.open_from_notify_list(v)
                self.assertEqual(self.dialog(v, "visible", 175), "1")
                self.dialog(v, "settext", 175, "Friend")
                self.dialog(v, "settext", 177, "a note")
                self.dialog(v, "click", 182)
                self.dialog(v, "click", 1)
                self.dialog(v, "gone")
                self.assertEqual(v.eval("$notify(Friend).note")[1], "a note")
                if not varn_e2e.wait_until(
                        lambda: v.eval("$notify(Friend).ison")[1] == "$true", 30):
                    self.fail("the notify entry did not see Friend")
            self.assertEqual(v.close(), 0)
            rule = varn_e2e.read_ini(v.ini)["cnicks"]["n0"].split(",")
            self.assertEqual(rule[:2], ["Peer", "4"])
            self.assertEqual(varn_e2e.read_ini(v.ini)["notify"]["n0"], "Friend NOTE:a note")

    def test_a_refused_nick_colour_rule_puts_the_focus_on_the_mask(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        varn_e2e.open_from_menu(v, 116, TITLE)
        # The Nick page's Add: OK on an empty rule beeps and keeps the dialog open, with the
        # focus in the mask's edit, which is open for typing.
        self.dialog(v, "click", 219)

        def add_nick(*args):
            r = v.ctl("dialog", "Varn Add Nick", *args)
            self.assertEqual(r.returncode, 0, r.stderr)
            return r.stdout.strip()
        add_nick("click", 1)
        if not varn_e2e.wait_until(lambda: add_nick("focus") == "104", 20):
            self.fail("the focus is on control %s" % add_nick("focus"))
        self.assertEqual(add_nick("enabled", 104), "1")
        add_nick("settext", 104, "Peer")
        add_nick("click", 1)
        add_nick("gone")
        self.dialog(v, "click", 1)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)
        self.assertEqual(varn_e2e.read_ini(v.ini)["cnicks"]["n0"].split(",")[0], "Peer")

    def test_every_page_lies_below_its_heading_inside_the_frame(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        varn_e2e.open_from_menu(v, 116, TITLE)

        def rect(control):
            return [int(n) for n in self.dialog(v, "rect", control).split()]
        # The page's controls by their ids; the frame draws the page's name at its top, in a
        # line of the dialog's font (a label's height).
        pages = [range(113, 134), range(142, 169), range(172, 190), range(197, 207),
                 range(217, 222)]
        fl, ft, fr, fb = rect(105)
        l, t, r, b = rect(113)
        heading = b - t
        for row, ids in enumerate(pages):
            self.dialog(v, "listclick", PAGES, row)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, "visible", ids[0]) == "1", 15), row)
            for control in ids:
                l, t, r, b = rect(control)
                if r == l or b == t:
                    continue   # a marker without a size
                self.assertTrue(fl <= l and r <= fr and ft + heading < t and b <= fb,
                                "page %d: control %d at %s, frame %s" % (
                                    row, control, (l, t, r, b), (fl, ft, fr, fb)))
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

    def test_uwho_opens_the_book_looking_the_nick_up(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer", user="pu", realname="Peer $me %x")
            v = self.launch(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % server.port])
            connected = varn_e2e.wait_until(
                lambda: v.eval("$server")[1] not in ("", "$server"), 30)
            self.assertTrue(connected, "the program did not connect")
            # The command returns at once; the book opens on its Info page with the lookup
            # under way, and the nick's name is never evaluated.
            v.cmd("/uwho Peer")
            self.dialog(v, "wait")
            self.assertEqual(self.dialog(v, "visible", 143), "1")
            self.assertEqual(self.dialog(v, "gettext", 143), "Peer")
            self.wait_text(v, 146, lambda t: t == "Peer $me %x", "the name")
            self.wait_text(v, 162, lambda t: t == "Normal user", "the status")
            self.dialog(v, "click", 2)
            self.dialog(v, "gone")
            self.assertTrue(any(l.endswith("* Looking up Peer user info...") for l in self.status_lines(v)))
            # Without a nick the book opens on the page last shown.
            v.cmd("/abook")
            self.dialog(v, "wait")
            self.assertEqual(self.dialog(v, "visible", 143), "1")
            self.dialog(v, "click", 2)
            self.dialog(v, "gone")
            self.assertEqual(v.close(), 0)

    def test_abook_opens_the_address_page_on_the_nicks_record_and_asks_the_server_nothing(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
            self.addCleanup(v.kill)
            with open(os.path.join(v.folder, "addrbk.ini"), "w") as f:
                f.write("[alice]\nname=Alice Able\nemail=alice@example.invalid\n")
            v.start()
            v.cmd("/server 127.0.0.1:%d" % server.port)
            server.wait_for_connection(30)
            server.register()
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 30))
            mark = server.mark()
            # A listed nick: its record; one not listed: the nick ready to be added.
            for nick, name, button in (("alice", "Alice Able", "Upd&ate"), ("zed", "", "&Add")):
                v.cmd("/abook " + nick)
                self.dialog(v, "wait")
                if not varn_e2e.wait_until(lambda: self.dialog(v, "visible", 114) == "1", 15):
                    self.fail("/abook %s: the Address page is not shown" % nick)
                self.assertEqual(self.dialog(v, "gettext", 114), nick)
                self.assertEqual(self.dialog(v, "gettext", 118), name)
                self.assertEqual(self.dialog(v, "gettext", 115), button)
                self.dialog(v, "click", 2)
                self.dialog(v, "gone")
            # /uwho still looks the nick up: its WHOIS is the only one the server gets.
            v.cmd("/uwho zed")
            self.dialog(v, "wait")
            server.wait_for_line("WHOIS zed", 20, since=mark)
            self.assertEqual([l for l in server.lines()[mark:] if l.upper().startswith("WHOIS")],
                             ["WHOIS zed"])
            self.dialog(v, "click", 2)
            self.dialog(v, "gone")
            self.assertFalse([l for l in self.status_lines(v) if "Looking up alice" in l])
            self.assertEqual(v.close(), 0)

    def test_the_info_page_names_what_the_server_says_bounds_it_and_shows_ctcp_replies(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v, nick = self.registered(server)
            v.cmd("/uwho bob")
            self.dialog(v, "wait")
            server.wait_for_line("WHOIS bob", 20)
            # An operator, in the server's own words, and channels without end.
            channels = " ".join("#c%04d" % i for i in range(100))[:598]
            replies = [":irc.test 311 %s bob bu bob.host * :Bob" % nick,
                       ":irc.test 313 %s bob :is a Server Administrator" % nick]
            replies += [":irc.test 319 %s bob :%s" % (nick, channels)] * 10000
            replies += [":irc.test 318 %s bob :End of WHOIS list" % nick]
            server.send("".join(l + "\r\n" for l in replies).encode("latin-1"))
            self.wait_text(v, 162, lambda t: t == "IRC Operator", "the status")
            self.wait_text(v, 152, lambda t: t.startswith(channels + " #c0000 "), "the channels")

            # The CTCP buttons' replies show in "Ctcp reply".
            self.dialog(v, "click", 166)
            server.wait_for_line("PRIVMSG bob :\x01VERSION\x01", 20)
            server.send_line(":bob!bu@bob.host NOTICE %s :\x01VERSION Bot 1.0\x01" % nick)
            self.wait_text(v, 164, lambda t: t == "[bob VERSION reply]: Bot 1.0", "the reply")
            self.dialog(v, "click", 165)
            ping = server.wait_for_line(lambda l: l.startswith("PRIVMSG bob :\x01PING "), 20)
            server.send_line(":bob!bu@bob.host NOTICE %s :%s" % (nick, ping.split(" :", 1)[1]))
            self.wait_text(v, 164, lambda t: t.startswith("[bob PING reply]: "), "the ping reply")

            # A nick that is not there.
            self.dialog(v, "settext", 143, "ghost")
            self.dialog(v, "click", 144)
            server.wait_for_line("WHOIS ghost", 20)
            server.send_line(":irc.test 401 %s ghost :No such nick/channel" % nick)
            self.wait_text(v, 162, lambda t: t == "No such user on IRC", "the status")
            self.dialog(v, "click", 2)
            self.dialog(v, "gone")
            self.assertEqual(v.close(), 0)

    def test_info_copy_and_add_take_the_looked_up_nick_when_the_field_changed_since(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v, nick = self.registered(server)
            v.cmd("/uwho bob")
            self.dialog(v, "wait")
            server.wait_for_line("WHOIS bob", 20)
            server.send_line(":irc.test 311 %s bob bu bob.host * :Bob Builder" % nick)
            server.send_line(":irc.test 318 %s bob :End of WHOIS list" % nick)
            self.wait_text(v, 162, lambda t: t == "Normal user", "the status")
            # Another nick typed after the lookup: "Copy All" and "Add" still pair bob's reply
            # with bob, not carol with bob's name and address.
            self.dialog(v, "settext", 143, "carol")
            self.dialog(v, "click", 155)
            # Read at once: a reading taken while the copy waits on the clipboard's last
            # owner must not close the clipboard under the copy.
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$cb(0)")[1] == "8", 30),
                            v.eval("$cb(0)"))
            self.assertEqual([v.eval("$cb(%d)" % i)[1] for i in (1, 2, 3)],
                             ["Nick: bob", "Name: Bob Builder", "Address: bu@bob.host"])
            self.dialog(v, "click", 147)
            self.wait_text(v, 118, lambda t: t == "Bob Builder", "the record's name")
            self.assertEqual(self.dialog(v, "gettext", 114), "bob")
            self.assertEqual(self.dialog(v, "gettext", 126), "bu@bob.host")
            self.dialog(v, "click", 2)
            self.dialog(v, "gone")
            self.assertEqual(v.close(), 0)

    def test_copy_all_keeps_every_line_after_a_long_channel_list(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v, nick = self.registered(server)
            v.cmd("/uwho bob")
            self.dialog(v, "wait")
            server.wait_for_line("WHOIS bob", 20)
            # A user on very many channels: the channels field fills up to its bound.
            channels = " ".join("#c%04d" % i for i in range(80))
            replies = [":irc.test 311 %s bob bu bob.host * :Bob Builder" % nick]
            replies += [":irc.test 319 %s bob :%s" % (nick, channels)] * 20
            replies += [":irc.test 312 %s bob irc.test :Test server" % nick,
                        ":irc.test 313 %s bob :is an IRC operator" % nick,
                        ":irc.test 317 %s bob 65 :seconds idle" % nick,
                        ":irc.test 301 %s bob :gone fishing" % nick,
                        ":irc.test 318 %s bob :End of WHOIS list" % nick]
            server.send("".join(l + "\r\n" for l in replies).encode("latin-1"))
            self.wait_text(v, 162, lambda t: t == "IRC Operator", "the status")
            self.dialog(v, "click", 155)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$cb(0)")[1] == "8", 30),
                            v.eval("$cb(0)"))
            self.assertEqual([v.eval("$cb(%d)" % i)[1] for i in (1, 2, 3, 6, 7, 8)],
                             ["Nick: bob", "Name: Bob Builder", "Address: bu@bob.host",
                              "Away info: gone fishing", "Server: irc.test (Test server)",
                              "Status: IRC Operator"])
            self.assertTrue(v.eval("$cb(4)")[1].startswith("Channels: " + channels + " "))
            self.dialog(v, "click", 2)
            self.dialog(v, "gone")
            self.assertEqual(v.close(), 0)

    def test_info_connect_leaves_the_server_in_use_for_the_looked_up_ones(self):
        with irc_peers.ScriptedServer(pong=True) as first, \
                irc_peers.ScriptedServer(pong=True) as second:
            v, nick = self.registered(first)
            v.cmd("/uwho bob")
            self.dialog(v, "wait")
            first.wait_for_line("WHOIS bob", 20)
            first.send_line(":irc.test 311 %s bob bu bob.host * :Bob" % nick)
            first.send_line(":irc.test 312 %s bob 127.0.0.1:%d :The other one" % (nick, second.port))
            first.send_line(":irc.test 318 %s bob :End of WHOIS list" % nick)
            self.wait_text(v, 159, lambda t: t.endswith("(The other one)"), "the server")
            # "Connect" goes to bob's server as /server does: the one in use is left first.
            self.dialog(v, "click", 160)
            first.wait_for_line(lambda l: l.startswith("QUIT"), 20)
            second.wait_for_connection(30)
            self.assertIn("*** Disconnected", self.status_lines(v))
            self.dialog(v, "click", 2)
            self.dialog(v, "gone")
            self.assertEqual(v.close(), 0)

    def test_the_notify_pages_play_button_stops_every_sound_before_it_plays(self):
        # The program's sound commands are written to a trace file; the notify entry carries
        # a sound, which the page's "!" button plays.
        trace = os.path.join(varn_e2e.OUT, "abook-notify-mci.txt")
        if os.path.exists(trace):
            os.remove(trace)
        name = self.id().split(".")[-1]
        bell = os.path.join(varn_e2e.OUT, name, "sounds", "bell.wav")
        wine_bell = "Z:" + os.path.abspath(bell).replace("/", "\\")
        ini = dict(NO_EXIT_QUESTION, notify={"n0": "Friend WAVE:" + wine_bell})
        v = varn_e2e.Varn(name, ini)
        self.addCleanup(v.kill)
        shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "res", "beep.wav"), bell)
        os.environ["VARN_MCI_TRACE"] = "Z:" + os.path.abspath(trace).replace("/", "\\")
        try:
            v.start()
        finally:
            del os.environ["VARN_MCI_TRACE"]
        self.open_from_notify_list(v)
        self.dialog(v, "listclick", 173, 0)
        self.wait_text(v, 175, lambda t: t == "Friend", "the entry's nick")
        self.assertEqual(self.dialog(v, "gettext", 179), "bell.wav")
        self.dialog(v, "click", 180)

        def commands():
            if not os.path.exists(trace):
                return []
            with open(trace, encoding="latin-1") as f:
                return [l.rstrip("\r\n").split("\t")[0] for l in f if l.strip()]
        opened = 'open "%s" type waveaudio alias varnwav' % wine_bell
        if not varn_e2e.wait_until(lambda: opened in commands(), 20):
            self.fail("the sound was not played: %r" % commands())
        at = commands().index(opened)
        self.assertEqual(commands()[at - 3:at],
                         ["close varnwav", "close varnmid", "close varnmp3"])
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

    def test_a_change_on_the_notify_page_keeps_a_note_holding_a_tab_and_its_sound(self):
        # A note may hold a tab (a script or the settings file gave it one); the page's lines
        # carry their fields separated by tabs. Another entry deleted on the page: on OK the
        # note is kept whole and the sound after it too.
        name = self.id().split(".")[-1]
        bell = os.path.join(varn_e2e.OUT, name, "sounds", "bell.wav")
        wine_bell = "Z:" + os.path.abspath(bell).replace("/", "\\")
        ini = dict(NO_EXIT_QUESTION, notify={"n0": "+bob NOTE:one\ttwo WAVE:" + wine_bell,
                                             "n1": "carol"})
        v = varn_e2e.Varn(name, ini)
        self.addCleanup(v.kill)
        shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "res", "beep.wav"), bell)
        v.start()
        self.assertEqual(v.eval("$notify(bob).note")[1], "one\ttwo")
        self.open_from_notify_list(v)
        # The entry shows its sound on the sound button and its whois flag.
        self.dialog(v, "listclick", 173, 0)
        self.wait_text(v, 175, lambda t: t == "bob", "the entry's nick")
        self.assertEqual(self.dialog(v, "listtext", 173).splitlines(), ["bob", "bob", "carol"])
        self.assertEqual(self.dialog(v, "gettext", 179), "bell.wav")
        self.assertEqual(self.dialog(v, "checked", 181), "1")
        self.dialog(v, "listclick", 173, 1)
        self.dialog(v, "click", 183)
        self.assertEqual(self.dialog(v, "listtext", 173).splitlines()[-1:], ["bob"])
        self.dialog(v, "click", 1)
        self.dialog(v, "gone")
        self.assertEqual(v.eval("$notify(carol)")[1], "")
        self.assertEqual(v.eval("$notify(bob).note")[1], "one\ttwo")
        self.assertEqual(v.eval("$notify(bob).sound")[1], wine_bell)
        self.assertEqual(v.eval("$notify(bob).whois")[1], "$true")
        self.assertEqual(v.close(), 0)

    def test_the_control_page_edits_the_ignore_and_op_lists(self):
        ini = dict(NO_EXIT_QUESTION)
        ini["ignore"] = {"n0": "old!*@*,private"}
        v = self.launch(ini=ini)
        # The book opened from the menu, then its Control page chosen from the page list.
        varn_e2e.open_from_menu(v, 116, TITLE)
        pages = self.dialog(v, "listtext", PAGES).splitlines()[1:]
        self.dialog(v, "listclick", PAGES, pages.index("Control"))
        varn_e2e.wait_until(lambda: self.dialog(v, "visible", 200) == "1", 20)
        self.assertEqual(self.dialog(v, "visible", 200), "1")
        # The Address page's controls are hidden with it, its last button too.
        self.assertEqual(self.dialog(v, "visible", 133), "0")
        self.assertEqual(self.dialog(v, "gettext", 198), "Ignore")
        self.assertEqual(self.dialog(v, "checked", 199), "1")
        self.assertEqual(self.dialog(v, "listtext", 200).splitlines()[1:], ["old!*@*,private"])

        # An ignore entry through its dialog: the checked boxes become its switch words.
        add = ("dialog", "Varn Add Address")
        self.dialog(v, "click", 201)
        for args in (("settext", 101, "Spammer"), ("click", 103), ("click", 106),
                     ("click", 1), ("gone",)):
            r = v.ctl(*(add + args))
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.dialog(v, "listtext", 200).splitlines()[1:],
                         ["old!*@*,private", "Spammer!*@*,private,ctcp"])
        # The old entry is deleted.
        self.dialog(v, "listclick", 200, 0)
        self.dialog(v, "click", 203)
        if not varn_e2e.wait_until(lambda: self.dialog(v, "listtext", 200).splitlines()[1:]
                                   == ["Spammer!*@*,private,ctcp"], 20):
            self.fail("the entry was not deleted: %r" % self.dialog(v, "listtext", 200))

        # The Op list: switched on, an entry with its channel, edited in the other dialog.
        self.dialog(v, "select", 198, 1)
        if not varn_e2e.wait_until(lambda: self.dialog(v, "listtext", 200).splitlines()[1:]
                                   == [], 20):
            self.fail("the op list shows %r" % self.dialog(v, "listtext", 200))
        self.assertEqual(self.dialog(v, "checked", 199), "0")
        self.dialog(v, "click", 199)
        self.dialog(v, "click", 201)
        for args in (("settext", 101, "Friend"), ("settext", 102, "#Room"), ("click", 1),
                     ("gone",)):
            r = v.ctl(*(add + args))
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.dialog(v, "listtext", 200).splitlines()[1:], ["friend!*@*,#room"])
        self.dialog(v, "listclick", 200, 0)
        self.dialog(v, "click", 202)
        edit = ("dialog", "Varn Edit Address")
        for args, out in ((("gettext", 101), "friend!*@*"), (("gettext", 102), "#room"),
                          (("click", 2), ""), (("gone",), "")):
            r = v.ctl(*(edit + args))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.strip(), out)

        # Auto-op and auto-voice may wait a random few seconds.
        self.assertEqual(self.dialog(v, "checked", 204), "0")
        self.dialog(v, "click", 204)
        self.dialog(v, "click", 1)
        self.dialog(v, "gone")
        self.assertEqual(v.eval("$aop")[1], "$true")
        self.assertEqual(v.close(), 0)
        saved = varn_e2e.read_ini(v.ini)
        self.assertEqual(saved["ignore"], {"n0": "Spammer!*@*,private,ctcp"})
        self.assertEqual(saved["autoop"], {"n0": "friend!*@*,#room"})
        self.assertEqual(saved["options"]["n1"].split(",")[13], "1")

    def test_a_picture_chosen_in_the_frame_is_kept_with_the_record_and_deleted_with_it(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        self.addCleanup(v.kill)
        green = (0, 200, 0)
        picture = os.path.join(v.folder, "pal.bmp")
        chrome_screen.write_bmp(picture, 40, 30, lambda x, y: green)
        with open(os.path.join(v.folder, "notapicture.bmp"), "wb") as f:
            f.write(b"This is text, not a picture.\r\n")
        v.start()
        book = os.path.join(v.folder, "addrbk.ini")
        keys = input_keys.InputKeys(v)
        chooser, question = "Select Picture", "Address Book"

        def frame():
            return [int(n) for n in self.dialog(v, "rect", 131).split()]

        def choose(name):
            """Clicks into the picture frame and picks a file of the program folder."""
            left, top, right, bottom = frame()
            keys.click((left + right) // 2, (top + bottom) // 2)
            for args in (("settext", FILE_NAME, name), ("click", 1), ("gone",)):
                r = v.ctl("dialog", chooser, *args)
                self.assertEqual(r.returncode, 0, r.stderr)

        def shown():
            left, top, right, bottom = frame()
            return len(chrome_screen.grab("abook-picture").points(
                green, (left, top, right, bottom), 8))

        varn_e2e.open_from_menu(v, 116, TITLE)
        self.dialog(v, "settext", 114, "Pal")
        self.dialog(v, "settext", 118, "Pal Friend")
        # A file that is no picture: the message box says so, and the frame stays empty.
        choose("notapicture.bmp")
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.ctl("dialog", question, "gettext", MESSAGE_TEXT).stdout.strip()
            == "The file you selected is not a recognized format.", 20))
        r = v.ctl("dialog", question, "click", 1)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(v.ctl("dialog", question, "gone").returncode, 0)
        self.assertEqual(shown(), 0)
        # A picture is drawn in the frame and kept with the record, named from the program
        # folder.
        choose("pal.bmp")
        self.assertTrue(varn_e2e.wait_until(lambda: shown() > 200, 20), "no picture drawn")
        self.dialog(v, "click", 115)
        self.wait_text(v, 115, lambda t: t == "Upd&ate", "the button")
        with open(book, "rb") as f:
            self.assertIn(b"[Pal]\nname=Pal Friend\npicture=pal.bmp\n", f.read())
        # The book opened again shows the record with its picture.
        self.dialog(v, "click", 1)
        self.dialog(v, "gone")
        varn_e2e.open_from_menu(v, 116, TITLE)
        self.assertEqual(shown(), 0)
        self.dialog(v, "selectstring", 114, "Pal")
        self.assertTrue(varn_e2e.wait_until(lambda: shown() > 200, 20), "the picture is lost")

        # Delete asks about the picture: No keeps its file, Yes deletes it with the record.
        for answer, kept in ((NO, True), (YES, False)):
            if answer == YES:
                self.dialog(v, "click", 115)
                self.wait_text(v, 115, lambda t: t == "Upd&ate", "the button")
            self.dialog(v, "click", 116)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("dialog", question, "gettext", MESSAGE_TEXT).stdout.strip()
                == "There is a picture associated with this nickname, delete it as well?", 20))
            r = v.ctl("dialog", question, "click", answer)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(v.ctl("dialog", question, "gone").returncode, 0)
            self.wait_text(v, 118, lambda t: t == "", "the cleared name")
            with open(book, "rb") as f:
                self.assertNotIn(b"[Pal]", f.read())
            self.assertEqual(os.path.exists(picture), kept)
            if kept:
                self.dialog(v, "settext", 114, "Pal")
                self.dialog(v, "settext", 118, "Pal Friend")
                choose("pal.bmp")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

    def test_chat_runs_the_dcc_chat_command_with_the_nick(self):
        # The user's alias named dcc stands for the command, as it does for a typed line.
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "aliases.ini"), "w", newline="\r\n") as f:
            f.write("[aliases]\nn0=/dcc echo -s ALIAS dcc $1-\n")
        v.start()
        varn_e2e.open_from_menu(v, 116, TITLE)
        self.dialog(v, "settext", 114, "carol")
        self.dialog(v, "click", 127)
        self.assertTrue(varn_e2e.wait_until(
            lambda: "ALIAS dcc chat carol" in self.status_lines(v), 20), self.status_lines(v))
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

    def test_a_book_that_cannot_be_written_keeps_the_record_and_its_picture(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        self.addCleanup(v.kill)
        picture = os.path.join(v.folder, "pal.bmp")
        chrome_screen.write_bmp(picture, 8, 8, lambda x, y: (0, 200, 0))
        book = os.path.join(v.folder, "addrbk.ini")
        stored = b"[bob]\nname=Bob Smith\npicture=pal.bmp\n\n[carol]\nname=Carol\n"
        with open(book, "wb") as f:
            f.write(stored)
        # The book is rewritten through a file beside it: a folder of that name stops it.
        os.makedirs(book + ".tmp")
        v.start()
        question = "Address Book"
        varn_e2e.open_from_menu(v, 116, TITLE)
        self.dialog(v, "selectstring", 114, "bob")
        self.wait_text(v, 118, lambda t: t == "Bob Smith", "the record's name")
        # Update cannot write: nothing changes.
        self.dialog(v, "settext", 118, "Robert")
        self.dialog(v, "click", 115)
        # Delete cannot write: the record stays listed and shown, and the picture it names
        # is kept though the question was answered Yes.
        self.dialog(v, "click", 116)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.ctl("dialog", question, "gettext", MESSAGE_TEXT).stdout.strip()
            == "There is a picture associated with this nickname, delete it as well?", 20))
        r = v.ctl("dialog", question, "click", YES)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(v.ctl("dialog", question, "gone").returncode, 0)
        self.assertEqual(self.dialog(v, "gettext", 114), "bob")
        self.assertEqual(self.dialog(v, "gettext", 115), "Upd&ate")
        self.assertEqual(self.dialog(v, "gettext", 118), "Robert")
        self.assertTrue(os.path.exists(picture))
        with open(book, "rb") as f:
            self.assertEqual(f.read(), stored)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
