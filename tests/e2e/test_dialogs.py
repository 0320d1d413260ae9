"""The program's own dialogs driven as a user drives them, through their controls: the DCC
Get dialog of an offered file (Accept under another name, Cancel, Ignore, and the time-out
that cancels it), the lock's password at start-up with its limit on joins, and the about box
at start-up."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import test_programs  # noqa: E402
import varn_e2e  # noqa: E402

STATUS = dcc_peers.STATUS
LOOPBACK = dcc_peers.LOOPBACK
GET = "Varn DCC Get"
IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
GET_NICK, GET_FILE, GET_SIZE, GET_SAVE_AS, GET_IGNORE = 101, 102, 103, 105, 107


def text_hash(text):
    """The program's 32-bit text hash, as the lock stores its password."""
    h = 0
    for byte in text.encode("latin-1"):
        top = h >> 24
        h = ((h + byte + top) << 8) & 0xFFFFFFFF
    return h


class DialogTest(dcc_peers.ScriptedDccTest):
    def dialog(self, v, title, *action):
        r = v.ctl("dialog", title, *action)
        self.assertEqual(0, r.returncode, "%s %s: %s" % (title, action, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def gone(self, v, title, timeout=60):
        """Waits until the dialog is no longer shown."""
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.ctl("dialog", title, "gone").returncode == 0, timeout, interval=0.5),
            "the dialog '%s' stayed open" % title)

    # ---- the DCC Get dialog

    def test_get_dialog_accept_cancel_and_ignore(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions={"n0": "defaultEXTDIR:download\\"})
            self.cmd(v, "/sreq ask")

            # Accept, saved under a name typed into "Save As".
            data = dcc_peers.data_of(30000, 3)
            peer = dcc_peers.SenderPeer(data)
            self.offer(server, "bob", "DCC SEND offered.bin %d %d %d"
                       % (LOOPBACK, peer.port, len(data)))
            self.dialog(v, GET, "wait")
            self.assertEqual("bob (127.0.0.1)", self.dialog(v, GET, "gettext", GET_NICK))
            self.assertEqual("offered.bin", self.dialog(v, GET, "gettext", GET_FILE))
            self.assertEqual("29.30KB", self.dialog(v, GET, "gettext", GET_SIZE))
            path = self.dialog(v, GET, "gettext", GET_SAVE_AS)
            self.assertTrue(path.endswith("\\download\\offered.bin"), path)
            self.dialog(v, GET, "settext", GET_SAVE_AS, path[:-len("offered.bin")] + "renamed.bin")
            self.dialog(v, GET, "click", IDOK)
            self.gone(v, GET)
            self.peer_done(v, peer, "accepted get")
            self.assertEqual(data, self.file_bytes(os.path.join(self.download, "renamed.bin"),
                                                   size=len(data)))
            self.var(v, "%rcvd", "bob renamed.bin 127.0.0.1")
            self.assertFalse(os.path.exists(os.path.join(self.download, "offered.bin")))

            # Cancel: nothing is written and no get is left.
            gets = v.eval("$get(0)")[1]
            peer = dcc_peers.SenderPeer(b"x" * 1000, timeout=5)
            self.offer(server, "bob", "DCC SEND cancelled.bin %d %d 1000" % (LOOPBACK, peer.port))
            self.dialog(v, GET, "wait")
            self.dialog(v, GET, "click", IDCANCEL)
            self.gone(v, GET)
            self.assertEqual(gets, v.eval("$get(0)")[1])
            self.assertFalse(os.path.exists(os.path.join(self.download, "cancelled.bin")))

            # Ignore: refused, and the sender's next offer is ignored without a dialog.
            peer = dcc_peers.SenderPeer(b"z" * 1000, timeout=5)
            self.offer(server, "mallory", "DCC SEND first.bin %d %d 1000" % (LOOPBACK, peer.port))
            self.dialog(v, GET, "wait")
            self.dialog(v, GET, "click", GET_IGNORE)
            self.gone(v, GET)
            mark = self.status_count(v)
            self.offer(server, "mallory", "DCC SEND second.bin %d %d 1000" % (LOOPBACK, peer.port))
            # A marker line shows that the program has read the offer before the check.
            self.cmd(v, "/echo -s marker after the ignored offer")
            self.wait_printed(v, mark, "marker after the ignored offer")
            self.assertEqual(gets, v.eval("$get(0)")[1])
            self.assertFalse(os.path.exists(os.path.join(self.download, "second.bin")))
            self.assertFalse(os.path.exists(os.path.join(self.download, "first.bin")))
            v.close()


    def test_unanswered_get_dialog_is_cancelled(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            # The request dialog's time-out is 5 seconds (field 7 of [dcc]).
            v = self.start(server, dcc_fields={7: 5},
                           extensions={"n0": "defaultEXTDIR:download\\"})
            self.cmd(v, "/sreq ask")
            peer = dcc_peers.SenderPeer(b"y" * 1000, timeout=5)
            self.offer(server, "carol", "DCC SEND late.bin %d %d 1000" % (LOOPBACK, peer.port))
            self.dialog(v, GET, "wait")
            self.gone(v, GET)
            self.assertEqual("0", v.eval("$get(0)")[1])
            self.assertFalse(os.path.exists(os.path.join(self.download, "late.bin")))
            v.close()


    def test_chat_request_dialog_accept_and_cancel(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            self.cmd(v, "/creq ask")
            chat = "Varn DCC Chat"
            # Cancel: the peer is never connected to.
            refused = dcc_peers.ChatPeer(listen=True, timeout=5)
            self.offer(server, "dave", "DCC CHAT chat %d %d" % (LOOPBACK, refused.port))
            self.dialog(v, chat, "wait")
            self.assertEqual("dave", self.dialog(v, chat, "gettext", 101))
            self.assertEqual("127.0.0.1", self.dialog(v, chat, "gettext", 102))
            self.dialog(v, chat, "click", IDCANCEL)
            self.gone(v, chat)
            # Accept: the chat connects.
            peer = dcc_peers.ChatPeer(listen=True)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, peer.port))
            self.dialog(v, chat, "wait")
            self.dialog(v, chat, "click", IDOK)
            self.assertTrue(peer.connected(30))
            self.var(v, "%chatopen", "bob 127.0.0.1")
            self.assertIsNone(refused.conn)
            v.close()


