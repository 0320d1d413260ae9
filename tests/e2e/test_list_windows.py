"""The list windows end to end, driven as a user and a server do: the Links List with replies
of any shape, the channel modes dialog opened from the channel's window menu, the Channels
Folder from the Tools menu and on connect, the Channels List's replies and its menu, the
notify list's menu, the menus a right click on the toolbar shows (on a button, or on the bar:
its pictures) and its DCC Options button."""
import os
import shutil
import socket
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import test_programs  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402

NO_EXIT_QUESTION = {"options": {"n0": "0", "n1": "1,0,1", "n2": "0,0", "n7": "0"}}
MODES = "Channel Modes #m"
FOLDER = "Channels Folder"
BOOK = "Varn Address Book"
# The toolbar's buttons with a menu, by their left edge's distance from the Connect
# button's: the Channels Folder, Finger, DCC Send and DCC Chat.
TOOLBAR_FOLDER, TOOLBAR_FINGER, TOOLBAR_DCC_SEND, TOOLBAR_DCC_CHAT = 64, 200, 304, 328
TOOLBAR_DCC_OPTIONS = 352
TOOLBAR_EMPTY = 700         # a point of the bar right of its last button
FILE_NAME = 0x47c           # the file dialog's file name field
CONNECT_PICTURE = (0, 140, 0)


def ini_with(**sections):
    ini = {k: dict(v) for k, v in NO_EXIT_QUESTION.items()}
    for name, keys in sections.items():
        ini.setdefault(name, {}).update(keys)
    return ini


