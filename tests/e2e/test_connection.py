"""The server connection, end to end: the running program against ngircd and against a
scripted server of our own, all on 127.0.0.1."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402


DDEPEER = os.path.join(os.path.dirname(varn_e2e.VARNCTL_EXE), "ddepeer.exe")


def dde_request(topic, item):
    """One DDE request to the running program by the tests' own client: its answer or None."""
    r = subprocess.run(["wine", DDEPEER, "request", "Varn", topic, item], env=varn_e2e.wine_env(),
                       capture_output=True, text=True, timeout=120, errors="replace")
    for line in r.stdout.replace("\r", "").split("\n"):
        if line.startswith("answer"):
            return line[len("answer "):]
    return None


class ConnectionTest(varn_e2e.VarnTest):
    # ---- reading the Status window

    def status_lines(self, v):
        n, text = v.eval("$line(Status Window,0)")
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, count + 1)]

    def status_count(self, v, mask):
        n, text = v.eval("$fline(Status Window,%s,0)" % mask)
        return int(text) if n == 1 and text.isdigit() else 0

    def wait_status(self, v, mask, timeout=20, count=1):
        if not varn_e2e.wait_until(lambda: self.status_count(v, mask) >= count, timeout):
            self.fail("no Status line like %r; the Status window holds:\n%s"
                      % (mask, "\n".join(self.status_lines(v))))

    def server_entry_ini(self, port, password=""):
        entry = "Test SERVER:127.0.0.1:%d%sGROUP:none" % (port, ":" + password if password else "")
        return {"varn": {"host": entry}}

    # ---- ngircd

    def test_ngircd_registers_joins_after_the_motd_and_quits(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("JOIN #varn")
            peer.wait_for_line(lambda l: " 366 " in l)
            mark = peer.mark()
            v = self.launch(args=["-s", "127.0.0.1:%d" % server.port, "-j", "#varn"])
            self.wait_status(v, "*Connecting to 127.0.0.1 (%d)*" % server.port, 10)
            self.wait_status(v, "*End of MOTD*")
            self.assertEqual(v.eval("$me"), (1, "VarnTest"))
            # The JOIN from the command line goes out after the end of the MOTD.
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 15, since=mark)
            lines = self.status_lines(v)
            welcome = [i for i, l in enumerate(lines) if "Welcome" in l]
            motd_end = [i for i, l in enumerate(lines) if "End of MOTD" in l]
            self.assertTrue(welcome and motd_end and welcome[0] < motd_end[0], lines)
            # /quit: the server closes the connection and no retry follows.
            self.assertEqual(v.cmd("/quit leaving now"), 1)
            peer.wait_for_line(lambda l: "QUIT" in l and "leaving now" in l, 15)
            self.wait_status(v, "*** Disconnected")
            time.sleep(4)
            self.assertEqual(self.status_count(v, "*Connect retry*"), 0)
            self.assertEqual(self.status_count(v, "*Connecting to*"), 1)
            self.assertEqual(v.close(), 0)

    # ---- a scripted server

    def test_registration_lines_ping_long_lines_and_nick_fallback(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_entry_ini(server.port, "secret"))
            self.assertEqual(v.cmd("/debug on"), 1)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            first = server.wait_for_record("PASS", 15)
            self.assertEqual(first.text, "PASS secret")
            self.assertEqual(server.wait_for_line("NICK", 10), "NICK VarnTest")
            user = server.wait_for_line("USER", 10)
            self.assertTrue(user.startswith("USER varn \""), user)
            self.assertTrue(user.endswith("\"127.0.0.1\" :Varn Test"), user)
            # The client sends LF alone.
            self.assertTrue(all(not r.raw.endswith(b"\r\n") for r in server.log.records()))

            # Nick in use while registering: the alternative nick, once.
            mark = server.mark()
            server.send(b":irc.test 433 * VarnTest :Nickname is already in use\r\n")
            self.assertEqual(server.wait_for_line("NICK", 10, since=mark), "NICK VarnTest_")
            mark = server.mark()
            server.send(b":irc.test 433 * VarnTest_ :Nickname is already in use\r\n")
            time.sleep(1.5)
            self.assertFalse([l for l in server.lines()[mark:] if l.startswith("NICK")])

            # PING in both forms gets its PONG.
            server.send(b"PING :token-one\r\n")
            self.assertEqual(server.wait_for_line("PONG", 10), "PONG :token-one")
            mark = server.mark()
            server.send(b":irc.test PING :token-two\n")
            self.assertEqual(server.wait_for_line("PONG", 10, since=mark), "PONG :token-two")

            server.send(irc_peers.welcome_burst("VarnTest_"))
            self.wait_status(v, "*End of MOTD*")
            self.assertEqual(v.eval("$me"), (1, "VarnTest_"))

            # A line split across reads, and one of 950 characters cut at 899: the rest of it
            # is no line.
            server.send(b":irc.test SPLITTEST :first half")
            time.sleep(0.5)
            server.send(b" and second half\r\n")
            self.wait_status(v, "*SPLITTEST first half and second half*")
            long_line = ":irc.test LONGTEST :" + "z" * 950
            server.send(long_line.encode() + b"\n:irc.test AFTERTEST :done\n")
            self.wait_status(v, "*AFTERTEST done*")
            # A peer's text that reaches past the cut (a server relaying long lines) cannot
            # make a line of its own there: no PING of its is answered, no line with another
            # sender's prefix is read.
            mark = server.mark()
            forged = []
            for number, rest in enumerate((b"PING :injected", b"\rPING :injected",
                                           b":irc.test NOTICE VarnTest_ :FORGEDNOTICE")):
                head = b":peer!u@h PRIVMSG VarnTest_ :"
                text = b"%d" % number + b"w" * (899 - len(head) - 1)
                forged.append((head + text).decode())
                server.send(head + text + rest + b"\r\n")
            server.send(b":irc.test AFTERFORGED :done\r\n")
            self.wait_status(v, "*AFTERFORGED done*")
            self.assertFalse([l for l in server.lines()[mark:] if "injected" in l])
            self.assertEqual(self.status_count(v, "*FORGEDNOTICE*"), 0)
            log = os.path.join(v.folder, "debug.log")
            with open(log, encoding="latin-1") as f:
                logged = [l.rstrip("\r\n") for l in f]
            self.assertIn(long_line[:899], logged)
            self.assertNotIn(long_line[899:], logged)
            for line in forged:  # the line up to the cut is still read
                self.assertIn(line, logged)
            self.assertFalse([l for l in logged if "injected" in l or "FORGEDNOTICE" in l])
            # The password never reaches the debug log.
            self.assertIn("PASS ****", logged)
            self.assertFalse([l for l in logged if "secret" in l])
            self.assertEqual(v.close(), 0)

    def test_throttled_error_waits_thirty_seconds_and_disconnect_cancels(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_entry_ini(server.port))
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.wait_for_line("USER", 15)
            server.send(b"ERROR :Closing link: (VarnTest@127.0.0.1) [Throttled: reconnecting too fast]\r\n")
            server.close_client()
            self.wait_status(v, "*Closing link*Throttled*")
            self.wait_status(v, "*** Waiting 30 seconds...")
            time.sleep(4)
            self.assertEqual(server.accept_count, 1)
            self.assertEqual(v.cmd("/disconnect"), 1)
            self.wait_status(v, "*** Cancelled connect")
            self.assertEqual(v.close(), 0)

    def test_lost_connection_before_the_welcome_is_retried(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_entry_ini(server.port))
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.wait_for_line("USER", 15)
            server.send(b":irc.test NOTICE AUTH :*** hello\r\n")
            time.sleep(0.5)
            server.close_client()
            server.wait_for_connection(20)
            # The lost connection counts as the first attempt of a new series.
            self.wait_status(v, "*** Disconnected")
            self.wait_status(v, "*Connecting to 127.0.0.1 (%d)*" % server.port, count=2)
            server.wait_for_line("USER", 15)
            self.assertEqual(v.close(), 0)

    def test_reconnect_after_a_lost_connection_but_not_after_quit(self):
        with irc_peers.ScriptedServer() as server:
            ini = self.server_entry_ini(server.port)
            ini["options"] = {"n0": "0,1", "n2": "0,0"}   # reconnect on disconnection
            v = self.launch(ini=ini)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.register()
            self.wait_status(v, "*End of MOTD*")
            # The server drops the connection: the client comes back.
            server.close_client()
            server.wait_for_connection(20)
            server.register()
            self.wait_status(v, "*End of MOTD*", count=2)
            # After /quit it does not.
            self.assertEqual(v.cmd("/quit"), 1)
            server.wait_for_line("QUIT", 10)
            server.close_client()
            self.wait_status(v, "*** Disconnected", count=2)
            time.sleep(4)
            self.assertEqual(server.accept_count, 2)
            self.assertEqual(v.close(), 0)

    def test_a_server_that_never_answers_times_out(self):
        with irc_peers.ScriptedServer(silent=True) as server:
            ini = self.server_entry_ini(server.port)
            ini["options"] = {"n0": "0,0,0,1,10", "n2": "0,0"}   # time-out after 10 seconds
            v = self.launch(ini=ini)
            # With the time stamped on the Status window's lines, the line that ends the
            # attempt carries the time as the line that began it.
            self.assertEqual(v.cmd("/timestamp -s on"), 1)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            self.wait_status(v, "*** Connection attempt timed out", 25)
            stamped = [l for l in self.status_lines(v)
                       if l.endswith("*** Connecting to 127.0.0.1 (%d)" % server.port)
                       or l.endswith("*** Connection attempt timed out")]
            self.assertEqual(len(stamped), 2, stamped)
            for line in stamped:
                self.assertRegex(line, r"^\[\d\d:\d\d\] \*\*\* Conn", stamped)
            server.wait_for_connection(20)
            self.assertEqual(v.cmd("/disconnect"), 1)
            self.assertEqual(v.close(), 0)

    def test_a_lost_connection_closes_the_notify_list_window(self):
        with irc_peers.ScriptedServer() as server:
            ini = self.server_entry_ini(server.port)
            ini["notify"] = {"n0": "bob"}
            v = self.launch(ini=ini)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.register()
            self.wait_status(v, "*End of MOTD*")
            self.assertEqual(v.cmd("/notify"), 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$window(Notify List)") == (1, "Notify List"), 10))
            server.close_client()
            self.wait_status(v, "*** Disconnected")
            self.assertEqual(v.eval("$window(Notify List)"), (1, ""))
            self.assertEqual(v.close(), 0)

    def test_a_lost_connection_leaves_no_channel_joined(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_entry_ini(server.port))
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            nick = server.register()
            self.wait_status(v, "*End of MOTD*")
            server.send_line(":%s!u@h JOIN :#one" % nick)
            server.send_line(":%s!u@h JOIN :#two" % nick)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$chan(0)") == (1, "2"), 10))
            # Another program asks for the joined channels over DDE.
            self.assertEqual(dde_request("CHANNELS", "x"), "#one #two")
            server.close_client()
            self.wait_status(v, "*** Disconnected")
            # The windows stay for the rejoin; the channels are no longer joined.
            self.assertEqual(v.eval("$chan(0)"), (1, "2"))
            self.assertEqual(dde_request("CHANNELS", "x"), "")
            self.assertEqual(v.close(), 0)

    def test_registration_lines_count_for_no_flood_check(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_entry_ini(server.port))
            self.assertEqual(v.cmd("/flood -c"), 1)
            self.assertEqual(v.cmd("/flood 100"), 1)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.wait_for_line("USER", 15)
            # The server's first line asks for a reply that, with the NICK and USER lines,
            # would pass the trigger: the counters start when the server speaks.
            mark = server.mark()
            server.send_line(":%s!u@h PRIVMSG VarnTest :\x01VERSION\x01" % ("a" * 20))
            reply = server.wait_for_line(lambda l: l.startswith("NOTICE"), 10, since=mark)
            self.assertTrue(reply.startswith("NOTICE %s :\x01VERSION " % ("a" * 20)), reply)
            self.assertEqual(v.close(), 0)

    def test_error_lines_with_the_colon_on_the_word_keep_their_text(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_entry_ini(server.port))
            with open(os.path.join(v.folder, "raw.vrn"), "w") as f:
                f.write("raw ERROR:*:set %errors %errors $1\n")
            self.assertEqual(v.cmd("/load -rs raw.vrn"), 1)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.register()
            self.wait_status(v, "*End of MOTD*")
            rows = [("ERROR :Closing link: (a@b) [Quit]", "Closing link: (a@b) [Quit]"),
                    ("ERROR: Closing link: (c@d) [Quit]", "Closing link: (c@d) [Quit]"),
                    ("ERROR :plain text", "ERROR plain text"),
                    ("ERROR: other words", "ERROR other words")]
            for line, shown in rows:
                mark = server.mark()
                server.send_line(line)
                server.send_line("PING :after")
                server.wait_for_line("PONG :after", 10, since=mark)
                self.assertEqual(self.status_lines(v)[-2:], [shown, "-"], line)
            # Each raised the raw event of ERROR.
            self.assertEqual(v.eval("%errors"), (1, "Closing Closing plain other"))
            self.assertEqual(v.close(), 0)

    # ---- message handlers

    def test_the_message_window_title_follows_its_sender_s_nick(self):
        with irc_peers.ScriptedServer() as server:
            ini = self.server_entry_ini(server.port)
            ini["options"] = {"n6": "1,0,1,0"}   # private messages share the Message Window
            v = self.launch(ini=ini)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            nick = server.register()
            self.wait_status(v, "*End of MOTD*")

            def title_after(line):
                mark = server.mark()
                server.send_line(line)
                server.send_line("PING :after")
                server.wait_for_line("PONG :after", 10, since=mark)
                return v.eval("$window(Message Window).title")[1]
            rows = [(":bob!bu@bh PRIVMSG %s :hello" % nick, "Messages (bob!bu@bh)"),
                    (":bob!bu@bh NICK :bobby", "Messages (bobby!bu@bh)"),
                    (":carl!cu@ch NICK :carlos", "Messages (bobby!bu@bh)"),
                    (":BOBBY!bu@bh NICK :rob", "Messages (rob!bu@bh)")]
            for line, title in rows:
                self.assertEqual(title_after(line), title, line)
            self.assertEqual(v.close(), 0)

    # ---- a hostile server

    def hostile_lines(self, nick, channel):
        """Lines a hostile server may send: missing parameters for every command the client
        handles, overlong words and prefixes, odd prefixes, many words, mode strings that
        ask for more parameters than they carry, control bytes. A valid DCC offer is left
        out: its warning is a modal dialog, and reading waits while it is open."""
        long_word = "w" * 880
        lines = [":", "::", ": ", ":x", ":x!", ":!", ":@", ":!@ PRIVMSG %s :hi" % channel,
                 ":a!@ PRIVMSG %s :hi" % channel, ":!b@c PRIVMSG %s :hi" % channel,
                 "!x", " :x y", ":x :", ":x : :", "\x01", "\x7f\xff\xfe",
                 ":" + long_word + "!u@h PRIVMSG %s :hi" % channel,
                 ":n!" + long_word + " PRIVMSG %s :hi" % channel,
                 ":n!u@h " + long_word, ":n!u@h FOO " + "x " * 440,
                 ":n!u@h PRIVMSG " + "%s," % channel * 200 + " :hi",
                 ":n!u@h 000 x", ":n!u@h -5 x", ":n!u@h 99999999999999999999 x",
                 ":n!u@h 1000 x", ":n!u@h 4294967297 x", ":irc.test 005 %s " % nick + "x=" * 400]
        for command in ("PRIVMSG", "NOTICE", "JOIN", "PART", "KICK", "KILL", "QUIT", "NICK",
                        "TOPIC", "INVITE", "MODE", "PING", "PONG", "ERROR", "WALLOPS", "EVENT",
                        "KNOCK", "PROP", "WHISPER", "DATA", "CREATE"):
            lines += [command, command + " :", ":n!u@h " + command, ":n!u@h %s :" % command,
                      ":n!u@h %s %s" % (command, channel), ":irc.test " + command,
                      ":n!u@h %s %s :%s" % (command, channel, long_word),
                      ":n!u@h %s %s %s :%s" % (command, channel, nick, long_word),
                      ":n!u@h %s %s :%s" % (command, long_word[:400], long_word[:400])]
        texts = ["\x01", "\x01\x01", "\x01ACTION", "\x01ACTION\x01", "\x01PING\x01",
                 "\x01PING " + long_word + "\x01", "\x01VERSION\x01", "\x01DCC\x01",
                 "\x01DCC SEND\x01", "\x01DCC SEND f\x01", "\x01DCC SEND f 1\x01",
                 "\x01DCC SEND " + "f" * 700 + " 1 2 3\x01", "\x01DCC CHAT chat -1 -1\x01",
                 "\x01DCC RESUME\x01",
                 "\x01DCC ACCEPT f 1 99999999999999\x01", "\x01SOUND\x01",
                 "\x01SOUND ..\\..\\x.wav\x01", "\x1b[1;31m\x03" * 100]
        for target in (channel, nick, "@" + channel, "+" + channel):
            for text in texts:
                lines += [":n!u@h PRIVMSG %s :%s" % (target, text),
                          ":n!u@h NOTICE %s :%s" % (target, text)]
        modes = ["+", "-", "+-+-", "+oooooooo", "+vvvv a", "+b", "-b", "+bbbbbbbbbbbbbbbbb",
                 "+k", "-k", "+k " + long_word, "+l", "-l", "+l 99999999999999999999",
                 "+l -7", "+l x", "+" + "abcdefghijmnpqrstuwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ" * 3,
                 "+" + "b" * 400, "+o " + long_word, ":+ov a b", ":+ov \x01a b", ": ",
                 ":" + " " * 300, "+" + "".join(chr(c) for c in range(0x21, 0x7f))]
        for target in (channel, nick, "#nowindow"):
            for mode in modes:
                lines.append(":n!u@h MODE %s %s" % (target, mode))
                lines.append(":irc.test MODE %s %s" % (target, mode))
        for number in range(1, 1000):
            lines += [":irc.test %03d" % number, ":irc.test %03d %s" % (number, nick),
                      ":irc.test %03d %s %s" % (number, nick, channel),
                      ":irc.test %03d %s %s :%s" % (number, nick, long_word[:300],
                                                    long_word[:400])]
        lines += [":n!u@h KICK %s %s :%s" % (channel, nick, long_word),
                  ":n!u@h KILL %s :%s" % (nick, long_word), ":%s!u@h NICK :" % nick,
                  ":%s!u@h NICK :%s" % (nick, long_word), ":%s!u@h PART" % nick,
                  ":%s!u@h QUIT" % nick]
        return lines

    def test_a_hostile_server_crashes_nothing(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_entry_ini(server.port))
            # Scripts that read every word of every event: the events run on the same lines.
            with open(os.path.join(v.folder, "all.vrn"), "w") as f:
                f.write("raw *:*:inc %raws | set %rawtext $1-\n"
                        "on ^*:*:*:set %events $event $nick $chan $target $1-\n"
                        "ctcp *:*:*:set %ctcps $nick $1-\n")
            self.assertEqual(v.cmd("/load -rs all.vrn"), 1)
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            nick = server.register()
            self.wait_status(v, "*End of MOTD*")
            channel = "#h"
            burst = ["JOIN :%s" % channel, ":%s!u@h JOIN :%s" % (nick, channel),
                     ":irc.test 353 %s = %s :@%s a b" % (nick, channel, nick),
                     ":irc.test 366 %s %s :End" % (nick, channel)]
            lines = self.hostile_lines(nick, channel)
            for start in range(0, len(lines), 200):
                # Each batch finds the client in the channel again (a batch may kick it).
                server.send("".join(l + "\r\n" for l in burst + lines[start:start + 200])
                            .encode("latin-1"))
                mark = server.mark()
                server.send(b"PING :alive%d\r\n" % start)
                server.wait_for_line("PONG :alive%d" % start, 60, since=mark)
            self.assertTrue(v.alive())
            self.assertEqual(v.eval("$calc(2+3)"), (1, "5"))
            self.assertGreater(int(v.eval("%raws")[1] or 0), len(lines) // 2)
            # The last batch renamed the client to the long word, as much of it as the line
            # of 899 characters carried: that is its own nick now, whole.
            own = "w" * (899 - len(":%s!u@h NICK :" % nick))
            self.assertEqual(v.eval("$me"), (1, own))
            # Out of the channel, so that closing asks nothing.
            server.send_line(":%s!u@h PART %s" % (own, channel))
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$chan(0)") == (1, "0"), 20))
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