class LockTest(dcc_peers.ScriptedDccTest):
    def test_password_at_start_up_and_limited_joins(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            flags = 1 | 2   # ask on start-up, limit the channels
            # The display first: the environment handed to the program must name it.
            varn_e2e.ensure_display()
            varn_e2e.warm_desktop()
            env = varn_e2e.wine_env()
            for name, value in (("LockOptions", "%d,%d" % (text_hash("opensesame"), flags)),
                                ("Channels", "#allowed,#also")):
                subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Varn\\" + name, "/ve",
                                "/d", value, "/f"], env=env, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(subprocess.run, ["wine", "reg", "delete", "HKCU\\Software\\Varn",
                                             "/f"], env=varn_e2e.wine_env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            v = varn_e2e.Varn(self.id().split(".")[-1], dcc_peers.dcc_ini())
            self.addCleanup(v.kill)
            v.proc = subprocess.Popen(["wine", os.path.join(v.folder, "varn.exe"), "-s",
                                       "127.0.0.1:%d" % server.port],
                                      cwd=v.folder, env=env, stdout=v.log,
                                      stderr=subprocess.STDOUT)
            # A wrong password keeps the dialog open with its field cleared.
            r = v.ctl("dialog", "Varn Password", "wait", timeout=120)
            self.assertEqual(0, r.returncode, r.stderr)
            v.ctl("dialog", "Varn Password", "settext", 131, "wrong")
            v.ctl("dialog", "Varn Password", "click", 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("dialog", "Varn Password", "gettext", 131).stdout.strip() == "",
                20))
            self.assertEqual(0, v.ctl("dialog", "Varn Password", "wait").returncode)
            v.ctl("dialog", "Varn Password", "settext", 131, "opensesame")
            v.ctl("dialog", "Varn Password", "click", 1)
            r = v.ctl("wait", "60", timeout=90)
            self.assertEqual(0, r.returncode, r.stderr)

            server.wait_for_connection(30)
            server.register("VarnTest")
            self.wait_shown(v, STATUS, "End of MOTD")
            mark = server.mark()
            self.cmd(v, "/join #secret")
            self.cmd(v, "/raw JOIN #allowed,#elsewhere")
            self.cmd(v, "/join #ALLOWED")
            line = server.wait_for_line(lambda t: t.upper().startswith("JOIN"), 30, since=mark)
            self.assertEqual("JOIN #ALLOWED", line)
            self.assertEqual([], [t for t in server.lines()[mark:] if "#secret" in t or
                                  "#elsewhere" in t])
            v.close()

    def test_cancelled_password_ends_the_start(self):
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        env = varn_e2e.wine_env()
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Varn\\LockOptions", "/ve", "/d",
                        "%d,1" % text_hash("opensesame"), "/f"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["wine", "reg", "delete", "HKCU\\Software\\Varn", "/f"],
                        env=varn_e2e.wine_env(), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        v.proc = subprocess.Popen(["wine", os.path.join(v.folder, "varn.exe")], cwd=v.folder,
                                  env=env, stdout=v.log, stderr=subprocess.STDOUT)
        r = v.ctl("dialog", "Varn Password", "wait", timeout=120)
        self.assertEqual(0, r.returncode, r.stderr)
        v.ctl("dialog", "Varn Password", "click", 2)
        v.wait_exit(60)

    def test_a_raw_join_the_lock_refuses_says_so_and_is_not_echoed(self):
        # No password; channels limited to #allowed.
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        varn_e2e.lock_in_registry(self, (("LockOptions", "0,2"), ("Channels", "#allowed")))
        with irc_peers.ScriptedServer(pong=True) as server:
            v = varn_e2e.Varn(self.id().split(".")[-1], dcc_peers.dcc_ini())
            self.addCleanup(v.kill)
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            server.register("VarnTest")
            self.wait_shown(v, STATUS, "End of MOTD")
            mark = server.mark()
            # A JOIN behind the sender's prefix or message tags (which a server reads before
            # the command without any capability asked for) is a JOIN all the same.
            for number, line in enumerate(("JOIN #allowed,#elsewhere",
                                           ":VarnTest JOIN #elsewhere",
                                           "@tag=1 JOIN #elsewhere",
                                           "  @a;b=c :VarnTest join #allowed,#elsewhere"), 1):
                self.cmd(v, "/raw " + line)
                self.assertTrue(varn_e2e.wait_until(
                    lambda: len([t for t in self.lines(v, STATUS)
                                 if "* Channels locked in options dialog" in t]) == number, 20),
                    self.lines(v, STATUS)[-10:])
            self.cmd(v, "/raw JOIN #allowed")
            line = server.wait_for_line(lambda t: t.upper().startswith("JOIN"), 30, since=mark)
            self.assertEqual("JOIN #allowed", line)
            self.wait_shown(v, STATUS, "-> Server: JOIN #allowed")
            shown = self.lines(v, STATUS)
            self.assertEqual([], [t for t in shown if "#elsewhere" in t], shown[-10:])
            self.assertEqual([], [t for t in server.lines()[mark:] if "#elsewhere" in t])
            v.close()


