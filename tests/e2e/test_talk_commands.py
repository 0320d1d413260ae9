"""Talking, channel and user-list commands, end to end: the exact line a scripted server
receives for each command with the echo in the window, the errors they print, and on ngircd
with a second client: messages that reach the peer (long ones in several pieces), USERHOST
actions completed by the server's reply, and timed unbans."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

STATUS = "Status Window"
NO_CONFIRM = {"options": {"n0": "0", "n2": "0,0", "n7": "0"}}


def plain(text):
    """The text without its control codes (bold, colour with its numbers, plain, reverse,
    underline)."""
    return re.sub(r"\x03(\d{1,2}(,\d{1,2})?)?|[\x02\x0f\x16\x1f]", "", text)


class TalkTest(varn_e2e.VarnTest):
    # ---- windows

    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [plain(v.eval("$line(%s,%d)" % (window, i))[1]) for i in range(1, count + 1)]

    def shown(self, v, window, text):
        """Whether a line of the window holds the text's first 40 characters (a long line is
        wrapped), compared without control codes."""
        mask = "*" + re.sub(r"[*?(),$%]", "?", text[:40]) + "*"
        n, count = v.eval("$fline(%s,%s,0)" % (window, mask))
        return n == 1 and count.isdigit() and int(count) > 0

    def wait_shown(self, v, window, text, timeout=15):
        if not varn_e2e.wait_until(lambda: self.shown(v, window, text), timeout):
            self.fail("no line with %r in %s; it holds:\n%s"
                      % (text, window, "\n".join(self.lines(v, window)[-20:])))

    def last_line(self, v, window):
        """The last line that is not a separator line."""
        n, text = v.eval("$line(%s,0)" % window)
        for i in range(int(text) if n == 1 and text.isdigit() else 0, 0, -1):
            line = plain(v.eval("$line(%s,%d)" % (window, i))[1])
            if line != "-":
                return line
        return ""

    def cmd(self, v, command, flags=0, expected=1):
        """Runs a command and checks its result, showing the Status window when it differs."""
        result = v.cmd(command, flags)
        if result != expected:
            self.fail("%s gave %d; the Status window holds:\n%s"
                      % (command, result, "\n".join(self.lines(v, STATUS)[-15:])))

    # ---- a scripted server: the exact lines

    def test_each_command_sends_its_exact_line_and_echoes_it(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_CONFIRM, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            server.register("VarnTest")
            self.wait_shown(v, STATUS, "End of MOTD")
            server.send_line(":VarnTest!varn@127.0.0.1 JOIN #test")
            server.send_line(":irc.test 353 VarnTest = #test :@VarnTest bob")
            server.send_line(":irc.test 366 VarnTest #test :End of /NAMES list.")
            self.wait_shown(v, "#test", "Now talking in #test")
            rows = [
                # command, the line the server receives, the window of the echo, the echo
                ("/msg bob hello there", "PRIVMSG bob :hello there", STATUS,
                 "-> *bob* hello there"),
                ("/notice bob a notice", "NOTICE bob :a notice", STATUS, "-> -bob- a notice"),
                ("/describe #test smiles", "PRIVMSG #test :\x01ACTION smiles\x01", "#test",
                 "* VarnTest smiles"),
                ("/amsg hello all", "PRIVMSG #test :hello all", "#test", "<VarnTest> hello all"),
                ("/ame waves", "PRIVMSG #test :\x01ACTION waves\x01", "#test",
                 "* VarnTest waves"),
                ("/omsg #test ops only", "PRIVMSG @#test :ops only", STATUS,
                 "-> Ops #test: ops only"),
                ("/ctcp bob version", "PRIVMSG bob :\x01VERSION\x01", STATUS,
                 "-> [bob] VERSION"),
                ("/ctcpreply bob PING 42", "NOTICE bob :\x01PING 42\x01", STATUS,
                 "-> [bob] PING 42"),
                ("/raw PRIVMSG bob :raw", "PRIVMSG bob :raw", STATUS, "-> Server: PRIVMSG bob :raw"),
                ("/quote -q PRIVMSG bob :quiet", "PRIVMSG bob :quiet", None, None),
                ("/join #other key", "JOIN #other key", None, None),
                ("/part #test see you", "PART #test :see you", None, None),
                ("/ban #test *!*@bad.example", "MODE #test +b *!*@bad.example", None, None),
                ("/pop #test bob", "MODE #test +o bob", None, None),
                ("/guser 5 bob 2", "USERHOST bob", None, None),
                ("/ban #test carol", "USERHOST carol", None, None),
                ("/localinfo -u", "USERHOST VarnTest", None, None),
                ("/nick Renamed extra", "NICK Renamed", None, None),
                # Commands that are not built in go to the server, the command word in lower
                # case (compared without case).
                ("/TOPIC #test a new topic", "topic #test :a new topic", None, None),
                ("/kick #test bob out", "kick #test bob :out", None, None),
                ("/mode #test +m", "mode #test +m", None, None),
                ("/invite bob #test", "invite bob #test", None, None),
                ("/away back soon", "away :back soon", None, None),
            ]
            for command, line, window, echo in rows:
                mark = server.mark()
                self.assertEqual(v.cmd(command), 1, command)
                got = server.wait_for_line(lambda t: not t.startswith(("PING", "PONG")), 10,
                                           since=mark)
                self.assertEqual(got.lower(), line.lower(), command)
                if echo:
                    self.wait_shown(v, window, echo)
            # The replies complete the USERHOST actions: the user list and the ban.
            mark = server.mark()
            server.send_line(":irc.test 302 VarnTest :bob=+bobby@bob.example.org")
            server.send_line(":irc.test 302 VarnTest :carol=+c@carol.example.org")
            self.assertEqual(server.wait_for_line("MODE", 10, since=mark),
                             "MODE #test +b *!*@carol.example.org")
            users = os.path.join(v.folder, "remote.ini")
            self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(users), 10))
            with open(users) as f:
                self.assertIn("n0=5:*!*@bob.example.org", f.read().splitlines())
            v.screenshot("commands")
            self.assertEqual(v.close(), 0)

    def test_a_userhost_reply_without_user_or_host_drops_its_action(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_CONFIRM, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            server.register("VarnTest")
            self.wait_shown(v, STATUS, "End of MOTD")
            for reply in ("h3=+@", "h3=+user@", "h3*=-@host.example", "h3=+"):
                mark = server.mark()
                self.assertEqual(v.cmd("/ban #zz h3"), 1, reply)
                self.assertEqual(server.wait_for_line("USERHOST", 10, since=mark), "USERHOST h3")
                server.send_line(":irc.test 302 VarnTest :" + reply)
                self.wait_shown(v, STATUS, "* /ban: no usable address for h3")
                self.cmd(v, "/clear -s")
                # Nothing was sent for it: the next line the server gets is the next ban's.
                self.assertEqual(v.cmd("/ban #zz h4"), 1, reply)
                server.wait_for_line("USERHOST h4", 10, since=mark)
                server.send_line(":irc.test 302 VarnTest :h4=+u@h4.example")
                self.assertEqual(
                    server.wait_for_line(lambda t: t.startswith("MODE"), 10, since=mark),
                    "MODE #zz +b *!*@h4.example", reply)
            self.assertEqual(v.close(), 0)

    def test_join_switches_choose_the_state_of_the_channel_window(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_CONFIRM, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            server.register("VarnTest")
            self.wait_shown(v, STATUS, "End of MOTD")

            def state(channel):
                return v.eval("$window(%s).state" % channel)[1]
            # A new window opens minimised once the server confirms the join.
            self.cmd(v, "/join -n #small")
            self.assertEqual(server.wait_for_line("JOIN", 10), "JOIN #small")
            server.send_line(":VarnTest!varn@127.0.0.1 JOIN #small")
            self.wait_shown(v, "#small", "Now talking in #small")
            self.assertTrue(varn_e2e.wait_until(lambda: state("#small") == "minimized", 10),
                            state("#small"))
            # An open window is brought up in the state asked for, and the JOIN goes all the
            # same.
            for command, expected in (("/join #small", "normal"),
                                      ("/join -x #small", "maximized"),
                                      ("/join -n #small", "minimized")):
                mark = server.mark()
                self.cmd(v, command)
                self.assertEqual(server.wait_for_line("JOIN", 10, since=mark), "JOIN #small")
                self.assertTrue(varn_e2e.wait_until(lambda: state("#small") == expected, 10),
                                "%s: %s" % (command, state("#small")))
            self.assertEqual(v.close(), 0)

    def test_errors_name_the_command_and_stop_the_script(self):
        v = self.launch(ini=NO_CONFIRM)
        rows = [
            ("/whois somebody", "* /whois: not connected to server"),
            ("/msg bob hi", "* /msg: not connected to server"),
            ("/msg", "* /msg: insufficient parameters"),
            ("/ctcp bob", "* /ctcp: insufficient parameters"),
            ("/ctcp bob dcc chat", "* /ctcp: use /dcc command"),
            ("/amsg hi", "* /amsg: not connected to server"),
            ("/me waves", "* /me: can't use /me in this window"),
            ("/server 9", "* /server: invalid server number"),
            ("/dlevel many", "* /dlevel: invalid parameters"),
        ]
        for command, error in rows:
            self.assertEqual(v.cmd(command), 0, command)
            self.assertEqual(self.last_line(v, STATUS), error, command)
        # The failing command stops the script: the next command does not run.
        self.assertEqual(v.cmd("//whois x | set %after yes"), 0)
        self.assertEqual(v.eval("%after"), (1, ""))
        # A plain text line in the Status window, not connected.
        self.assertEqual(v.cmd("hello", 2), 1)
        self.assertEqual(self.last_line(v, STATUS), "*** Not connected to server")
        self.assertEqual(v.close(), 0)

    # ---- ngircd and a second client

    def test_messages_reach_the_peer_whole_and_in_order(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("JOIN #varn")
            peer.wait_for_line(lambda l: " 366 " in l)
            v = self.launch(ini=NO_CONFIRM, args=["-s", "127.0.0.1:%d" % server.port])
            self.wait_shown(v, STATUS, "End of MOTD", 30)
            # Not on a channel yet.
            self.assertEqual(v.cmd("/amsg hi"), 0)
            self.assertEqual(self.last_line(v, STATUS), "* /amsg: you're not on a channel")
            self.assertEqual(v.cmd("/join -i"), 1)
            self.assertEqual(self.last_line(v, STATUS), "* /join: no such channel")
            self.assertEqual(v.cmd("hello", 2), 1)
            self.assertEqual(self.last_line(v, STATUS), "*** You're not on a channel")
            mark = peer.mark()
            self.cmd(v, "/join #varn")
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 15, since=mark)
            self.wait_shown(v, "#varn", "Now talking in #varn")

            rows = [
                ("/msg Peer hello there", "PRIVMSG Peer :hello there"),
                ("/notice Peer a notice", "NOTICE Peer :a notice"),
                ("/describe #varn smiles", "PRIVMSG #varn :\x01ACTION smiles\x01"),
                ("/amsg to every channel", "PRIVMSG #varn :to every channel"),
                ("/ctcp Peer TIME", "PRIVMSG Peer :\x01TIME\x01"),
            ]
            for command, relayed in rows:
                mark = peer.mark()
                self.assertEqual(v.cmd(command), 1, command)
                line = peer.wait_for_line(lambda l: " PRIVMSG " in l or " NOTICE " in l, 10,
                                          since=mark)
                self.assertTrue(line.startswith(":VarnTest!"), line)
                self.assertEqual(line.split(" ", 1)[1], relayed, command)

            # A long message, with blanks and without, arrives whole in pieces of at most
            # 512 bytes, each echoed.
            words = " ".join("w%03d" % i for i in range(180))
            solid = "x" * 900
            for text in (words, solid):
                mark = peer.mark()
                self.assertEqual(v.cmd("/msg Peer " + text), 1)
                glue = " " if text is words else ""
                pieces = []
                while len(glue.join(pieces)) < len(text):
                    record = peer.wait_for_line(lambda l: " PRIVMSG Peer :" in l, 10,
                                                since=mark if not pieces else None)
                    self.assertLessEqual(len(record.encode("latin-1")) + 2, 512, record)
                    pieces.append(record.split(" PRIVMSG Peer :", 1)[1])
                self.assertGreater(len(pieces), 1)
                self.assertEqual(glue.join(pieces), text)
                for piece in pieces:
                    self.wait_shown(v, STATUS, "-> *Peer* " + piece)
            v.screenshot("long")

            # /guser of a nick the program has no address for: USERHOST, then the entry.
            self.assertEqual(v.cmd("/guser 5 Peer 2"), 1)
            users = os.path.join(v.folder, "remote.ini")

            def user_lines():
                if not os.path.exists(users):
                    return []
                with open(users) as f:
                    return f.read().splitlines()
            self.assertTrue(varn_e2e.wait_until(lambda: "n0=5:*!*@127.0.0.1" in user_lines(), 15),
                            user_lines())
            self.wait_shown(v, STATUS, "* Added *!*@127.0.0.1 (5) to user list")
            self.assertEqual(v.cmd("/guser 5 NoSuchNick"), 1)
            self.wait_shown(v, STATUS, "* /guser: no such user")

            # /nick sends the nick alone.
            mark = peer.mark()
            self.assertEqual(v.cmd("/nick Varn2 ignored"), 1)
            line = peer.wait_for_line(lambda l: " NICK " in l, 10, since=mark)
            self.assertTrue(line.endswith("NICK :Varn2") or line.endswith("NICK Varn2"), line)
            self.assertEqual(v.close(), 0)

    def test_timed_unban_after_its_delay_and_not_once_the_window_closed(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            v = self.launch(ini=NO_CONFIRM, args=["-s", "127.0.0.1:%d" % server.port])
            self.wait_shown(v, STATUS, "End of MOTD", 30)
            for channel in ("#one", "#two"):
                self.cmd(v, "/join " + channel)
                self.wait_shown(v, channel, "Now talking in " + channel)
                peer.send("JOIN " + channel)
                peer.wait_for_line(lambda l: " 366 " in l and channel in l, 10)
            # Peer's address comes with its JOIN: the ban needs no USERHOST.
            mark = peer.mark()
            started = time.monotonic()
            self.assertEqual(v.cmd("/ban -u10 #one Peer"), 1)
            ban = peer.wait_for_line(lambda l: " MODE #one +b" in l, 10, since=mark)
            self.assertTrue(ban.endswith("MODE #one +b *!*@127.0.0.1"), ban)
            self.assertEqual(v.cmd("/ban -u10 #two *!*@nobody.example"), 1)
            peer.wait_for_line(lambda l: " MODE #two +b" in l, 10, since=mark)
            # #two's window goes: its unban is never sent.
            self.assertEqual(v.cmd("/part #two"), 1)
            peer.wait_for_line(lambda l: " PART #two" in l, 10, since=mark)
            unban = peer.wait_for_line(lambda l: " MODE #one -b" in l, 25, since=mark)
            self.assertTrue(unban.endswith("MODE #one -b *!*@127.0.0.1"), unban)
            # The ban's ten seconds are counted by the one-second tick, whose first step may
            # come at once: not sent early, with a second's slack for the tick's phase.
            self.assertGreaterEqual(time.monotonic() - started, 8)
            time.sleep(3)
            self.assertFalse([l for l in peer.lines()[mark:] if " MODE #two -b" in l])
            self.assertEqual(v.close(), 0)


    def test_users_on_the_auto_op_and_auto_voice_lists_get_their_modes_as_they_join(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as opal, \
                irc_peers.IrcClient(server.port) as vera:
            opal.register("Opal")
            vera.register("Vera")
            v = self.launch(ini=NO_CONFIRM, args=["-s", "127.0.0.1:%d" % server.port])
            self.wait_shown(v, STATUS, "End of MOTD", 30)
            self.cmd(v, "/join #auto")
            self.wait_shown(v, "#auto", "Now talking in #auto")
            # The channel's creator is its operator once the names arrive.
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$iif($me isop #auto,yes,no)")[1] == "yes", 15))
            self.cmd(v, "/aop Opal!*@* #auto")
            self.cmd(v, "/avoice Vera!*@*")
            mark = opal.mark()
            opal.send("JOIN #auto")
            opal.wait_for_line(lambda l: " MODE #auto +o Opal" in l, 20, since=mark)
            mark = vera.mark()
            vera.send("JOIN #auto")
            vera.wait_for_line(lambda l: " MODE #auto +v Vera" in l, 20, since=mark)
            self.assertEqual(v.close(), 0)

    def test_list_commands_find_an_entry_whose_mask_matches_the_address(self):
        v = self.launch(ini=NO_CONFIRM)
        for command, name in (("/aop", "auto-op"), ("/avoice", "auto-voice"),
                              ("/protect", "protect")):
            identifier = "$" + command[1:]
            # A stored wildcard mask is found for an address it covers: the entry changes.
            self.cmd(v, command + " -a *!*@*.org #a,#b")
            self.cmd(v, command + " -r bob!*@x.org #a")
            self.assertEqual(self.last_line(v, STATUS),
                             "*** Updated %s channels for bob!*@x.org" % name)
            self.assertEqual(v.eval(identifier + "(0) " + identifier + "(1).type"), (1, "1 #b"))
            self.cmd(v, command + " -r Bob!*@X.org")
            self.assertEqual(self.last_line(v, STATUS),
                             "*** Removed bob!*@x.org from %s list" % name)
            self.assertEqual(v.eval(identifier + "(0)"), (1, "0"))
            # An address no entry covers is still not there.
            self.cmd(v, command + " -a *!*@*.org")
            self.cmd(v, command + " -r bob!*@x.net")
            self.assertEqual(self.last_line(v, STATUS), "*** bob!*@x.net isn't in %s list" % name)
            self.cmd(v, command + " -r *!*@*.org")
            self.assertEqual(v.eval(identifier + "(0)"), (1, "0"))
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
