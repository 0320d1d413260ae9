"""The mouse in text windows, in the running program: double-clicks on empty text, on a nick
of the nick list and on channel names printed in a window; a script's HOTLINK event while the
pointer rests on a word; the URL catcher and its file;
/url handing an address to the browser; the device strings of /splay; and Find Text with
Ctrl+F scrolling a window to the line it finds."""
import os
import shutil
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#here"
STATUS = "Status"
# No question when the program closes while connected; a text click that misses every link
# sends a line the server records instead of opening a dialog.
INI = {"options": {"n7": "0"},
       "clicks": {"channel": "/raw NOTICE nobody :channel click"}}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wave_file(path):
    """A tiny valid wave file: 8-bit mono, 8000 Hz, 80 samples of silence."""
    data = b"\x80" * 80
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + \
        b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


class MouseTest(varn_e2e.VarnTest):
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

    def join(self, v, server):
        """The channel window of CHANNEL with Other as an operator."""
        server.send_line(":VarnTest!u@127.0.0.1 JOIN :" + CHANNEL)
        server.send_line(":irc.test 353 VarnTest = %s :VarnTest @Other" % CHANNEL)
        server.send_line(":irc.test 366 VarnTest %s :End of NAMES list." % CHANNEL)
        if not varn_e2e.wait_until(lambda: self.value(v, "$nick(%s,0)" % CHANNEL) == "2", 20):
            self.fail("the channel window did not open with its nicks")

    def children(self, v):
        return [child["title"] for child in v.info()[1]]

    def sent(self, server, prefix, since, timeout=15):
        return server.wait_for_line(lambda l: l.upper().startswith(prefix.upper()),
                                    timeout * varn_e2e.PATIENCE, since=since)

    def text_rows(self, keys, title):
        """A screen point near the left edge of the text area, a few rows above the editbox
        (on the last lines of the window)."""
        left, top, right, bottom = keys.child_rect(title)
        return left + 16, bottom - 60

    def double_click(self, x, y):
        input_keys.xdotool("mousemove", "--sync", x, y)
        time.sleep(0.3)
        input_keys.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.5)

    def test_double_clicks(self):
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(STATUS)

            # An empty spot of the Status window runs its click command, /lusers.
            left, top, right, bottom = keys.child_rect(STATUS)
            mark = server.mark()
            self.double_click((left + right) // 2, top + 60)
            self.sent(server, "LUSERS", mark)

            # A channel name printed in the channel joins it; the channel's own name does
            # not, and falls through to the channel's click command.
            self.join(v, server)
            for _ in range(6):
                self.assertEqual(v.cmd("/echo %s #chan, was mentioned" % CHANNEL), 1)
            x, y = self.text_rows(keys, CHANNEL)
            mark = server.mark()
            self.double_click(x, y)
            self.assertEqual(self.sent(server, "JOIN", mark), "JOIN #chan")

            for _ in range(6):
                self.assertEqual(v.cmd("/echo %s %s" % (CHANNEL, CHANNEL)), 1)
            mark = server.mark()
            self.double_click(x, y)
            self.assertEqual(self.sent(server, "NOTICE", mark), "NOTICE nobody :channel click")

            # A channel name from another user holding an identifier or a variable is joined
            # as it stands: nothing in it is evaluated. The word is long enough to fill the
            # last rows of the window; the name ends at its comma.
            left, top, right, bottom = keys.child_rect(CHANNEL)
            for word in ("#$me", "#%x"):
                server.send_line(":Other!o@h PRIVMSG %s :%s,%s" % (CHANNEL, word, "x" * 400))
                if not varn_e2e.wait_until(
                        lambda: "x" * 20 in self.value(v, "$line(%s,$line(%s,0))"
                                                       % (CHANNEL, CHANNEL)), 15):
                    self.fail("the message did not arrive")
                mark = server.mark()
                self.double_click((left + right) // 2 - 40, bottom - 60)
                self.assertEqual(self.sent(server, "JOIN", mark), "JOIN " + word)

            # A nick of the nick list: its line without the operator's "@" opens the query.
            self.double_click(right - 40, top + 30)
            # The query's title is the nick, followed by the address when it is known.
            if not varn_e2e.wait_until(
                    lambda: any(t == "Other" or t.startswith("Other (") for t in self.children(v)), 15):
                v.screenshot("nicklist")
                self.fail("the nick list double-click opened no query: %r" % self.children(v))
            self.assertEqual(v.close(), 0)

    def notify_ini(self):
        """Settings with dora in the notify list and notify on."""
        ini = dict(INI)
        ini["notify"] = {"n0": "dora"}
        ini["options"] = {"n7": "0", "n1": ",".join("1" if i in (0, 24) else "0"
                                                     for i in range(33))}
        return ini

    def connect_seeing_dora(self, server, ini):
        """The program connected to the server, which says dora is on IRC."""
        v = self.connect(server, ini=ini)
        self.assertEqual(server.wait_for_line("ISON", 30), "ISON dora")
        server.send_line(":irc.test 303 VarnTest :dora")
        if not varn_e2e.wait_until(lambda: self.value(v, "$notify(dora).ison") == "$true", 20):
            self.fail("dora was not seen")
        return v

    def test_a_notify_nick_in_the_text_has_the_notify_menu(self):
        # A right click on a nick of the notify list (seen on IRC) printed in a window shows
        # the notify list's menu; its Options item opens the address book.
        ini = self.notify_ini()
        with irc_peers.ScriptedServer() as server:
            v = self.connect_seeing_dora(server, ini)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(STATUS)
            for _ in range(8):
                self.assertEqual(v.cmd("/echo -s dora"), 1)
            x, y = self.text_rows(keys, STATUS)
            keys.click(x, y, button=3)
            keys.key("o")
            r = v.ctl("dialog", "Varn Address Book", "wait")
            if r.returncode != 0:
                v.screenshot("notify-menu")
                self.fail("no address book from the notify menu: %s" % r.stderr)
            self.assertEqual(v.ctl("dialog", "Varn Address Book", "click", 2).returncode, 0)
            self.assertEqual(v.ctl("dialog", "Varn Address Book", "gone").returncode, 0)
            self.assertEqual(v.close(), 0)

    def test_a_nick_not_in_the_channel_is_looked_for_in_the_notify_list_and_the_history(self):
        # In a channel window a word that is no nick of the channel is still a nick link when
        # the notify list has seen it or it was messaged; a double-click runs that list's
        # command, and a word in none of them falls through to the channel's command.
        ini = self.notify_ini()
        ini["clicks"] = dict(INI["clicks"], notify="/raw NOTICE n :notify $1",
                             query="/raw NOTICE q :query $1")
        with irc_peers.ScriptedServer() as server:
            v = self.connect_seeing_dora(server, ini)
            self.assertEqual(v.cmd("/msg erin hi"), 1)
            self.join(v, server)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(CHANNEL)
            x, y = self.text_rows(keys, CHANNEL)
            for word, sent in (("Dora:", "NOTICE n :notify dora"),
                               ("<erin>", "NOTICE q :query erin"),
                               ("fred", "NOTICE nobody :channel click")):
                for _ in range(8):
                    self.assertEqual(v.cmd("/echo %s %s" % (CHANNEL, word)), 1)
                mark = server.mark()
                self.double_click(x, y)
                self.assertEqual(self.sent(server, "NOTICE", mark), sent, word)
            self.assertEqual(v.close(), 0)

    def test_a_messaged_nick_in_the_text_has_the_query_menu_made_for_it(self):
        # A right click on a nick messaged before, printed in the Status window, shows the
        # query menu with that nick as its subject: an item shown only with a nick is there,
        # and its command takes the nick.
        with irc_peers.ScriptedServer() as server:
            v = varn_e2e.Varn(self.id().split(".")[-1], INI)
            self.addCleanup(v.kill)
            with open(os.path.join(v.folder, "popups.ini"), "w", newline="\r\n") as f:
                f.write("[qpopup]\nn0=$iif($1,&Probe $1):/echo -s PROBE $1\n")
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            if not varn_e2e.wait_until(lambda: self.value(v, "$server") != "", 20):
                self.fail("the program did not register")
            self.assertEqual(v.cmd("/msg dora hi"), 1)
            for _ in range(8):
                self.assertEqual(v.cmd("/echo -s dora"), 1)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(STATUS)
            x, y = self.text_rows(keys, STATUS)
            keys.click(x, y, button=3)
            keys.key("p")

            def probes():
                n = int(self.value(v, "$line(Status Window,0)"))
                return [line for line in (self.value(v, "$line(Status Window,%d)" % i)
                                          for i in range(1, n + 1)) if line.startswith("PROBE")]
            if not varn_e2e.wait_until(probes, 10):
                v.screenshot("query-menu")
                self.fail("the query menu's item did not run")
            self.assertEqual(probes(), ["PROBE dora"])
            self.assertEqual(v.close(), 0)

    def test_hotlink_event_reads_the_whole_line_under_the_pointer(self):
        name = self.id().split(".")[-1]
        v = varn_e2e.Varn(name, {"options": {"n7": "0"},
                                 "rfiles": {"n0": "remote.ini", "n1": "remote.ini",
                                            "n2": "links.vrn"},
                                 "warn": {"script": "off"}})
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "links.vrn"), "w", newline="\r\n") as f:
            f.write("on ^*:HOTLINK:*:*:{ echo -s HL < $+ $1 $+ / $+ $hotline $+ > }\n")
        with open(os.path.join(v.folder, "remote.ini"), "w", newline="\r\n") as f:
            f.write("[users]\n")
        v.start()
        keys = input_keys.InputKeys(v)
        self.assertEqual(v.cmd("/window @h"), 1)
        # Enough lines to fill the window: the pointer finds the line wherever it rests.
        for _ in range(40):
            self.assertEqual(v.cmd("/echo @h hoverword second third"), 1)
        frame = keys.frame_window()
        input_keys.xdotool("windowraise", frame)
        left, top, right, bottom = keys.child_rect("@h")
        expected = "HL <hoverword/hoverword second third>"
        for step in range(6):
            input_keys.xdotool("mousemove", "--sync", left + 14 + step, (top + bottom) // 2)
            if varn_e2e.wait_until(
                    lambda: self.value(v, "$fline(Status Window,HL <*,0)") != "0", 5):
                break
        got = self.value(v, "$line(Status Window,$fline(Status Window,HL <*,1))")
        self.assertEqual(got, expected)
        self.assertEqual(v.close(), 0)

    def test_url_catcher_and_browser(self):
        with irc_peers.ScriptedServer() as server:
            # The browser is a recorder writing its parameters to args.txt.
            name = self.id().split(".")[-1]
            folder = os.path.join(varn_e2e.OUT, name)
            recorder = os.path.join(folder, "browser.exe")
            record = os.path.join(folder, "args.txt")
            v = varn_e2e.Varn(name, {"options": {"n7": "0"},
                                     "files": {"browser": windows_path(recorder)}})
            self.addCleanup(v.kill)
            shutil.copy(os.path.join(os.path.dirname(varn_e2e.VARNCTL_EXE), "argrecord.exe"),
                        recorder)
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")

            # One address twice in a line is caught once; the later form without the
            # scheme is known already.
            server.send_line(":Other!o@h PRIVMSG VarnTest :look at http://www.example.com/a "
                             "and http://www.example.com/a")
            server.send_line(":Other!o@h PRIVMSG VarnTest :again www.example.com/a")
            server.send_line(":Other!o@h PRIVMSG VarnTest :and (https://other.example/b)")
            if not varn_e2e.wait_until(lambda: self.value(v, "$url(0)") == "2", 20):
                self.fail("caught %s addresses" % self.value(v, "$url(0)"))
            self.assertEqual(self.value(v, "$url(1)"), "http://www.example.com/a")
            self.assertEqual(self.value(v, "$url(2)"), "https://other.example/b")

            # /url hands an address to the browser as one parameter, whatever it holds.
            self.assertEqual(v.cmd('/url http://example.com/a"b c'), 1)
            if not varn_e2e.wait_until(lambda: os.path.exists(record), 20):
                self.fail("the browser was not started")
            time.sleep(1)
            with open(record, encoding="latin-1") as f:
                self.assertEqual(f.read().split("\n"), ["http://example.com/a%22b%20c", ""])
            self.assertEqual(v.cmd("/url off"), 1)
            self.assertEqual(self.value(v, "$url(0)"), "2")

            # Adding and removing by hand, and the URL List window.
            self.assertEqual(v.cmd("/url -a http://added.example/"), 1)
            self.assertEqual(self.value(v, "$url(3)"), "http://added.example/")
            self.assertEqual(v.cmd("/url show"), 1)
            if not varn_e2e.wait_until(
                    lambda: any(t.startswith("URL List") for t in self.children(v)), 15):
                self.fail("no URL List window among %r" % self.children(v))
            self.assertEqual(v.cmd("/url -r http://added.example/"), 1)
            self.assertEqual(self.value(v, "$url(0)"), "2")
            self.assertEqual(v.cmd("/url -r"), 0)
            self.assertEqual(v.close(), 0)

        # The list is kept in urls.ini, numbered from 0.
        urls = varn_e2e.read_ini(os.path.join(v.folder, "urls.ini"))
        self.assertEqual(dict(urls.items("urls")),
                         {"n0": "?:URL:http://www.example.com/a",
                          "n1": "?:URL:https://other.example/b"})

    def test_url_catcher_limits_mail_addresses_and_marked_entries(self):
        # Mail addresses caught too, "?" entries on top of the list and deleted on exit.
        options = "1,1000,0,0,1,0,0,0,0,0,0,1,1,1,1,0,1,1,1,1,0"
        with irc_peers.ScriptedServer() as server:
            v = varn_e2e.Varn(self.id().split(".")[-1], {"options": {"n7": "0", "n4": options}})
            self.addCleanup(v.kill)
            with open(os.path.join(v.folder, "urls.ini"), "w", newline="\r\n") as f:
                f.write("[urls]\nn0=*:HomeURL:http://home.example/\n")
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            self.assertEqual(v.cmd("/url show"), 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: any(t.startswith("URL List") for t in self.children(v)), 15))
            longest = "http://" + "a" * 193
            for line in [
                    # A mail address in a user's message that speaks of mail; five characters
                    # are too few.
                    ":Other!o@h PRIVMSG VarnTest :mail me at bob@mail.example.org, not a@b.c",
                    # Without the word, no mail address is taken.
                    ":Other!o@h PRIVMSG VarnTest :write to carol@host.example",
                    # A server's line gives its web address, not its mail address.
                    ":irc.foo 372 VarnTest :- mail dave@host.example or http://srv.example/m",
                    # 200 characters are caught, 201 not.
                    ":Other!o@h PRIVMSG VarnTest :%s %sb" % (longest, longest.replace("a", "c")),
                    ":Other!o@h PRIVMSG VarnTest :last http://last.example/"]:
                server.send_line(line)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.value(v, "$url(0)") == "5", 20), self.value(v, "$url(0)"))
            self.assertEqual([self.value(v, "$url(%d)" % i) for i in range(1, 6)], [
                "http://home.example/", "bob@mail.example.org", "http://srv.example/m",
                longest, "http://last.example/"])
            # The newest "?" entry is the window's first line; the entry with a marker of its
            # own comes after the "?" ones.
            r = v.ctl("childrows", "URL List", 1061)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.replace("\r", "").split("\n")[:-1], [
                " ?\t\tURL:http://last.example/", " ?\t\tURL:" + longest,
                " ?\t\tURL:http://srv.example/m", " ?\t\tURL:bob@mail.example.org",
                " *\tHome\tURL:http://home.example/"])
            self.assertEqual(v.close(), 0)
        # Exactly the "?" entries went on exit.
        urls = varn_e2e.read_ini(os.path.join(v.folder, "urls.ini"))
        self.assertEqual(dict(urls.items("urls")), {"n0": "*:HomeURL:http://home.example/"})

    def test_splay_device_strings(self):
        out = os.path.join(varn_e2e.OUT, "mouse-mci.txt")
        if os.path.exists(out):
            os.remove(out)
        os.environ["VARN_MCI_TRACE"] = windows_path(out)
        try:
            v = varn_e2e.Varn(self.id().split(".")[-1])
            self.addCleanup(v.kill)
            wave_file(os.path.join(v.folder, "sounds", "bell.wav"))
            with open(os.path.join(v.folder, "sounds", "song.mp3"), "wb") as f:
                f.write(b"\xff\xfb\x90\x00" + b"\x00" * 400)
            v.start()
        finally:
            del os.environ["VARN_MCI_TRACE"]
        sounds = windows_path(os.path.join(v.folder, "sounds")) + "\\"
        self.assertEqual(v.cmd("/splay bell.wav"), 1)
        self.assertEqual(v.cmd("/splay -p song"), 1)
        self.assertEqual(v.cmd("/splay missing.wav"), 0)
        self.assertEqual(v.cmd("/splay stop"), 1)
        self.assertEqual(v.close(), 0)

        with open(out, encoding="latin-1") as f:
            trace = [line.rstrip("\r\n").split("\t") for line in f if line.strip()]
        commands = [t[0] for t in trace]
        results = [int(t[1]) for t in trace]

        # The wave: open, then either its timing and play, or closed again after a refusal.
        wave_open = 'open "%sbell.wav" type waveaudio alias varnwav' % sounds
        i = commands.index(wave_open)
        if results[i] == 0:
            self.assertEqual(commands[i + 1:i + 3],
                             ["set varnwav time format milliseconds", "play varnwav notify"])
        else:
            self.assertEqual(commands[i + 1], "close varnwav")

        # The MP3: the plain open, then the two mpegvideo types, until one opens.
        opens = ['open "%ssong.mp3" alias varnmp3' % sounds,
                 'open "%ssong.mp3" type mpegvideo alias varnmp3' % sounds,
                 'open "%ssong.mp3" type mpegvideo2 alias varnmp3' % sounds]
        j = commands.index(opens[0])
        for k, expected in enumerate(opens):
            self.assertEqual(commands[j + k], expected)
            if results[j + k] == 0:
                self.assertEqual(commands[j + k + 1], "set varnmp3 time format milliseconds")
                break
        else:
            self.assertEqual(commands[j + 3], "close varnmp3")
        # "stop" closes the three devices.
        self.assertEqual(commands[-3:], ["close varnwav", "close varnmid", "close varnmp3"])

    def test_splay_refuses_a_file_that_is_no_sound_and_unknown_switches(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        wave_file(os.path.join(v.folder, "sounds", "bell.wav"))
        with open(os.path.join(v.folder, "sounds", "notes.txt"), "w") as f:
            f.write("no sound\n")
        v.start()
        cases = [("/splay notes.txt", "* /splay: unable to open 'notes.txt'"),
                 ("/splay -x bell.wav", "* /splay: invalid parameters"),
                 ("/splay -qz bell.wav", "* /splay: invalid parameters")]
        for command, message in cases:
            before = int(self.value(v, "$line(Status Window,0)"))
            self.assertEqual(v.cmd(command), 0, command)
            after = int(self.value(v, "$line(Status Window,0)"))
            said = [self.value(v, "$line(Status Window,%d)" % i)
                    for i in range(before + 1, after + 1)]
            self.assertIn(message, said, command)
        self.assertEqual(v.close(), 0)

    def test_a_custom_windows_popup_file_gives_its_menu_and_mouse_items(self):
        # The popup file named by /window: its items make the window's right-click menu, its
        # "dclick" item runs on a double-click.
        v = varn_e2e.Varn(self.id().split(".")[-1], {"options": {"n7": "0"}})
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "wmenu.txt"), "w", newline="\r\n") as f:
            f.write("Greet:echo -s GREET $active\ndclick:echo -s DCLICK $1\n")
        v.start()
        keys = input_keys.InputKeys(v)
        self.assertEqual(v.cmd("/window @w 0 0 400 300 wmenu.txt"), 1)
        left, top, right, bottom = keys.child_rect("@w")
        x, y = (left + right) // 2, (top + bottom) // 2

        def said(start):
            return [l for l in (self.value(v, "$line(Status Window,%d)" % i) for i in
                                range(1, int(self.value(v, "$line(Status Window,0)")) + 1))
                    if l.startswith(start)]
        keys.click(x, y, button=3)
        keys.key("Down", "Return")
        if not varn_e2e.wait_until(lambda: said("GREET"), 10):
            v.screenshot("custom-menu")
            self.fail("the popup file's item did not run")
        self.assertEqual(said("GREET"), ["GREET @w"])
        self.double_click(x, y)
        self.assertTrue(varn_e2e.wait_until(lambda: said("DCLICK"), 10), "no dclick item")
        self.assertRegex(said("DCLICK")[0], r"^DCLICK \d+,\d+$")
        self.assertEqual(v.close(), 0)

    def test_a_nick_list_item_takes_as_many_selected_nicks_as_fit_in_a_line(self):
        # 300 nicks of eight letters are selected: a blank and a nick each, 105 of them fill
        # the 949 characters of the item's parameters, a 106th would not fit.
        v = varn_e2e.Varn(self.id().split(".")[-1], INI)
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "popups.ini"), "w", newline="\r\n") as f:
            f.write("[lpopup]\nn0=Count:/echo -s counted $0 first $1 last $105\n")
        nicks = ["n%07d" % i for i in range(1, 301)]
        with irc_peers.ScriptedServer(pong=True) as server:
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            if not varn_e2e.wait_until(lambda: self.value(v, "$server") != "", 20):
                self.fail("the program did not register")
            server.send_line(":VarnTest!u@127.0.0.1 JOIN :" + CHANNEL)
            for at in range(0, 300, 50):
                server.send_line(":irc.test 353 VarnTest = %s :%s"
                                 % (CHANNEL, " ".join(nicks[at:at + 50] + ["VarnTest"] * (at == 0))))
            server.send_line(":irc.test 366 VarnTest %s :End of NAMES list." % CHANNEL)
            if not varn_e2e.wait_until(
                    lambda: self.value(v, "$nick(%s,0)" % CHANNEL) == "301", 20):
                self.fail("the channel window did not open with its nicks: %s" %
                          self.value(v, "$nick(%s,0)" % CHANNEL))
            keys = input_keys.InputKeys(v)
            left, top, right, bottom = keys.child_rect(CHANNEL)
            keys.click(right - 40, top + 30)
            keys.key("Home", "shift+End")
            keys.click(right - 40, top + 30, button=3)
            keys.key("Down", "Return")

            def said():
                count = int(self.value(v, "$line(Status Window,0)") or 0)
                return [l for l in (self.value(v, "$line(Status Window,%d)" % i)
                                    for i in range(1, count + 1)) if l.startswith("counted")]
            if not varn_e2e.wait_until(said, 15):
                v.screenshot("nicklist-count")
                self.fail("the nick list's item did not run")
            self.assertEqual(said(), ["counted 105 first n0000001 last n0000105"])
            self.assertEqual(v.close(), 0)

    def test_find_text_scrolls_to_the_line(self):
        with irc_peers.ScriptedServer() as server:
            v = self.connect(server)
            self.join(v, server)
            keys = input_keys.InputKeys(v)
            for _ in range(5):
                self.assertEqual(v.cmd("/echo %s #Found, once" % CHANNEL), 1)
            for i in range(80):
                self.assertEqual(v.cmd("/echo %s filler line %d" % (CHANNEL, i)), 1)
            keys.focus_editbox(CHANNEL)
            keys.key("ctrl+f")
            dialog = varn_e2e.wait_until(
                lambda: input_keys.xdotool("search", "--name", "Varn Find Text"), 15)
            if not dialog:
                v.screenshot("find")
                self.fail("Ctrl+F opened no Find Text dialog")
            # Capitals find the line: "Find Prev" is the dialog's default button.
            keys.type("FOUND")
            keys.key("Return")
            time.sleep(1)
            keys.key("Escape")
            time.sleep(1)
            # The line found is now at the bottom of the window: a double-click there joins.
            x, y = self.text_rows(keys, CHANNEL)
            mark = server.mark()
            self.double_click(x, y)
            self.assertEqual(self.sent(server, "JOIN", mark), "JOIN #Found")
            self.assertEqual(v.close(), 0)
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini.get("findtext2", "n0"), "FOUND")


if __name__ == "__main__":
    varn_e2e.main()