class MenuDialogsTest(varn_e2e.VarnTest):
    def ctl_ok(self, v, *args):
        r = v.ctl(*args)
        self.assertEqual(0, r.returncode, "%s: %s" % (args, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def test_menu_commands_open_their_dialogs(self):
        v = self.launch()
        # Online Timer: before any reset the date reads "[no date]"; Reset and then Cancel
        # leaves it so.
        timer = "Varn Online Timer"
        for _ in range(2):
            varn_e2e.open_from_menu(v, 113, timer)
            self.assertEqual("[no date]", self.ctl_ok(v, "dialog", timer, "gettext", 224))
            self.ctl_ok(v, "dialog", timer, "click", 223)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("dialog", timer, "gettext", 224).stdout.strip() != "[no date]", 10))
            self.assertEqual("00:00:00", self.ctl_ok(v, "dialog", timer, "gettext", 225))
            self.ctl_ok(v, "dialog", timer, "click", 2)
            self.ctl_ok(v, "dialog", timer, "gone")
        # DCC Chat asks for the nick; the DCC Send file dialog; the about box.
        for command, title, button in ((118, "Varn DCC Chat", 2), (117, "Varn DCC Send", 2),
                                       (112, "Varn Finger", 2), (133, "About Varn", 1)):
            varn_e2e.open_from_menu(v, command, title)
            self.ctl_ok(v, "dialog", title, "click", button)
            self.ctl_ok(v, "dialog", title, "gone")
        self.assertEqual(0, v.close())


    def test_a_language_module_gives_its_templates_except_the_about_box(self):
        # The module holds copies of both dialogs with " (lang)" captions.
        v = varn_e2e.Varn(self.id().split(".")[-1],
                          {"options": {"n7": "0"}, "about": {"show": "magnitude"}})
        self.addCleanup(v.kill)
        varn_e2e.add_language_module(v)
        v.start([])
        for command, title, button in ((113, "Varn Online Timer (lang)", 2),
                                       (133, "About Varn", 1)):
            varn_e2e.open_from_menu(v, command, title)
            self.ctl_ok(v, "dialog", title, "click", button)
            self.ctl_ok(v, "dialog", title, "gone")
        self.assertEqual(0, v.close())