def burst(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


class ListWindowsTest(varn_e2e.VarnTest):
    def lines_of(self, v, window, first=1, last=None):
        n, text = v.eval("$line(%s,0,1)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        last = count if last is None else min(last, count)
        return [v.eval("$line(%s,%d,1)" % (window, i))[1] for i in range(first, last + 1)]

    def line_count(self, v, window):
        n, text = v.eval("$line(%s,0,1)" % window)
        return int(text) if n == 1 and text.isdigit() else 0

    def dialog(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def list_rows(self, v, title, control):
        """The rows of a dialog's list box (the first line varnctl prints is the selected one)."""
        r = v.ctl("dialog", title, "listtext", control)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.replace("\r", "").split("\n")[1:-1]

    def listed(self, server, v, rows):
        """Connects, lists the channels of the rows ("#chan users :topic") and waits for the
        Channels List to show them; the list window's title."""
        nick = self.connected(server, v)
        self.assertEqual(v.cmd("/list"), 1)
        server.wait_for_line("LIST", 20)
        server.send(burst([":irc.foo 321 %s Channel :Users Name" % nick]
                          + [":irc.foo 322 %s %s" % (nick, row) for row in rows]
                          + [":irc.foo 323 %s :End of /LIST" % nick]))
        self.assertTrue(varn_e2e.wait_until(
            lambda: len(self.lines_of(v, "Channels List")) == len(rows) + 1, 20),
            self.lines_of(v, "Channels List"))
        return [c["title"] for c in v.info()[1] if "Channels" in c["title"]][0]

    def linked(self, server, v):
        """Connects and lists two linked servers, hub and leaf; waits for the Links List."""
        nick = self.connected(server, v)
        v.cmd("/links")
        server.wait_for_line(lambda l: l.upper().startswith("LINKS"), 20)
        server.send(burst([":irc.test 364 %s hub hub :0 centre" % nick,
                           ":irc.test 364 %s leaf hub :1 edge" % nick,
                           ":irc.test 365 %s * :End of /LINKS list" % nick]))
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.line_count(v, "Links List") == 2, 20))

    def links_row_menu(self, v, row, *keys):
        """Clicks a row of the Links List (from 0), right-clicks it and presses the keys in
        the menu that opens."""
        pointer = input_keys.InputKeys(v)
        r = v.ctl("childrow", "Links List", 1061, row)
        self.assertEqual(r.returncode, 0, r.stderr)
        x, y = [int(n) for n in r.stdout.split()]
        pointer.click(x, y)
        pointer.click(x, y, button=3)
        pointer.key(*keys)

    def connected(self, server, v, nick=None):
        """Connects the program to the scripted server and waits until the welcome was read;
        the nick it was welcomed with."""
        v.cmd("/server 127.0.0.1:%d" % server.port)
        server.wait_for_connection(30)
        nick = server.register(nick)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 30))
        return nick

    def test_links_replies_of_any_shape_are_shown_whole(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_EXIT_QUESTION)
            nick = self.connected(server, v)
            v.cmd("/links")
            server.wait_for_line(lambda l: l.upper().startswith("LINKS"), 20)
            # Each server linked to the one before; every server below a hub of "*" (a chain
            # as deep as the list is long, and no /links asked for it); one hub with everything
            # on it.
            shapes = [
                (["s0 s0 :0 the root"] + ["s%d s%d :1 leaf" % (i, i - 1) for i in range(1, 8000)],
                 "s0 (0) the root", "\t" * 60 + "s7999 (1) leaf"),
                (["h%d * :2" % i for i in range(7000)], "h0 (2)", "\t" * 60 + "h6999 (2)"),
                (["hub hub :0 centre"] + ["t%d HUB :1" % i for i in range(1, 10000)],
                 "hub (0) centre", "\tt9999 (1)"),
            ]
            for replies, first, last in shapes:
                server.send(burst([":irc.test 364 %s %s" % (nick, r) for r in replies] +
                                  [":irc.test 365 %s * :End of /LINKS list" % nick]))
                self.assertTrue(varn_e2e.wait_until(
                    lambda: self.line_count(v, "Links List") == len(replies)
                    and self.lines_of(v, "Links List", 1, 1) == [first], 60),
                    (len(replies), self.line_count(v, "Links List"),
                     self.lines_of(v, "Links List", 1, 1)))
                count = len(replies)
                self.assertEqual(self.lines_of(v, "Links List", count, count), [last])
                # The Links List came to the front, from behind the query opened last.
                self.assertEqual(v.eval("$active")[1], "Links List")
                self.assertEqual(v.cmd("/query bob"), 1)
                self.assertEqual(v.eval("$active")[1], "bob")
            self.assertTrue(v.alive())
            self.assertEqual(v.close(), 0)

    def test_links_connect_to_server_leaves_the_server_in_use_first(self):
        with irc_peers.ScriptedServer(pong=True) as server, \
                irc_peers.ScriptedServer(pong=True) as other:
            # The linked server's name is a group of the server list, which names the other.
            v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
            self.addCleanup(v.kill)
            with open(os.path.join(v.folder, "servers.ini"), "w") as f:
                f.write("[servers]\nn0=Other SERVER:127.0.0.1:%dGROUP:OtherNet\n" % other.port)
            v.start()
            nick = self.connected(server, v)
            v.cmd("/links")
            server.wait_for_line(lambda l: l.upper().startswith("LINKS"), 20)
            linked = "OtherNet"
            server.send(burst([":irc.test 364 %s %s %s :0 the other" % (nick, linked, linked),
                               ":irc.test 365 %s * :End of /LINKS list" % nick]))
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.line_count(v, "Links List") == 1, 20))
            self.links_row_menu(v, 0, "Down", "Return")
            # As /server with the name: the server in use is left, then the other one asked.
            server.wait_for_line(lambda l: l.startswith("QUIT"), 20)
            other.wait_for_connection(30)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$fline(Status Window,*** Disconnected,0)")[1] not in ("", "0"),
                15))
            self.assertEqual(v.close(), 0)

    def test_links_window_menu_switches_to_text_and_back_and_the_desktop_keeps_it(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_EXIT_QUESTION)
            self.linked(server, v)
            keys = input_keys.InputKeys(v)

            def shown_as_list():
                r = v.ctl("rect", "Links List", "1061")
                return r.returncode == 0 and r.stdout.split()[-1] == "1"

            # "Display as text", then, from the menu of the text, "Display in listbox".
            for as_list in (False, True):
                keys.focus_editbox("Status")
                left, top, right, bottom = keys.child_rect("Links List")
                keys.click((left + right) // 2, (top + bottom) // 2, button=3)
                keys.key("Down", "Down", "Down", "Return")
                self.assertTrue(varn_e2e.wait_until(lambda: shown_as_list() == as_list, 20),
                                "shown as a list: %s" % (not as_list))
            # Shown as text again and moved to the desktop by the "&Desktop" entry of its
            # system menu (a click on its icon, then its letter), it still shows the text.
            keys.focus_editbox("Status")
            left, top, right, bottom = keys.child_rect("Links List")
            keys.click((left + right) // 2, (top + bottom) // 2, button=3)
            keys.key("Down", "Down", "Down", "Return")
            self.assertTrue(varn_e2e.wait_until(lambda: not shown_as_list(), 20))
            keys.click(left + 9, top + 9)
            keys.key("d")
            self.assertTrue(varn_e2e.wait_until(
                lambda: not any(c["title"].startswith("Links List") for c in v.info()[1]), 20),
                "still a child window")
            self.assertTrue(varn_e2e.wait_until(lambda: v.ctl("rect", "Links List", "1061")
                                                .returncode == 0, 20))
            self.assertFalse(shown_as_list(), "shown in its list box on the desktop")
            self.assertEqual(v.eval("$line(Links List,0)")[1], "2")
            self.assertEqual(v.close(), 0)

    def test_links_copy_to_clipboard_takes_the_chosen_line(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_EXIT_QUESTION)
            self.linked(server, v)
            r = v.ctl("childrows", "Links List", 1061)
            self.assertEqual(r.returncode, 0, r.stderr)
            rows = r.stdout.replace("\r", "").split("\n")[:-1]
            self.assertEqual([row.strip() for row in rows], ["hub (0) centre", "leaf (1) edge"])
            self.links_row_menu(v, 1, "Down", "Down", "Return")
            # The line as it reads, without the indent that shows its depth in the tree.
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$cb")[1] == "leaf (1) edge", 15),
                            (v.eval("$cb"), rows))
            self.assertEqual(v.close(), 0)

    # ---- the channel modes dialog

    def open_modes_from_window_menu(self, keys, channel):
        """The channel window's own menu (a click on its icon) and its "&Channel..." item."""
        keys.focus_editbox(channel)
        left, top, _, _ = keys.child_rect(channel)
        keys.click(left + 12, top + 12)
        keys.key("c", "Return")

    def join_with_lists(self, server, v, nick):
        v.cmd("/join #m")
        server.wait_for_line("JOIN #m", 20)
        server.send(burst([
            ":%s!u@h JOIN :#m" % nick,
            ":irc.test 332 %s #m :the topic" % nick,
            ":irc.test 353 %s = #m :@%s Peer" % (nick, nick),
            ":irc.test 366 %s #m :End of NAMES list" % nick]))
        server.wait_for_line("MODE #m", 20)
        server.send(burst([":irc.test 324 %s #m +nt" % nick]))
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$chan(#m).mode")[1].startswith("+nt"), 20))

    def answer_lists(self, server, nick, bans, since=None):
        """Waits for the three list requests (after line `since`) and answers them."""
        for letter in "beI":
            server.wait_for_line("MODE #m +" + letter, 20, since=since)
            since = None
        server.send(burst(
            [":irc.test 367 %s #m %s Peer 1700000000" % (nick, ban) for ban in bans] +
            [":irc.test 368 %s #m :End of Channel Ban List" % nick,
             ":irc.test 349 %s #m :End of Channel Exception List" % nick,
             ":irc.test 347 %s #m :End of Channel Invite List" % nick]))

    def listed_masks(self, v):
        return [row.split("\t")[0] for row in self.list_rows(v, MODES, 112)]

    def test_channel_modes_dialog_asks_each_time_edits_and_stays_modeless(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_EXIT_QUESTION)
            nick = self.connected(server, v)
            self.join_with_lists(server, v, nick)
            keys = input_keys.InputKeys(v)
            self.open_modes_from_window_menu(keys, "#m")
            self.answer_lists(server, nick, ["*!*@bad.example", "*!*@worse.example"])
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.listed_masks(v) == ["*!*@bad.example", "*!*@worse.example"], 20),
                self.listed_masks(v))

            # The dialog leaves the program usable: a line typed into the channel goes out.
            keys.focus_editbox("#m")
            keys.type("/echo -a typed beside the dialog")
            keys.key("Return")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$fline(#m,*typed beside the dialog*,0)")[1] not in ("", "0"), 20),
                "the channel did not take the typed line")

            # An entry edited: the old mask goes and the new one comes in one line.
            self.dialog(v, MODES, "listclick", 112, 0)
            self.dialog(v, MODES, "click", 119)
            self.assertEqual(self.dialog(v, "Edit Entry", "gettext", 101), "*!*@bad.example")
            self.dialog(v, "Edit Entry", "settext", 101, "*!*@good.example")
            self.dialog(v, "Edit Entry", "click", 1)
            self.dialog(v, "Edit Entry", "gone")
            server.wait_for_line("MODE #m -b+b *!*@bad.example *!*@good.example", 20)
            self.assertEqual(self.listed_masks(v), ["*!*@good.example", "*!*@worse.example"])
            self.dialog(v, MODES, "click", 2)
            self.dialog(v, MODES, "gone")

            # Opened again, it asks again and shows what the server says now.
            since = len(server.lines())
            self.open_modes_from_window_menu(keys, "#m")
            self.answer_lists(server, nick, ["*!*@new.example"], since)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.listed_masks(v) == ["*!*@new.example"], 20), self.listed_masks(v))
            self.dialog(v, MODES, "click", 2)
            self.dialog(v, MODES, "gone")
            self.assertEqual(v.close(), 0)

    # ---- the Channels Folder

    def test_folder_pops_up_on_connect_joins_the_chosen_entry_and_on_double_click(self):
        folder = {"n0": "#alpha", "n1": "#beta,\"with a key\",betakey", "popup": "1"}
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=ini_with(chanfolder=folder))
            self.connected(server, v)
            # "Pop up folder on connect": the folder opens by itself.
            self.dialog(v, FOLDER, "wait")
            # A channel typed and added, then another entry chosen: Join joins the chosen.
            self.dialog(v, FOLDER, "settext", 101, "#gamma")
            self.dialog(v, FOLDER, "click", 104)
            self.assertEqual(self.dialog(v, "Add Channel", "gettext", 101), "#gamma")
            self.dialog(v, "Add Channel", "click", 1)
            self.dialog(v, "Add Channel", "gone")
            self.assertTrue(varn_e2e.wait_until(
                lambda: len(self.list_rows(v, FOLDER, 102)) == 3, 20), self.list_rows(v, FOLDER, 102))
            self.assertEqual(varn_e2e.read_ini(v.ini)["chanfolder"]["n2"], '#gamma,""')
            self.dialog(v, FOLDER, "listclick", 102, 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, FOLDER, "gettext", 101) == "#beta", 20))
            since = len(server.lines())
            self.dialog(v, FOLDER, "click", 103)
            server.wait_for_line("JOIN #beta betakey", 20, since=since)
            # A double click on an entry joins it.
            x, y = self.dialog(v, FOLDER, "rowpoint", 102, 0).split()
            input_keys.xdotool("mousemove", "--sync", x, y)
            input_keys.xdotool("click", "--repeat", 2, "--delay", 80, 1)
            server.wait_for_line("JOIN #alpha", 20, since=since)
            self.assertFalse([l for l in server.lines()[since:] if "#gamma" in l])
            self.dialog(v, FOLDER, "click", 2)
            self.dialog(v, FOLDER, "gone")
            self.assertEqual(v.close(), 0)

    # ---- the Channels List

    def test_channels_list_names_its_file_from_the_welcome_and_saves_a_topic_url(self):
        # The address catcher is off: the menu's "Save URL" still takes the topic's address.
        ini = ini_with(options={"n4": ",,,,,,,,,,,,,0"})
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=ini)
            v.cmd("/server 127.0.0.1:%d" % server.port)
            server.wait_for_connection(30)
            server.wait_for_line("USER ", 30)
            nick = "VarnTest"
            server.send(burst([
                ":irc.foo 001 %s :Welcome to the FooNet IRC server %s" % (nick, nick),
                ":irc.foo 004 %s irc.foo u2.10 iow ntklmo" % nick,
                ":irc.foo 376 %s :End of MOTD" % nick]))
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 30))
            self.assertEqual(v.cmd("/list"), 1)
            server.wait_for_line("LIST", 20)
            server.send(burst([
                ":irc.foo 321 %s Channel :Users Name" % nick,
                ":irc.foo 322 %s #topical 5 :see http://example.test/page today" % nick,
                # An extended list reply of seven words: no topic, the users in the fifth.
                ":irc.foo 812 %s #seven x 9 y" % nick,
                ":irc.foo 322 %s #sixsix 12 :six letters" % nick,
                ":irc.foo 323 %s :End of /LIST" % nick]))
            self.assertTrue(varn_e2e.wait_until(
                lambda: len(self.lines_of(v, "Channels List")) == 4, 20),
                self.lines_of(v, "Channels List"))
            lines = self.lines_of(v, "Channels List")
            self.assertEqual([l.strip().split("\t")[0] for l in lines[:3]],
                             ["#topical", "#seven", "#sixsix"])
            self.assertEqual(lines[1].strip(), "#seven\t9")
            # The list ends with an empty line.
            self.assertEqual(lines[3], "")
            path = os.path.join(v.folder, "FooNet.txt")
            self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(path), 10),
                            os.listdir(v.folder))
            with open(path, encoding="latin-1") as f:
                self.assertIn("#seven 9", f.read().splitlines())

            # The first line is selected; the window's menu saves its topic's address.
            self.assertEqual(v.eval("$url(0)")[1], "0")
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Status")
            left, top, right, bottom = keys.child_rect("3/3 Channels")
            keys.click((left + right) // 2, bottom - 30, button=3)
            keys.key("Down", "Down", "Down", "Down", "Return")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$url(0)")[1] == "1", 20),
                            "the address was not saved")
            self.assertEqual(v.eval("$url(1)")[1], "http://example.test/page")
            self.assertEqual(v.close(), 0)

    def test_channels_list_visit_website_opens_the_topic_address_in_the_window_last_used(self):
        # The browser is a recorder named like one with a DDE service, and the tests' DDE
        # server stands in for that service.
        folder = os.path.join(varn_e2e.OUT, "visit-browser")
        os.makedirs(folder, exist_ok=True)
        recorder = os.path.join(folder, "opera.exe")
        shutil.copy(os.path.join(os.path.dirname(varn_e2e.VARNCTL_EXE), "argrecord.exe"),
                    recorder)
        ini = ini_with(files={"browser": test_programs.DdeServer.wine_path(recorder)})
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=ini)
            browser = test_programs.DdeServer("OPERA", "visit-dde")
            self.addCleanup(browser.stop)
            nick = self.connected(server, v)
            self.assertEqual(v.cmd("/list"), 1)
            server.wait_for_line("LIST", 20)
            server.send(burst([
                ":irc.foo 321 %s Channel :Users Name" % nick,
                ":irc.foo 322 %s #topical 5 :see http://example.test/page today" % nick,
                ":irc.foo 323 %s :End of /LIST" % nick]))
            self.assertTrue(varn_e2e.wait_until(
                lambda: len(self.lines_of(v, "Channels List")) == 2, 20),
                self.lines_of(v, "Channels List"))
            # The first line is selected; the window's menu visits its topic's address.
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Status")
            left, top, right, bottom = keys.child_rect("1/1 Channels")
            keys.click((left + right) // 2, bottom - 30, button=3)
            keys.key("Down", "Down", "Down", "Return")
            self.assertTrue(varn_e2e.wait_until(lambda: browser.records(), 20),
                            "the browser was not asked")
            self.assertEqual(browser.records()[0],
                             'WWW_OpenURL "http://example.test/page","",0x0,0x4,"","",""')
            self.assertEqual(v.close(), 0)

    def test_channels_list_menu_on_two_addresses_and_on_a_locked_channel(self):
        # The lock limits joins to #allowed, without a password.
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        varn_e2e.lock_in_registry(self, (("LockOptions", "0,2"), ("Channels", "#allowed")))
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=ini_with())
            title = self.listed(server, v, ["#two 5 :see http://a.test/x and www.b.test/y",
                                            "#locked 3 :nothing to see"])
            keys = input_keys.InputKeys(v)
            bells = x_bell.BellCounter()
            self.addCleanup(bells.close)

            def choose(row, downs):
                r = v.ctl("childrow", title, 1061, row)
                self.assertEqual(r.returncode, 0, r.stderr)
                x, y = [int(n) for n in r.stdout.split()]
                keys.click(x, y)
                keys.click(x, y, button=3)
                keys.key(*(["Down"] * downs + ["Return"]))
            # "Visit Website" on a topic of two addresses: a beep, and no address is kept.
            choose(0, 3)
            self.assertTrue(varn_e2e.wait_until(lambda: bells.count() >= 1, 15), "no beep")
            self.assertEqual(v.eval("$url(0)")[1], "0")
            # "Save URL" keeps both.
            choose(0, 4)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$url(0)")[1] == "2", 15),
                            v.eval("$url(0)")[1])
            self.assertEqual([v.eval("$url(%d)" % i)[1] for i in (1, 2)],
                             ["http://a.test/x", "www.b.test/y"])
            # "Join channel" on a channel the lock refuses says so and sends nothing.
            mark = server.mark()
            choose(1, 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$fline(Status Window,* Channels locked in options dialog,0)")[1]
                not in ("", "0"), 15))
            self.assertEqual(v.cmd("/raw PING :after"), 1)
            server.wait_for_line("PING :after", 20, since=mark)
            self.assertEqual([l for l in server.lines()[mark:] if l.upper().startswith("JOIN")],
                             [])
            self.assertEqual(v.close(), 0)

    def test_channels_list_save_to_file_proposes_newlist_in_the_program_folder(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=ini_with())
            title = self.listed(server, v, ["#kept 7 :its topic"])
            keys = input_keys.InputKeys(v)
            r = v.ctl("childrow", title, 1061, 0)
            self.assertEqual(r.returncode, 0, r.stderr)
            x, y = [int(n) for n in r.stdout.split()]
            keys.click(x, y)
            keys.click(x, y, button=3)
            keys.key(*(["Down"] * 6 + ["Return"]))
            save = "Varn Save channels list"
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, save, "gettext", FILE_NAME).endswith("newlist.txt"), 20))
            self.dialog(v, save, "click", 1)
            self.dialog(v, save, "gone")
            path = os.path.join(v.folder, "newlist.txt")
            self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(path), 15),
                            os.listdir(v.folder))
            with open(path, encoding="latin-1") as f:
                self.assertIn("#kept 7 its topic", f.read().splitlines())
            self.assertEqual(v.close(), 0)

    # ---- the notify list's menu and the address book's Notify page

    def test_notify_list_options_open_the_notify_page_with_its_options(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.key("alt+t", "n")
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"].startswith("Notify List") for c in v.info()[1]), 20))
        left, top, right, bottom = keys.child_rect("Notify List")
        keys.click((left + right) // 2, (top + bottom) // 2, button=3)
        keys.key("Down", "Down", "Down", "Return")
        self.dialog(v, BOOK, "wait")
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, BOOK, "visible", 172) == "1", 20), "not on the Notify page")
        # Its notify options: on connect, only in the notify window, in the active window,
        # and what the notify window shows (addresses, at first, and the time).
        expected = {184: "0", 185: "0", 186: "0", 188: "1", 189: "0"}
        for box, checked in expected.items():
            self.assertEqual(self.dialog(v, BOOK, "visible", box), "1", box)
            self.assertEqual(self.dialog(v, BOOK, "checked", box), checked, box)
        for box in (184, 188, 189):
            self.dialog(v, BOOK, "click", box)
        self.dialog(v, BOOK, "click", 1)
        self.dialog(v, BOOK, "gone")
        self.assertEqual(v.close(), 0)
        fields = varn_e2e.read_ini(v.ini)["options"]["n1"].split(",")
        self.assertEqual([int(fields[i]) for i in (14, 15, 16, 17)], [1, 0, 1, 1])

    # ---- the URL list's View

    def test_url_list_view_hands_web_addresses_to_the_browser_and_mail_to_the_mail_program(self):
        # The browser is a recorder named like one with a DDE service, the tests' DDE server
        # stands in for that service; the mail program is another recorder.
        tools = os.path.dirname(varn_e2e.VARNCTL_EXE)
        folder = os.path.join(varn_e2e.OUT, "url-view-programs")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "mail"))
        browser_exe = os.path.join(folder, "opera.exe")
        mailer = os.path.join(folder, "mail", "mailer.exe")
        shutil.copy(os.path.join(tools, "argrecord.exe"), browser_exe)
        shutil.copy(os.path.join(tools, "argrecord.exe"), mailer)
        wine_path = test_programs.DdeServer.wine_path
        v = self.launch(ini=ini_with(files={"browser": wine_path(browser_exe),
                                            "emailer": wine_path(mailer)}))
        browser = test_programs.DdeServer("OPERA", "url-view-dde")
        self.addCleanup(browser.stop)
        for address in ("http://one.example/page", "www.two.example/x", "someone@example.org"):
            self.assertEqual(v.cmd("/url -a " + address), 1)
        self.assertEqual(v.cmd("/url show"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"].startswith("URL List") for c in v.info()[1]), 15))
        keys = input_keys.InputKeys(v)

        def row_point(row):
            r = v.ctl("childrow", "URL List", 1061, row)
            self.assertEqual(r.returncode, 0, r.stderr)
            x, y = r.stdout.split()
            return int(x), int(y)

        def double_click(row):
            x, y = row_point(row)
            input_keys.xdotool("mousemove", "--sync", x, y)
            input_keys.xdotool("click", "--repeat", 2, "--delay", 80, 1)

        def opened(count):
            self.assertTrue(varn_e2e.wait_until(lambda: len(browser.records()) >= count, 20),
                            browser.records())
            return browser.records()

        # A double click views (the Catcher page's choice as it comes): the address goes to
        # the window last used, which is then brought up.
        double_click(0)
        self.assertEqual(opened(2), [
            'WWW_OpenURL "http://one.example/page","",0x0,0x4,"","",""',
            "WWW_Activate 0xFFFFFFFF,0x0"])
        # A row chosen with the mouse and View from the window's menu; an address without a
        # scheme is a web address too.
        x, y = row_point(1)
        keys.click(x, y)
        keys.click(x, y, button=3)
        keys.key("v")
        self.assertEqual(opened(4)[2:], [
            'WWW_OpenURL "www.two.example/x","",0x0,0x4,"","",""',
            "WWW_Activate 0xFFFFFFFF,0x0"])
        # A mail address goes to the mail program, not to the browser.
        double_click(2)
        args = os.path.join(folder, "mail", "args.txt")
        self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(args), 20),
                        "the mail program was not started")
        with open(args, encoding="latin-1") as f:
            self.assertEqual(f.read().splitlines(), ["mailto:someone@example.org"])
        self.assertEqual(len(browser.records()), 4, browser.records())
        self.assertFalse(os.path.exists(os.path.join(folder, "args.txt")),
                         "the browser program was started")
        self.assertEqual(v.close(), 0)

    def test_url_list_add_asks_the_browser_for_its_page(self):
        # The browser is a recorder named like one with a DDE service, and the tests' DDE
        # server stands in for that service: it tells its page and title.
        folder = os.path.join(varn_e2e.OUT, "add-browser")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        recorder = os.path.join(folder, "opera.exe")
        shutil.copy(os.path.join(os.path.dirname(varn_e2e.VARNCTL_EXE), "argrecord.exe"),
                    recorder)
        v = self.launch(ini=ini_with(files={"browser": test_programs.DdeServer.wine_path(recorder)}))
        browser = test_programs.DdeServer("OPERA", "add-dde")
        self.addCleanup(browser.stop)
        self.assertEqual(v.cmd("/url show"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"].startswith("URL List") for c in v.info()[1]), 15))
        keys = input_keys.InputKeys(v)
        add = "Varn Add URL"
        left, top, right, bottom = keys.child_rect("URL List")
        keys.click((left + right) // 2, (top + bottom) // 2, button=3)
        keys.key("a")
        self.dialog(v, add, "click", 103)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, add, "gettext", 100) == "http://page.example/now", 20),
            self.dialog(v, add, "gettext", 100))
        self.assertEqual(self.dialog(v, add, "gettext", 101), "Page Now")
        self.dialog(v, add, "click", 1)
        self.dialog(v, add, "gone")
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$url(0)")[1] == "1", 15))
        self.assertEqual(v.eval("$url(1)")[1], "http://page.example/now")
        # Without the browser's service and without its window the button beeps.
        browser.stop()
        bells = x_bell.BellCounter()
        self.addCleanup(bells.close)
        keys.click((left + right) // 2, bottom - 40, button=3)
        keys.key("a")
        self.dialog(v, add, "click", 103)
        self.assertTrue(varn_e2e.wait_until(lambda: bells.count() >= 1, 60), "no beep")
        self.assertEqual(self.dialog(v, add, "gettext", 100), "")
        self.dialog(v, add, "click", 2)
        self.dialog(v, add, "gone")
        self.assertEqual(v.close(), 0)

    def test_url_list_menu_adds_edits_finds_and_copies(self):
        # A right click does not change the selection (the Mouse page's choice off), so that
        # the menu works on rows chosen with the left button.
        v = self.launch(ini=ini_with(options={"n4": "1,1000,0,0,1,0,0,0,0,0,0,1,0,1,0,0,1"}))
        for address in ("http://one.example/", "http://two.example/"):
            self.assertEqual(v.cmd("/url -a " + address), 1)
        self.assertEqual(v.cmd("/url show"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"].startswith("URL List") for c in v.info()[1]), 15))
        keys = input_keys.InputKeys(v)

        def rows():
            r = v.ctl("childrows", "URL List", 1061)
            self.assertEqual(r.returncode, 0, r.stderr)
            return r.stdout.replace("\r", "").split("\n")[:-1]

        def point(row):
            r = v.ctl("childrow", "URL List", 1061, row)
            self.assertEqual(r.returncode, 0, r.stderr)
            return [int(n) for n in r.stdout.split()]

        def menu(*letters, row=0, extend=None):
            """Chooses the row (and with Shift the one up to extend), then the menu item."""
            x, y = point(row)
            keys.click(x, y)
            if extend is not None:
                ex, ey = point(extend)
                input_keys.xdotool("keydown", "shift")
                keys.click(ex, ey)
                input_keys.xdotool("keyup", "shift")
            keys.click(x, y, button=3)
            keys.key(*letters)

        # Add: OK with no address keeps the dialog open; the new entry takes its marker and
        # description.
        add = "Varn Add URL"
        menu("a")
        self.assertEqual(self.dialog(v, add, "gettext", 102), "?")
        self.assertEqual(self.dialog(v, add, "gettext", 100), "")
        self.dialog(v, add, "click", 1)
        self.dialog(v, add, "settext", 101, "Three")
        self.assertEqual(self.dialog(v, add, "gettext", 101), "Three")
        self.dialog(v, add, "settext", 100, "http://three.example/")
        self.dialog(v, add, "settext", 102, "*")
        self.dialog(v, add, "click", 1)
        self.dialog(v, add, "gone")
        self.assertTrue(varn_e2e.wait_until(lambda: len(rows()) == 3, 15), rows())
        self.assertIn(" *\tThree\tURL:http://three.example/", rows())
        three = rows().index(" *\tThree\tURL:http://three.example/")

        # Edit of one entry.
        edit = "Varn Edit URL"
        menu("e", row=three)
        self.assertEqual([self.dialog(v, edit, "gettext", c) for c in (100, 101, 102)],
                         ["http://three.example/", "Three", "*"])
        self.dialog(v, edit, "settext", 101, "Third")
        self.dialog(v, edit, "click", 1)
        self.dialog(v, edit, "gone")
        self.assertTrue(varn_e2e.wait_until(
            lambda: " *\tThird\tURL:http://three.example/" in rows(), 15), rows())

        # Edit of several: only the marker.
        marker = "Varn Change URL Marker"
        ones = [rows().index(" ?\t\tURL:http://%s.example/" % n) for n in ("one", "two")]
        menu("e", row=min(ones), extend=max(ones))
        for field in (100, 101):
            self.assertEqual(self.dialog(v, marker, "gettext", field), "<multiple selections>")
            self.assertEqual(self.dialog(v, marker, "enabled", field), "0")
        self.dialog(v, marker, "settext", 102, "!")
        self.dialog(v, marker, "click", 1)
        self.dialog(v, marker, "gone")
        self.assertTrue(varn_e2e.wait_until(lambda: sorted(rows()) == sorted([
            " !\t\tURL:http://one.example/", " !\t\tURL:http://two.example/",
            " *\tThird\tURL:http://three.example/"]), 15), rows())

        # Find shows the entries that hold the text; Copy puts the address on the clipboard.
        find = "Varn Find URL"
        menu("f")
        self.dialog(v, find, "settext", 100, "TWO")
        self.dialog(v, find, "click", 1)
        self.dialog(v, find, "gone")
        self.assertTrue(varn_e2e.wait_until(
            lambda: rows() == [" !\t\tURL:http://two.example/"], 15), rows())
        # (Two items of the menu answer to "c": Copy is the fifth item.)
        menu("Down", "Down", "Down", "Down", "Down", "Return")
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$cb")[1] == "http://two.example/", 15), v.eval("$cb"))
        self.assertEqual(v.close(), 0)
        urls = varn_e2e.read_ini(os.path.join(v.folder, "urls.ini"))
        self.assertEqual(sorted(urls["urls"].values()), [
            "!:URL:http://one.example/", "!:URL:http://two.example/",
            "*:ThirdURL:http://three.example/"])

    def test_url_list_send_to_says_the_entries_in_the_chosen_channel(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            # Both the description and the address are sent.
            v = varn_e2e.Varn(self.id().split(".")[-1], ini_with(
                options={"n4": "1,1000,0,0,1,0,0,0,0,0,0,1,0,1,0,0,1,0,0,3"}))
            self.addCleanup(v.kill)
            with open(os.path.join(v.folder, "urls.ini"), "w", newline="\r\n") as f:
                f.write("[urls]\nn0=*:ThreeURL:http://three.example/\n"
                        "n1=?:URL:http://four.example/\n")
            v.start()
            nick = self.connected(server, v)
            server.send_line(":%s!u@h JOIN :#room" % nick)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$chan(0)")[1] == "1", 20))
            self.assertEqual(v.cmd("/url show"), 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: any(c["title"].startswith("URL List") for c in v.info()[1]), 15))
            keys = input_keys.InputKeys(v)
            points = []
            for row in (0, 1):
                r = v.ctl("childrow", "URL List", 1061, row)
                self.assertEqual(r.returncode, 0, r.stderr)
                points.append([int(n) for n in r.stdout.split()])
            keys.click(*points[0])
            input_keys.xdotool("keydown", "shift")
            keys.click(*points[1])
            input_keys.xdotool("keyup", "shift")
            mark = server.mark()
            # "Send to" is the ninth item; its menu holds the Status window, then #room.
            keys.click(*points[0], button=3)
            keys.key(*(["Down"] * 9 + ["Right", "Down", "Return"]))
            self.assertTrue(varn_e2e.wait_until(lambda: len([
                l for l in server.lines()[mark:] if l.startswith("PRIVMSG #room")]) == 2, 20),
                server.lines()[mark:])
            said = [l for l in server.lines()[mark:] if l.startswith("PRIVMSG #room")]
            self.assertEqual(sorted(said), ["PRIVMSG #room :Three http://three.example/",
                                            "PRIVMSG #room :http://four.example/"])
            self.assertEqual(v.eval("$url(0)")[1], "2")
            self.assertEqual(v.close(), 0)

    def test_url_list_load_and_save_as_change_the_url_file(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "urls.ini"), "w", newline="\r\n") as f:
            f.write("[urls]\nn0=?:URL:http://mine.example/\n")
        with open(os.path.join(v.folder, "other.ini"), "w", newline="\r\n") as f:
            f.write("[urls]\nn0=*:OtherURL:http://other.example/\nn1=no address here\n")
        v.start()
        self.assertEqual(v.cmd("/url -a http://added.example/"), 1)
        self.assertEqual(v.cmd("/url show"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"] == "URL List [urls.ini]" for c in v.info()[1]), 15),
            v.info()[1])
        keys = input_keys.InputKeys(v)

        def menu(*letters):
            r = v.ctl("childrow", "URL List", 1061, 0)
            self.assertEqual(r.returncode, 0, r.stderr)
            keys.click(*[int(n) for n in r.stdout.split()], button=3)
            keys.key(*letters)

        def rows():
            r = v.ctl("childrows", "URL List", 1061)
            self.assertEqual(r.returncode, 0, r.stderr)
            return r.stdout.replace("\r", "").split("\n")[:-1]

        name_field = 1148
        # Load: the list is saved first, the file chosen is read (an entry without an address
        # is dropped) and named in the title.
        load = "Varn Load URLs"
        menu("l")
        self.assertEqual(self.dialog(v, load, "gettext", name_field).lower(), "urls.ini")
        self.dialog(v, load, "settext", name_field, "other.ini")
        self.dialog(v, load, "click", 1)
        self.dialog(v, load, "gone")
        self.assertTrue(varn_e2e.wait_until(
            lambda: rows() == [" *\tOther\tURL:http://other.example/"], 15), rows())
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"] == "URL List [other.ini]" for c in v.info()[1]), 15),
            v.info()[1])
        saved = varn_e2e.read_ini(os.path.join(v.folder, "urls.ini"))
        self.assertEqual(dict(saved["urls"]), {"n0": "?:URL:http://mine.example/",
                                               "n1": "?:URL:http://added.example/"})
        # Save As (the eleventh item) writes the list to the file chosen, which the list
        # keeps from then on.
        save = "Varn Save URLs"
        menu(*(["Down"] * 11 + ["Return"]))
        self.dialog(v, save, "settext", name_field, "saved.ini")
        self.dialog(v, save, "click", 1)
        self.dialog(v, save, "gone")
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"] == "URL List [saved.ini]" for c in v.info()[1]), 15),
            v.info()[1])
        saved = varn_e2e.read_ini(os.path.join(v.folder, "saved.ini"))
        self.assertEqual(dict(saved["urls"]), {"n0": "*:OtherURL:http://other.example/"})
        self.assertEqual(v.close(), 0)
        self.assertEqual(varn_e2e.read_ini(v.ini)["files"]["urls"], "saved.ini")

    def test_track_urls_opens_the_first_address_of_a_users_message(self):
        # The browser is a recorder named like one with a DDE service, which the tests' DDE
        # server stands in for.
        folder = os.path.join(varn_e2e.OUT, "track-browser")
        os.makedirs(folder, exist_ok=True)
        recorder = os.path.join(folder, "opera.exe")
        shutil.copy(os.path.join(os.path.dirname(varn_e2e.VARNCTL_EXE), "argrecord.exe"),
                    recorder)
        ini = ini_with(files={"browser": test_programs.DdeServer.wine_path(recorder)})
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=ini)
            browser = test_programs.DdeServer("OPERA", "track-dde")
            self.addCleanup(browser.stop)
            nick = self.connected(server, v)
            server.send_line(":%s!u@h JOIN :#room" % nick)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$chan(0)")[1] == "1", 20))
            # "Track Urls" from the channel window's system menu (a click on its icon).
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("#room")
            left, top, _, _ = keys.child_rect("#room")
            keys.click(left + 9, top + 9)
            keys.key("u")
            # A server's line is not opened; of a user's message only the first web address,
            # in a new browser window.
            for line in (":irc.foo NOTICE #room :see http://server.example/",
                         ":Other!o@h PRIVMSG #room :mail me@mail.example or see "
                         "http://first.example/ and http://second.example/"):
                server.send_line(line)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$url(0)")[1] == "3", 20),
                            v.eval("$url(0)"))
            self.assertTrue(varn_e2e.wait_until(lambda: browser.records(), 20),
                            "the browser was not asked")
            server.send_line(":Other!o@h PRIVMSG #room :last http://third.example/")
            self.assertTrue(varn_e2e.wait_until(lambda: len(browser.records()) == 2, 20),
                            browser.records())
            self.assertEqual(browser.records(), [
                'WWW_OpenURL "http://first.example/","",0xFFFFFFFF,0x4,"","",""',
                'WWW_OpenURL "http://third.example/","",0xFFFFFFFF,0x4,"","",""'])
            self.assertEqual(v.close(), 0)

    def test_url_list_commands_on_no_selection_beep(self):
        # A right click does not select (the Mouse page's choice off): nothing is selected.
        v = self.launch(ini=ini_with(options={"n4": "1,1000,0,0,1,0,0,0,0,0,0,1,0,1,0,0,1"}))
        self.assertEqual(v.cmd("/url -a http://one.example/"), 1)
        self.assertEqual(v.cmd("/url show"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"].startswith("URL List") for c in v.info()[1]), 15))
        keys = input_keys.InputKeys(v)
        bells = x_bell.BellCounter()
        self.addCleanup(bells.close)
        r = v.ctl("childrow", "URL List", 1061, 0)
        self.assertEqual(r.returncode, 0, r.stderr)
        x, y = [int(n) for n in r.stdout.split()]
        # View, Edit and Delete.
        for expected, letter in enumerate("ved", 1):
            keys.click(x, y, button=3)
            keys.key(letter)
            self.assertTrue(varn_e2e.wait_until(lambda: bells.count() >= expected, 15),
                            "%s: %d bells" % (letter, bells.count()))
        for title in ("Varn Edit URL", "Varn Confirm"):
            self.assertEqual(v.ctl("dialog", title, "gone").returncode, 0, title)
        self.assertEqual(v.eval("$url(0)")[1], "1")
        self.assertEqual(v.close(), 0)

    # ---- the URL list on closing

    def test_closing_with_ten_thousand_urls_writes_the_whole_list(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        path = os.path.join(v.folder, "urls.ini")
        with open(path, "w", newline="\r\n") as f:
            f.write("[kept]\nkey=as it was\n[urls]\n")
            f.writelines("n%d=?:URL:http://host%d.example/\n" % (i, i) for i in range(10000))
        self.addCleanup(v.kill)
        v.start()
        self.assertEqual(v.eval("$url(0)")[1], "10000")
        self.assertEqual(v.cmd("/url -a http://added.example/"), 1)
        self.assertEqual(v.eval("$url(0)")[1], "10001")
        # The program ends within the usual time, the whole list written.
        self.assertEqual(v.close(), 0)
        saved = varn_e2e.read_ini(path)
        self.assertEqual(saved["kept"]["key"], "as it was")
        self.assertEqual(len(saved["urls"]), 10001)
        self.assertEqual(saved["urls"]["n9999"], "?:URL:http://host9999.example/")
        self.assertEqual(saved["urls"]["n10000"], "?:URL:http://added.example/")
        self.assertEqual([n for n in os.listdir(v.folder) if n.startswith("urls.ini.")], [])

    # ---- the toolbar's menus

    def connect_button(self, v):
        """The middle of the toolbar's Connect button (while not connected)."""
        left, top, _, _ = chrome_screen.frame_geometry(v)
        screen = chrome_screen.grab("toolbar")
        found = chrome_screen.bounds(
            screen.points(CONNECT_PICTURE, (left, top, left + 40, top + 80), 8))
        self.assertTrue(found, "no Connect button on the toolbar")
        return chrome_screen.centre(found)

    def toolbar_menu(self, keys, at, offset, downs):
        """A right click on the toolbar button `offset` pixels right of Connect (at), and the
        menu's item `downs` down chosen with the keyboard."""
        x, y = at
        keys.focus_editbox("Status")
        keys.click(x + offset, y, button=3)
        keys.key(*(["Down"] * downs + ["Return"]))

    def test_toolbar_buttons_show_the_servers_folder_finger_and_dcc_nick_menus(self):
        finger = socket.socket()
        finger.bind(("127.0.0.1", 0))
        finger.listen(1)
        self.addCleanup(finger.close)
        asked = []

        def finger_peer():
            try:
                conn, _ = finger.accept()
                conn.settimeout(20)
                asked.append(conn.recv(200))
                conn.sendall(b"nobody here\r\n")
                conn.close()
            except OSError:
                pass
        threading.Thread(target=finger_peer, daemon=True).start()
        with irc_peers.ScriptedServer(pong=True) as server:
            closed = irc_peers.free_port()
            ini = ini_with(chanfolder={"n0": "#folded"}, dccnicks={"n0": "carol", "n1": "dave"},
                           finger={"n0": "someone@127.0.0.1"},
                           ports={"finger": str(finger.getsockname()[1])})
            v = varn_e2e.Varn(self.id().split(".")[-1], ini)
            with open(os.path.join(v.folder, "servers.ini"), "w") as f:
                f.write("[servers]\nn0=Closed SERVER:127.0.0.1:%dGROUP:none\n"
                        "n1=Mine SERVER:127.0.0.1:%dGROUP:none\n" % (closed, server.port))
            self.addCleanup(v.kill)
            v.start()
            keys = input_keys.InputKeys(v)
            at = self.connect_button(v)
            # Connect: the server list; the second entry connects to this server.
            self.toolbar_menu(keys, at, 0, 2)
            server.wait_for_connection(30)
            nick = server.register()
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 30))
            # The Channels Folder: its entries, joined when chosen.
            self.toolbar_menu(keys, at, TOOLBAR_FOLDER, 1)
            server.wait_for_line("JOIN #folded", 20)
            # DCC Chat and DCC Send: the nicks of the history.
            self.toolbar_menu(keys, at, TOOLBAR_DCC_CHAT, 2)
            server.wait_for_line(lambda l: l.startswith("PRIVMSG dave :\x01DCC CHAT"), 20)
            # Finger: the addresses fingered before, fingered again.
            self.toolbar_menu(keys, at, TOOLBAR_FINGER, 1)
            self.assertTrue(varn_e2e.wait_until(lambda: asked, 20), "nothing was fingered")
            self.assertTrue(asked[0].startswith(b"someone"), asked)
            self.assertNotEqual(nick, "")
            self.assertEqual(v.close(), 0)

    def test_toolbar_dcc_options_button_opens_the_dcc_page(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], ini_with())
        self.addCleanup(v.kill)
        v.start()
        keys = input_keys.InputKeys(v)
        x, y = self.connect_button(v)
        keys.focus_editbox("Status")
        keys.click(x + TOOLBAR_DCC_OPTIONS, y)
        self.dialog(v, "Varn Options", "wait")
        # The DCC row is the selected one (the first line) and its page is shown (its
        # first control, 525).
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "Varn Options", "listtext", 104).split("\n")[0] == "DCC", 15),
            self.dialog(v, "Varn Options", "listtext", 104))
        self.assertEqual(self.dialog(v, "Varn Options", "visible", 525), "1")
        # The DCC category was closed: it is opened, and the rows of its pages show under it.
        rows = self.dialog(v, "Varn Options", "listtext", 104).replace("\r", "").split("\n")[1:]
        self.assertEqual(rows[rows.index("DCC") + 1:rows.index("DCC") + 2], ["Options"], rows)
        self.assertIn("Server", rows[rows.index("DCC"):], rows)
        self.dialog(v, "Varn Options", "click", 2)
        self.dialog(v, "Varn Options", "gone")
        self.assertEqual(v.close(), 0)

    def test_toolbar_picture_menu_sets_the_pictures_of_the_bar_and_its_buttons(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], ini_with())
        self.addCleanup(v.kill)
        red, blue = (250, 0, 0), (0, 0, 250)
        chrome_screen.write_bmp(os.path.join(v.folder, "bar.bmp"), 8, 8, lambda x, y: red)
        chrome_screen.write_bmp(os.path.join(v.folder, "buttons.bmp"), 8, 8, lambda x, y: blue)
        v.start()
        keys = input_keys.InputKeys(v)
        x, y = self.connect_button(v)
        left, top, right, _ = chrome_screen.frame_geometry(v)
        bar = (left, y - 8, right, y + 8)

        def stored(key):
            return varn_e2e.read_ini(v.ini).get("background", key, fallback="")

        def shown(colour):
            return len(chrome_screen.grab("toolbar").points(colour, bar, 8))
        rows = [
            # the item's key, the dialog it asks in, the file, the key written, its colour
            ("b", "Varn Select Buttons", "buttons.bmp", "toolbuttons", blue),
            ("s", "Varn Select Background", "bar.bmp", "toolbar", red),
        ]
        for key, title, name, written, colour in rows:
            keys.focus_editbox("Status")
            keys.click(x + TOOLBAR_EMPTY, y, button=3)
            keys.key(key)
            self.dialog(v, title, "wait")
            self.dialog(v, title, "settext", FILE_NAME, name)
            self.dialog(v, title, "click", 1)
            self.dialog(v, title, "gone")
            self.assertTrue(varn_e2e.wait_until(lambda: stored(written) == name, 15),
                            stored(written))
            self.assertTrue(varn_e2e.wait_until(lambda: shown(colour) > 100, 15), title)
        # None takes the bar's picture away; the buttons keep theirs.
        keys.focus_editbox("Status")
        keys.click(x + TOOLBAR_EMPTY, y, button=3)
        keys.key("n")
        self.assertTrue(varn_e2e.wait_until(lambda: stored("toolbar") == "", 15))
        self.assertTrue(varn_e2e.wait_until(lambda: shown(red) == 0, 15))
        self.assertEqual(stored("toolbuttons"), "buttons.bmp")
        self.assertGreater(shown(blue), 100)
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
