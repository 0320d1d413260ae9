"""How the program looks and keeps its logs, end to end: /log in a program folder that has no
logs folder yet (and one where the folder cannot be made), the nick list taking the colour of
a notify rule when the notify list changes, and the font chooser opening on the window's
font."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#looks"
NO_EXIT_QUESTION = {"options": {"n0": "0", "n2": "0,0", "n7": "0"}}
PURPLE = (156, 0, 156)   # palette colour 6


class ReviewLooksTest(varn_e2e.VarnTest):
    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def wait_line(self, v, window, text, timeout=15):
        found = varn_e2e.wait_until(
            lambda: [line for line in self.lines(v, window) if text in line], timeout)
        if not found:
            self.fail("no line with %r in %s; it holds:\n%r" % (text, window, self.lines(v, window)))
        return found[-1]

    def value(self, v, expression):
        return v.eval(expression)[1]

    def in_channel(self, server, peer, ini=None):
        """The program in CHANNEL on the server, with the peer there before it."""
        peer.register("alice")
        peer.send("JOIN " + CHANNEL)
        peer.wait_for_line(lambda l: " 366 " in l)
        v = varn_e2e.Varn(self.id().split(".")[-1], dict(NO_EXIT_QUESTION, **(ini or {})))
        self.addCleanup(v.kill)
        return v

    def join(self, v, server, peer):
        v.start(["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
        peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 30)
        self.wait_line(v, CHANNEL, "Now talking in")

    def test_log_on_in_a_program_folder_without_a_logs_folder(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v = self.in_channel(server, peer)
            logs = os.path.join(v.folder, "logs")
            os.rmdir(logs)
            self.join(v, server, peer)
            self.assertEqual(v.cmd("/log on " + CHANNEL), 1)
            started = self.wait_line(v, CHANNEL, "* Logging " + CHANNEL)
            self.assertNotIn("Unable", started)
            peer.send("PRIVMSG %s :a line for the log" % CHANNEL)
            self.wait_line(v, CHANNEL, "a line for the log")
            path = os.path.join(logs, CHANNEL + ".log")
            self.assertTrue(os.path.isdir(logs), "no logs folder was made")
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
            self.assertIn("\r\nSession Start\r\n", text)
            self.assertRegex(text, r"alice[^\r\n]* a line for the log\r\n")
            self.assertEqual(v.close(), 0)

    def test_log_on_where_the_logs_folder_cannot_be_made(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        self.addCleanup(v.kill)
        # A file holds the folder's name.
        os.rmdir(os.path.join(v.folder, "logs"))
        with open(os.path.join(v.folder, "logs"), "w") as f:
            f.write("not a folder")
        v.start()
        self.assertEqual(v.cmd("/query bob"), 1)
        varn_e2e.wait_until(lambda: self.value(v, "$window(bob)") == "bob", 10)
        self.assertEqual(v.cmd("/log on bob"), 1)
        line = self.wait_line(v, "bob", "* Unable to open log file")
        self.assertRegex(line, r"\\logs\\bob\.log': the folder '[^']*\\logs' cannot be made \(.+\)$")
        self.assertEqual(self.value(v, "$window(bob).logfile"), "")
        self.assertEqual(v.close(), 0)

    def test_a_custom_window_opened_again_logs_as_its_last_choice_says(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        self.addCleanup(v.kill)
        v.start()
        path = os.path.join(v.folder, "logs", "@w.log")
        # /log on, off: each choice holds when the window is opened again.
        for choice, line, logged in (("on", "first", True), ("off", "second", False)):
            self.assertEqual(v.cmd("/window @w"), 1)
            self.assertEqual(v.cmd("/log %s @w" % choice), 1)
            self.assertEqual(v.cmd("/close -@ @w"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: self.value(v, "$window(@w)") == "", 10))
            self.assertEqual(v.cmd("/window @w"), 1)
            self.assertEqual(v.cmd("/echo @w " + line), 1)
            self.assertEqual(self.value(v, "$window(@w).logfile").endswith("\\@w.log"), logged)
            self.assertEqual(v.cmd("/close -@ @w"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: self.value(v, "$window(@w)") == "", 10))
        self.assertEqual(v.close(), 0)
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        self.assertEqual(text.count("\r\nSession Start\r\n"), 3, text)
        self.assertIn("\r\nSession Start\r\nfirst\r\nSession Close\r\n", text)
        self.assertNotIn("second", text)

    def test_automatic_logs_are_named_with_the_network_and_the_week(self):
        # Both channels and chats log by themselves, named with the network and dated by
        # week; the Status window keeps its one file.
        logging = ["0"] * 10
        logging[0], logging[6], logging[7], logging[8], logging[9] = "3", "1", "1", "1", "1"
        options = dict(NO_EXIT_QUESTION["options"], n3="," * 20 + ",".join(logging))
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v = self.in_channel(server, peer, {"options": options})
            self.join(v, server, peer)
            peer.send("PRIVMSG VarnTest :a private line")
            self.wait_line(v, "alice", "a private line")
            self.assertEqual(v.cmd("/log on"), 1)
            self.wait_line(v, "Status Window", "* Logging Status Window to '")
            today = time.localtime()
            day = [d for d in (21, 14, 7, 1) if today.tm_mday >= d][0]
            dated = ".%s.%04d%02d%02d.log" % (irc_peers.NETWORK, today.tm_year, today.tm_mon, day)
            for window in (CHANNEL, "alice"):
                self.assertEqual(self.value(v, "$window(%s).logfile" % window).split("\\")[-1],
                                 window + dated)
            self.assertEqual(v.close(), 0)
            logs = os.path.join(v.folder, "logs")
            self.assertEqual(sorted(os.listdir(logs)),
                             sorted([CHANNEL + dated, "alice" + dated, "status.log"]))
            with open(os.path.join(logs, "alice" + dated), "rb") as f:
                self.assertRegex(f.read().decode("latin-1"), r"alice[^\r\n]* a private line\r\n")

    def test_a_log_over_its_trim_size_keeps_whole_lines_of_its_end(self):
        # Trim log files to 1 kb: a file of 3000 bytes keeps whole lines of its last 1000.
        fields = ["0"] * 10
        fields[3], fields[4] = "1", "1"
        options = dict(NO_EXIT_QUESTION["options"], n3="," * 20 + ",".join(fields))
        v = varn_e2e.Varn(self.id().split(".")[-1], {"options": options})
        self.addCleanup(v.kill)
        old = b"".join(b"old line %04d of the log\r\n" % i for i in range(120))
        self.assertGreater(len(old), 3000)
        path = os.path.join(v.folder, "logs", "status.log")
        with open(path, "wb") as f:
            f.write(old)
        v.start()
        self.assertEqual(v.cmd("/log on"), 1)
        self.wait_line(v, "Status Window", "* Logging Status Window to '")
        self.assertEqual(v.close(), 0)
        with open(path, "rb") as f:
            text = f.read()
        kept = text[:text.index(b"\r\nSession Start")]
        self.assertTrue(old.endswith(kept), kept[:60])
        self.assertLessEqual(len(kept), 1000)
        self.assertGreater(len(kept), 1000 - 30)
        self.assertTrue(kept.startswith(b"old line "), kept[:30])

    def purple_in_nick_list(self, v):
        _, children, _ = v.info()
        rect = [c["rect"] for c in children if c["title"].startswith(CHANNEL)][0]
        left, top, right, bottom = rect
        # The nick list lies along the window's right side.
        box = (right - (right - left) // 4, top, right, bottom)
        return len(chrome_screen.grab("nicklist").points(PURPLE, box))

    def test_a_change_of_the_notify_list_recolours_the_nick_list(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v = self.in_channel(server, peer)
            self.join(v, server, peer)
            count = int(self.value(v, "$nick(%s,0)" % CHANNEL))
            at = [i for i in range(1, count + 1)
                  if self.value(v, "$nick(%s,%d)" % (CHANNEL, i)) == "alice"]
            self.assertEqual(len(at), 1)
            alice = "$nick(%s,%d).color" % (CHANNEL, at[0])
            self.assertEqual(v.cmd("/cnick -y * 6"), 1)
            before = self.value(v, alice)
            self.assertNotEqual(before, "6")
            self.assertEqual(self.purple_in_nick_list(v), 0)

            # Added to the notify list: alice's row turns purple at once.
            self.assertEqual(v.cmd("/notify alice"), 1)
            self.assertEqual(self.value(v, alice), "6")
            self.assertTrue(varn_e2e.wait_until(lambda: self.purple_in_nick_list(v) > 20, 10),
                            "alice's row did not take colour 6")
            v.screenshot("notify-purple")

            # Removed again: the row goes back to the list's text colour.
            self.assertEqual(v.cmd("/notify -r alice"), 1)
            self.assertEqual(self.value(v, alice), before)
            self.assertTrue(varn_e2e.wait_until(lambda: self.purple_in_nick_list(v) == 0, 10),
                            "alice's row stayed purple")
            self.assertEqual(v.close(), 0)

    def test_the_font_chooser_opens_on_the_window_font(self):
        v = self.launch(ini=NO_EXIT_QUESTION)
        # The Status window keeps the stored "FixedSys": whatever face stands in for it, the
        # chooser opens with that face chosen and the window's size; OK then keeps both.
        varn_e2e.open_from_menu(v, 114, "Varn Font")
        r = v.ctl("dialog", "Varn Font", "gettext", 1136)
        self.assertEqual(r.returncode, 0, r.stderr)
        face = r.stdout.strip()
        self.assertTrue(face, "the chooser opened with no face chosen")
        r = v.ctl("dialog", "Varn Font", "gettext", 1138)
        self.assertEqual(r.stdout.strip(), "12")
        v.ctl("dialog", "Varn Font", "click", 1)
        v.ctl("dialog", "Varn Font", "gone")
        self.assertEqual(self.value(v, "$window(Status Window).font"), face)
        self.assertEqual(self.value(v, "$window(Status Window).fontsize"), "12")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