class OnlineTimerTest(varn_e2e.VarnTest):
    """The Online Timer dialog from its menu item: a counter kept over a connection, the check
    box and the Status title, Reset and then Cancel."""
    TIMER = "Varn Online Timer"
    SHOWN, ZERO, KEEP, RESET, DATE, COUNTER = 220, 221, 222, 223, 224, 225
    OLD_DATE = "Thu Jan  1 10:00:00 2026"

    def dialog(self, *action):
        r = self.v.ctl("dialog", self.TIMER, *action)
        self.assertEqual(0, r.returncode, "%s: %s" % (action, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def state(self):
        return [self.dialog("checked", box) for box in (self.SHOWN, self.ZERO, self.KEEP)]

    def status_title(self):
        return next((c["title"] for c in self.v.info()[1] if c["title"].startswith("Status")), "")

    def test_timer_kept_over_a_connection_shown_in_the_title_and_restored_by_cancel(self):
        # Kept at 2 minutes 5 seconds, not shown; reset on New Year's Day.
        ini = {"options": {"n0": "0", "n1": "1,0,1", "n2": "0,0,0,1,125", "n7": "0"},
               "text": {"lastreset": self.OLD_DATE}}
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.v = self.launch(ini=ini)
            v.cmd("/server 127.0.0.1:%d" % server.port)
            server.wait_for_connection(30)
            nick = server.register()
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.status_title().startswith("Status: " + nick), 30),
                self.status_title())
            # Keep time: the connection left the counter as it was.
            varn_e2e.open_from_menu(v, 113, self.TIMER)
            self.assertEqual(["0", "0", "1"], self.state())
            self.assertEqual("00:02:05", self.dialog("gettext", self.COUNTER))
            self.assertEqual(self.OLD_DATE, self.dialog("gettext", self.DATE))
            self.assertNotIn("(", self.status_title())

            # Turned on, the counter shows in the Status title and counts in the dialog.
            self.dialog("click", self.SHOWN)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.status_title().endswith(" (00:02)"), 15), self.status_title())
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog("gettext", self.COUNTER) not in ("00:02:05", ""), 15))
            # Reset: zero and today's date; Cancel puts back the counter, the date and the
            # switch, and the title loses the counter.
            self.dialog("click", self.RESET)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog("gettext", self.DATE) != self.OLD_DATE, 15))
            self.assertTrue(self.dialog("gettext", self.COUNTER).startswith("00:00:"))
            self.dialog("click", IDCANCEL)
            self.dialog("gone")
            self.assertTrue(varn_e2e.wait_until(lambda: "(" not in self.status_title(), 15),
                            self.status_title())
            varn_e2e.open_from_menu(v, 113, self.TIMER)
            self.assertEqual(["0", "0", "1"], self.state())
            self.assertEqual("00:02:05", self.dialog("gettext", self.COUNTER))
            self.assertEqual(self.OLD_DATE, self.dialog("gettext", self.DATE))

            self.dialog("click", IDCANCEL)
            self.dialog("gone")
            self.assertEqual(0, v.close())


class AboutTest(varn_e2e.VarnTest):
    def test_about_box_at_start_up_unless_magnitude(self):
        # [about] "show" missing, as on a first start, and "imaginary".
        for show in (None, "imaginary"):
            with self.subTest(show=show):
                self.about_at_start_up(show)

    def about_at_start_up(self, show):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = varn_e2e.Varn(self.id().split(".")[-1], {"about": {"show": show or ""}})
            self.addCleanup(v.kill)
            if show is None:
                ini = varn_e2e.read_ini(v.ini)
                ini.remove_option("about", "show")
                with open(v.ini, "w", newline="\r\n") as f:
                    ini.write(f, space_around_delimiters=False)
            v.start(["-s", "127.0.0.1:%d" % server.port])
            r = v.ctl("dialog", "About Varn", "wait")
            self.assertEqual(0, r.returncode, r.stderr)
            # The connection waits until the about box closes.
            self.assertEqual(0, server.accept_count)
            # Clearing the start-up box and closing writes "magnitude"; the connection follows.
            v.ctl("dialog", "About Varn", "click", 163)
            v.ctl("dialog", "About Varn", "click", 1)
            self.assertEqual(0, v.ctl("dialog", "About Varn", "gone").returncode)
            server.wait_for_connection(30)
            v.close()
            self.assertEqual("magnitude", varn_e2e.read_ini(v.ini).get("about", "show"))

            # The next start connects without it.
            server.close_client()
            v.proc = subprocess.Popen(["wine", os.path.join(v.folder, "varn.exe"), "-s",
                                       "127.0.0.1:%d" % server.port], cwd=v.folder,
                                      env=varn_e2e.wine_env(), stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            server.wait_for_connection(60, number=2)
            self.assertEqual(0, v.ctl("dialog", "About Varn", "gone").returncode,
                             "the about box is shown")
            v.ctl("close")
            v.proc.wait(60)


class AboutBoxTest(varn_e2e.VarnTest):
    """The about box from the Help menu: the hidden button's letters swap the picture pair
    and the switch, twice round brings both back; Visit hands the address to the browser."""
    ABOUT, PICTURE, ADDRESS, VISIT, HIDDEN = "About Varn", 158, 161, 162, 164

    def dialog(self, *action):
        r = self.v.ctl("dialog", self.ABOUT, *action)
        self.assertEqual(0, r.returncode, "%s: %s" % (action, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def picture(self):
        """Pixels along the middle of the picture frame."""
        left, top, right, bottom = map(int, self.dialog("rect", self.PICTURE).split())
        screen = chrome_screen.grab("about")
        y = (top + bottom) // 2
        return [screen.pixel(x, y) for x in range(left + 2, right - 2, 4)]

    def tazel(self):
        about = varn_e2e.read_ini(self.v.ini)["about"]
        return about.get("tazel", "off")

    def test_hidden_word_swaps_the_pictures_and_visit_opens_the_address(self):
        # The browser is a recorder named like one with a DDE service, which the tests' DDE
        # server stands in for.
        folder = os.path.join(varn_e2e.OUT, "about-browser")
        os.makedirs(folder, exist_ok=True)
        recorder = os.path.join(folder, "opera.exe")
        shutil.copy(os.path.join(os.path.dirname(varn_e2e.VARNCTL_EXE), "argrecord.exe"),
                    recorder)
        v = self.v = self.launch(ini={
            "options": {"n7": "0"}, "about": {"show": "magnitude"},
            "files": {"browser": test_programs.DdeServer.wine_path(recorder)}})
        browser = test_programs.DdeServer("OPERA", "about-dde")
        self.addCleanup(browser.stop)
        varn_e2e.open_from_menu(v, 133, self.ABOUT)
        self.assertEqual("&t", self.dialog("gettext", self.HIDDEN))
        first = self.picture()
        for turn, (switch, shows) in enumerate((("on", "second"), ("off", "first"))):
            for letter in "azelt":
                self.dialog("click", self.HIDDEN)
                self.assertTrue(varn_e2e.wait_until(
                    lambda: self.dialog("gettext", self.HIDDEN) == "&" + letter, 15), letter)
            self.assertTrue(varn_e2e.wait_until(lambda: self.tazel() == switch, 15), turn)
            if shows == "second":
                self.assertTrue(varn_e2e.wait_until(lambda: self.picture() != first, 15),
                                "the picture stayed")
            else:
                self.assertTrue(varn_e2e.wait_until(lambda: self.picture() == first, 15),
                                "the first picture did not come back")
        # Visit: the typed address goes to the browser's window last used.
        self.dialog("settext", self.ADDRESS, "http://visit.example/")
        self.dialog("click", self.VISIT)
        self.assertTrue(varn_e2e.wait_until(lambda: browser.records(), 20),
                        "the browser was not asked")
        self.assertEqual(browser.records()[0],
                         'WWW_OpenURL "http://visit.example/","",0x0,0x4,"","",""')
        self.dialog("click", IDOK)
        self.dialog("gone")
        self.assertEqual("magnitude", varn_e2e.read_ini(v.ini)["about"]["show"])
        self.assertEqual(0, v.close())


class InputTest(varn_e2e.VarnTest):
    """$input and $? typed into the editbox ask through the input dialog."""

    def answer(self, title, *steps):
        for step in steps:
            r = self.v.ctl("dialog", title, *step)
            self.assertEqual(0, r.returncode, "%s %s: %s" % (title, step, r.stderr))
            if step[0] == "gettext":
                return r.stdout.replace("\r", "").strip()
        return None

    def test_input_and_question_answered_in_the_dialog(self):
        v = self.v = self.launch()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.type("//set %answer $input(Your name?,1,Asking,guest)")
        keys.key("Return")
        self.assertEqual("guest", self.answer("Asking", ("gettext", 182)))
        self.assertEqual("Your name?", self.answer("Asking", ("gettext", 180)))
        self.answer("Asking", ("settext", 182, "Alice"), ("click", 1), ("gone",))
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("%answer")[1] == "Alice", 15))
        # A yes/no question: No.
        keys.type("//set %sure $input(Sure?,8,Asking)")
        keys.key("Return")
        self.assertEqual("&No", self.answer("Asking", ("gettext", 2)))
        self.answer("Asking", ("click", 2), ("gone",))
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("%sure")[1] == "$no", 15))
        # $?! is a yes/no question answered $true or $false; the answer is also $!.
        keys.type("//set %go $?!=Proceed | set %last $!")
        keys.key("Return")
        self.answer("Varn", ("wait",))
        self.assertEqual("Proceed", self.answer("Varn", ("gettext", 180)))
        self.answer("Varn", ("click", 1), ("gone",))
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("%go")[1] == "$true", 15))
        self.assertEqual("$true", v.eval("%last")[1])
        self.assertEqual(0, v.close())


class SmallDialogsTest(varn_e2e.VarnTest):
    """The small prompts reached by their commands and buttons: the Default Level prompt of
    /dlevel, a long question of $input, the URL list's question before Delete, and help
    asked for while no help file is there."""

    def dialog(self, title, *action):
        r = self.v.ctl("dialog", title, *action)
        self.assertEqual(0, r.returncode, "%s %s: %s" % (title, action, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def status_lines(self):
        n, text = self.v.eval("$line(Status Window,0)")
        count = int(text) if n == 1 and text.isdigit() else 0
        return [self.v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, count + 1)]

    def wait_status(self, check, what):
        if not varn_e2e.wait_until(lambda: any(check(l) for l in self.status_lines()), 15):
            self.fail("no Status line %s:\n%s" % (what, "\n".join(self.status_lines())))

    def test_default_level_prompt_of_dlevel(self):
        v = self.v = self.launch()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        level = "Varn Default Level"
        keys.type("/dlevel")
        keys.key("Return")
        self.assertEqual("1", self.dialog(level, "gettext", 101))
        self.dialog(level, "settext", 101, "7")
        self.dialog(level, "click", IDOK)
        self.dialog(level, "gone")
        self.assertEqual((1, "7"), v.eval("$dlevel"))
        self.wait_status(lambda l: l == "* Remote default user level is set to 7", "of level 7")
        # Cancel keeps the level; the prompt shows the level in force.
        keys.type("/dlevel")
        keys.key("Return")
        self.assertEqual("7", self.dialog(level, "gettext", 101))
        self.dialog(level, "settext", 101, "9")
        self.dialog(level, "click", IDCANCEL)
        self.dialog(level, "gone")
        self.assertEqual((1, "7"), v.eval("$dlevel"))
        self.assertEqual(0, v.close())

    def test_finger_history_kept_and_deleted(self):
        finger = "Varn Finger"
        v = self.v = self.launch({"Finger": {"n0": "one@127.0.0.1", "n1": "two@127.0.0.1"}})

        def history():
            ini = varn_e2e.read_ini(v.ini)
            section = [s for s in ini.sections() if s.lower() == "finger"]
            return [ini.get(section[0], "n%d" % i) for i in range(len(ini[section[0]]))] \
                if section else []
        # The latest address is shown; Delete takes it out of the history.
        varn_e2e.open_from_menu(v, 112, finger)
        self.assertEqual("one@127.0.0.1", self.dialog(finger, "gettext", 178))
        self.dialog(finger, "click", 179)
        self.assertTrue(varn_e2e.wait_until(lambda: history() == ["two@127.0.0.1"], 15),
                        history())
        self.assertEqual("", self.dialog(finger, "gettext", 178))
        # OK puts the address asked for first; the deleted one stays deleted.
        self.dialog(finger, "settext", 178, "three@127.0.0.1")
        self.dialog(finger, "click", IDOK)
        self.dialog(finger, "gone")
        self.assertEqual(["three@127.0.0.1", "two@127.0.0.1"], history())
        # An entry chosen from the list is the one deleted.
        varn_e2e.open_from_menu(v, 112, finger)
        self.dialog(finger, "select", 178, 1)
        self.dialog(finger, "click", 179)
        self.assertTrue(varn_e2e.wait_until(lambda: history() == ["three@127.0.0.1"], 15),
                        history())
        self.dialog(finger, "click", IDCANCEL)
        self.dialog(finger, "gone")
        self.assertEqual(0, v.close())

    def test_channel_events_choices_kept_for_the_channel(self):
        events = "Varn Events"
        channel = "#ev"
        with irc_peers.ScriptedServer(pong=True) as server:
            # No question at exit while connected.
            v = self.v = self.launch({"options": {"n0": "0", "n2": "0,0", "n7": "0"}},
                                     args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            server.register("VarnTest")
            keys = input_keys.InputKeys(v)

            def open_window():
                return any(c["title"].startswith(channel) for c in v.info()[1])
            for run in range(2):
                server.send_line(":VarnTest!varn@127.0.0.1 JOIN :" + channel)
                self.assertTrue(varn_e2e.wait_until(open_window, 30))
                # The channel window's system menu (a click on its icon): Events...
                keys.focus_editbox(channel)
                left, top, _, _ = keys.child_rect(channel)
                keys.click(left + 9, top + 9)
                keys.key(*(["Down"] * 7 + ["Return"]))
                self.dialog(events, "wait")
                if run == 0:
                    self.assertEqual("Default", self.dialog(events, "gettext", 101))
                    self.dialog(events, "select", 101, 4)    # joins: hidden
                    self.dialog(events, "click", IDOK)
                    self.dialog(events, "gone")
                    # The window goes, and is made again at the next join.
                    server.send_line(":VarnTest!varn@127.0.0.1 PART " + channel)
                    self.assertTrue(varn_e2e.wait_until(lambda: not open_window(), 30))
                else:
                    self.assertEqual("Hide", self.dialog(events, "gettext", 101))
                    self.assertEqual("Default", self.dialog(events, "gettext", 102))
                    self.dialog(events, "click", IDCANCEL)
                    self.dialog(events, "gone")
            self.assertEqual(0, v.close())

    def test_global_events_choices_reach_every_channel_as_they_change(self):
        # The Events choices of the Options dialog are where a channel without its own
        # shows its events: "In Both" at start-up leaves the joins in the channel opened
        # afterwards, and a choice changed later reaches a channel already open. The
        # channel's own Events dialog shows "Default" for such a kind, and Reset gives
        # "Default" back whatever the global choice is.
        events, options = "Varn Events", "Varn Options"
        channel = "#glob"
        with irc_peers.ScriptedServer(pong=True) as server:
            # Joins "In Both", kicks "In Status".
            v = self.v = self.launch({"options": {"n0": "0", "n2": "0,0", "n7": "0"},
                                      "events": {"default": "3,0,0,2,0,0,0,0"}},
                                     args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            server.register("VarnTest")
            server.send_line(":VarnTest!varn@127.0.0.1 JOIN :" + channel)
            self.assertTrue(varn_e2e.wait_until(
                lambda: any(c["title"].startswith(channel) for c in v.info()[1]), 30))

            def channel_lines():
                n, text = v.eval("$line(%s,0)" % channel)
                count = int(text) if n == 1 and text.isdigit() else 0
                return [v.eval("$line(%s,%d)" % (channel, i))[1] for i in range(1, count + 1)]

            def shown(lines, text):
                return varn_e2e.wait_until(lambda: any(text in l for l in lines()), 15)

            def last_line_in(lines, text):
                # A line the test sends after the event: once it is there, the event's line
                # had its turn.
                server.send_line(":zed!z@127.0.0.1 PRIVMSG %s :%s" % (channel, text))
                self.assertTrue(shown(channel_lines, text), channel_lines())
            server.send_line(":alice!a@127.0.0.1 JOIN :" + channel)
            self.assertTrue(shown(channel_lines, "alice"), channel_lines())
            server.send_line(":zed!z@127.0.0.1 KICK %s alice :out" % channel)
            self.wait_status(lambda l: "alice was kicked by zed" in l, "for the kick")
            last_line_in(channel_lines, "after the kick")
            self.assertFalse([l for l in channel_lines() if "kicked" in l], channel_lines())

            # The channel's own dialog: "Default" for each kind; Reset keeps "Default".
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(channel)
            left, top, _, _ = keys.child_rect(channel)
            keys.click(left + 9, top + 9)
            keys.key(*(["Down"] * 7 + ["Return"]))
            self.dialog(events, "wait")
            self.assertEqual(["Default"] * 8,
                             [self.dialog(events, "gettext", 101 + i) for i in range(8)])
            self.dialog(events, "select", 101, 2)
            self.dialog(events, "click", 109)    # Reset
            self.assertEqual(["Default"] * 8,
                             [self.dialog(events, "gettext", 101 + i) for i in range(8)])
            self.dialog(events, "click", IDCANCEL)
            self.dialog(events, "gone")

            # Joins "In Status" and kicks "In Channel" from Options, IRC, Events...
            varn_e2e.open_from_menu(v, 102, options)
            rows = self.dialog(options, "listtext", 104).split("\n")[1:]
            self.dialog(options, "listclick", 104, rows.index("IRC"))
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(options, "visible", 222) == "1", 15))
            self.dialog(options, "click", 222)
            self.dialog(events, "wait")
            self.dialog(events, "select", 101, 2)
            self.dialog(events, "select", 104, 1)
            self.dialog(events, "click", IDOK)
            self.dialog(events, "gone")
            self.dialog(options, "click", IDOK)
            self.dialog(options, "gone")
            server.send_line(":bob!b@127.0.0.1 JOIN :" + channel)
            self.wait_status(lambda l: "bob" in l and "join" in l.lower(), "for the join")
            server.send_line(":zed!z@127.0.0.1 KICK %s bob :out" % channel)
            self.assertTrue(shown(channel_lines, "bob was kicked by zed"), channel_lines())
            self.assertFalse([l for l in channel_lines() if "bob" in l and "join" in l.lower()],
                             channel_lines())
            self.assertEqual(0, v.close())

    def test_long_input_prompt_stays_on_the_screen(self):
        v = self.v = self.launch()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.type("//set %answer $input($str(line $+ $crlf,90) end,1,Long)")
        keys.key("Return")
        self.dialog("Long", "wait")
        # Shown in the read-only box with its scroll bar, not as text that runs off the screen.
        self.assertEqual("1", self.dialog("Long", "visible", 181))
        self.assertEqual("0", self.dialog("Long", "visible", 180))
        self.assertTrue(self.dialog("Long", "gettext", 181).startswith("line"))
        geometry = input_keys.xdotool("search", "--name", "^Long$", "getwindowgeometry",
                                      "--shell")
        values = dict(line.split("=", 1) for line in geometry.split("\n") if "=" in line)
        _, _, work = v.info()
        left, top, right, bottom = work
        x, y = int(values["X"]), int(values["Y"])
        width, height = int(values["WIDTH"]), int(values["HEIGHT"])
        self.assertTrue(left <= x and x + width <= right and top <= y and y + height <= bottom,
                        (values, work))
        self.dialog("Long", "settext", 182, "read it")
        self.dialog("Long", "click", IDOK)
        self.dialog("Long", "gone")
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("%answer")[1] == "read it", 15))
        self.assertEqual(0, v.close())

    def test_url_list_delete_asks_first(self):
        v = self.v = self.launch()
        for address in ("http://one.example/", "http://two.example/"):
            self.assertEqual(1, v.cmd("/url -a " + address))
        self.assertEqual(1, v.cmd("/url show"))
        keys = input_keys.InputKeys(v)
        self.assertTrue(varn_e2e.wait_until(
            lambda: any(c["title"].startswith("URL List") for c in v.info()[1]), 15))
        left, top, right, bottom = keys.child_rect("URL List")
        confirm = "Varn Confirm"
        for answer, left_after in ((IDNO, "2"), (IDYES, "1")):
            # A row chosen with the mouse, then Delete from its popup menu.
            keys.click(left + 60, top + 34)
            keys.click(left + 60, top + 34, button=3)
            keys.key("d")
            self.assertEqual("Delete the selected addresses?", self.dialog(confirm, "gettext", 100))
            self.assertEqual("&Yes", self.dialog(confirm, "gettext", IDYES))
            self.assertEqual("&No", self.dialog(confirm, "gettext", IDNO))
            self.dialog(confirm, "click", answer)
            self.dialog(confirm, "gone")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$url(0)")[1] == left_after, 15),
                            v.eval("$url(0)"))
        self.assertEqual(0, v.close())

    def test_help_without_its_file(self):
        v = self.v = self.launch()
        def missing(line):
            return line.startswith("* Unable to open '") and line.endswith("\\varn.hlp'")
        # Help > Contents.
        varn_e2e.open_from_menu(v, 130)
        self.wait_status(missing, "of the missing help file")
        # The about box's Introduction and Author! buttons.
        varn_e2e.open_from_menu(v, 133, "About Varn")
        for button in (156, 159):
            before = len(self.status_lines())
            self.dialog("About Varn", "click", button)
            self.assertTrue(varn_e2e.wait_until(
                lambda: any(missing(l) for l in self.status_lines()[before:]), 15),
                self.status_lines()[before:])
        self.dialog("About Varn", "click", IDOK)
        self.dialog("About Varn", "gone")
        self.assertEqual(0, v.close())


class ServerErrorPromptTest(varn_e2e.VarnTest):
    """After a failed connection the prompt names the failure; Retry tries again, Options...
    opens the connection settings."""
    PROMPT = "Varn Connect"
    # Connection attempts are not retried by the program itself.
    NO_RETRY = {"options": {"n0": "0,0,0,1,60,0,99,0", "n2": "0,0"}}

    def prompt(self, v, *action):
        r = v.ctl("dialog", self.PROMPT, *action)
        self.assertEqual(0, r.returncode, "%s: %s" % (action, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def test_refused_connection_is_retried_or_sent_to_the_options(self):
        port = irc_peers.free_port()   # nothing listens there
        v = self.launch(self.NO_RETRY)
        self.assertEqual(1, v.cmd("/server 127.0.0.1 %d" % port))
        self.assertEqual("'Unable to connect to IRC server'", self.prompt(v, "gettext", 101))
        self.prompt(v, "click", 1)   # Retry
        self.prompt(v, "gone")
        self.assertEqual("'Unable to connect to IRC server'", self.prompt(v, "gettext", 101))
        self.prompt(v, "click", 102)   # Options...
        self.prompt(v, "gone")
        r = v.ctl("dialog", "Varn Options", "listtext", 104)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual("Connect", r.stdout.replace("\r", "").split("\n")[0])
        v.ctl("dialog", "Varn Options", "click", 2)
        self.assertEqual(0, v.ctl("dialog", "Varn Options", "gone").returncode)
        self.assertEqual(0, v.close())

    def test_closing_message_of_the_server_is_shown_as_text(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(self.NO_RETRY)
            self.assertEqual(1, v.cmd("/server 127.0.0.1 %d" % server.port))
            server.wait_for_connection(30)
            # Once the client has said who it is (so that nothing of it is left unread).
            server.wait_for_line(lambda l: l.startswith("USER"), 30)
            server.send_line("ERROR :Closing Link: VarnTest[127.0.0.1] (%s %n $me)")
            server.close_client()
            self.assertEqual("'Closing Link: VarnTest[127.0.0.1] (%s %n $me)'",
                             self.prompt(v, "gettext", 101))
            self.prompt(v, "click", 2)
            self.prompt(v, "gone")
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
