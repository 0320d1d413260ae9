"""DCC chats end to end against a scripted server and scripted chat peers: chats both ways
(a line without a line end), the events and the display of received lines, the JIS option,
the chat question's Ignore, the lock, and the file server's answers to every command."""
import os
import re
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402

# Waits of the peers (not of wait_until) stretched for a loaded machine.
PATIENCE = varn_e2e.PATIENCE

STATUS = dcc_peers.STATUS
LOOPBACK = dcc_peers.LOOPBACK
wine_path = dcc_peers.wine_path
data_of = dcc_peers.data_of


ctcp = dcc_peers.ctcp


class DccPeerChatTest(dcc_peers.ScriptedDccTest):
    # ---- chats and the file server

    def test_chats_both_ways(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            peer = dcc_peers.ChatPeer(listen=True)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, peer.port))
            self.assertTrue(peer.connected(30 * PATIENCE))
            self.var(v, "%chatopen", "bob 127.0.0.1")
            peer.send("hello varn\r\n")
            self.var(v, "%chat", "bob =bob hello varn")
            mark = peer.mark()
            self.cmd(v, "/msg =bob hi there")
            self.assertEqual(["hi there"],
                             peer.wait_lines(mark, lambda l: l == "hi there", 20 * PATIENCE))
            # A line without a line end is cut at 899 characters.
            peer.send("y" * 1000 + "\n")
            self.assertTrue(varn_e2e.wait_until(lambda: any(
                l.endswith("<bob> " + "y" * 101) for l in self.lines(v, "=bob")), 20))
            self.assertTrue(any(l.endswith("<bob> " + "y" * 899) for l in self.lines(v, "=bob")))
            self.var(v, "%chat", "bob =bob " + "y" * 101)

            # The program offers a chat and the peer connects to it.
            self.cmd(v, "/dcc chat carol")
            line = self.sent_ctcp(server, "DCC CHAT")
            m = re.search(r"PRIVMSG carol :\x01DCC CHAT chat 2130706433 (\d+)\x01$", line)
            self.assertTrue(m, line)
            carol = dcc_peers.ChatPeer()
            carol.connect(int(m.group(1)))
            self.wait_shown(v, "=carol", "DCC Chat connection established")
            mark = carol.mark()
            self.cmd(v, "/msg =carol over here")
            carol.wait_lines(mark, lambda l: l == "over here", 20 * PATIENCE)
            peer.close()
            carol.close()
            self.assertEqual(0, v.close())

    def test_a_line_in_a_chat_window_that_is_not_active_flashes_it(self):
        # The message-waiting flash of the chat window sounds the beep set for it.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra={"waves": {"flash": "beep"}})
            self.cmd(v, "/ebeeps on")
            peer = dcc_peers.ChatPeer(listen=True)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, peer.port))
            self.assertTrue(peer.connected(30 * PATIENCE))
            self.var(v, "%chatopen", "bob 127.0.0.1")
            input_keys.InputKeys(v).focus_editbox("Status")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$active")[1] == "Status Window", 20))
            bells = x_bell.BellCounter()
            self.addCleanup(bells.close)
            rung = bells.count()
            peer.send("are you there\r\n")
            self.var(v, "%chat", "bob =bob are you there")
            if not varn_e2e.wait_until(lambda: bells.count() > rung, 20):
                v.kill()
                self.fail("the chat window did not flash")
            peer.close()
            self.assertEqual(0, v.close())

    def test_a_chat_offered_again_marks_its_start_in_the_old_window(self):
        # The window of a chat that ended serves the next chat with the nick; the new chat
        # begins after a line of its own framed by blank lines.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            for word in ("first", "second"):
                self.cmd(v, "/dcc chat bob")
                line = self.sent_ctcp(server, "DCC CHAT")
                peer = dcc_peers.ChatPeer()
                peer.connect(int(re.search(r"DCC CHAT chat 2130706433 (\d+)", line).group(1)))
                peer.send(word + "\n")
                self.wait_shown(v, "=bob", "<bob> " + word)
                peer.conn.shutdown(socket.SHUT_RDWR)
                peer.close()
                self.assertTrue(varn_e2e.wait_until(
                    lambda: self.lines(v, "=bob")[-1] == "DCC Chat with bob closed", 30))
            lines = self.lines(v, "=bob")
            at = lines.index("Start of Chat bob buffer")
            self.assertEqual(["DCC Chat with bob closed", "", "Start of Chat bob buffer", "",
                              "Waiting for acknowledgement..."],
                             [l.strip() for l in lines[at - 2:at + 3]])
            self.assertEqual(1, lines.count("Start of Chat bob buffer"))
            self.assertEqual(0, v.close())

    def test_a_chat_window_made_a_desktop_window_shows_the_chat(self):
        # The "&Desktop" entry of the chat window's system menu makes it again on the
        # desktop: the peer's lines go on arriving there.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            peer = dcc_peers.ChatPeer(listen=True)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, peer.port))
            self.assertTrue(peer.connected(30 * PATIENCE))
            self.var(v, "%chatopen", "bob 127.0.0.1")
            peer.send("before the move\r\n")
            self.wait_shown(v, "=bob", "before the move")
            keys = input_keys.InputKeys(v)
            # The window is named "=bob" and titled "Chat bob".
            keys.focus_editbox("Chat bob")
            left, top, _, _ = keys.child_rect("Chat bob")
            keys.click(left + 9, top + 9)
            keys.key("d")
            self.assertTrue(varn_e2e.wait_until(
                lambda: not any(c["title"].startswith("Chat bob") for c in v.info()[1]), 30))
            peer.send("after the move\r\n")
            self.wait_shown(v, "=bob", "after the move")
            self.assertTrue(any("before the move" in l for l in self.lines(v, "=bob")))
            mark = peer.mark()
            self.cmd(v, "/msg =bob still here")
            peer.wait_lines(mark, lambda l: l == "still here", 20 * PATIENCE)
            peer.close()
            self.assertEqual(0, v.close())

    def test_close_with_a_nick_closes_that_nicks_chat_windows(self):
        # Chat and file-server windows are named "Chat nick" and "Serve nick": /close -c and
        # -f with a nick close that nick's window and leave the others, also once its chat
        # has ended (-i).
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            peers = {}
            for nick in ("bob", "carol", "dave"):
                peers[nick] = dcc_peers.ChatPeer(listen=True)
                self.addCleanup(peers[nick].close)
                self.offer(server, nick, "DCC CHAT chat %d %d" % (LOOPBACK, peers[nick].port))
                self.assertTrue(peers[nick].connected(30 * PATIENCE))
                self.var(v, "%chatopen", "%s 127.0.0.1" % nick)
            self.cmd(v, "/fserve erin 1 %s" % wine_path(v.folder))
            line = self.sent_ctcp(server, "DCC CHAT")
            served = dcc_peers.ChatPeer()
            self.addCleanup(served.close)
            served.connect(int(re.search(r"DCC CHAT chat 2130706433 (\d+)", line).group(1)))
            served.wait_lines(0, lambda l: l == "[\\]", 20 * PATIENCE)

            def titles():
                return sorted(c["title"].split(" (")[0] for c in v.info()[1]
                              if c["title"].startswith(("Chat ", "Serve ")))
            peers["dave"].conn.shutdown(socket.SHUT_RDWR)
            self.wait_shown(v, "=dave", "DCC Chat with dave closed")
            for command, left in (("/close -c carol", ["Chat bob", "Chat dave", "Serve erin"]),
                                  ("/close -ci dave", ["Chat bob", "Serve erin"]),
                                  ("/close -ci bob", ["Chat bob", "Serve erin"]),
                                  ("/close -f erin", ["Chat bob"])):
                self.cmd(v, command)
                if not varn_e2e.wait_until(lambda: titles() == left, 15):
                    self.fail("after %s: %r, expected %r" % (command, titles(), left))
            self.assertEqual(0, v.close())

    def test_a_chat_windows_menu_and_double_click_take_the_partners_nick(self):
        # The query menu's items and the query double-click command run in a chat window
        # with the partner's nick as $1, as they do in a query.
        with irc_peers.ScriptedServer(pong=True) as server:
            v, peer = self.chat_with_bob(
                server, script="menu query {\nWhom:echo -s Whom < $+ $1- $+ >\n}\n")
            for _ in range(8):
                peer.send("hello varn\r\n")
            self.wait_shown(v, "=bob", "hello varn")
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Chat bob")
            left, top, right, _ = keys.child_rect("Chat bob")
            x, y = (left + right) // 2, top + 60
            mark = server.mark()
            input_keys.xdotool("mousemove", "--sync", x, y)
            input_keys.xdotool("click", "--repeat", 2, "--delay", 80, 1)
            self.assertEqual("whois bob", server.wait_for_line(
                lambda l: l.upper().startswith("WHOIS"), 20 * PATIENCE, since=mark).lower())
            keys.click(x, y, button=3)
            keys.key("Down", "Return")
            self.wait_shown(v, STATUS, "Whom <")
            self.assertEqual([l for l in self.lines(v, STATUS) if l.startswith("Whom <")],
                             ["Whom <bob>"])
            peer.close()
            self.assertEqual(0, v.close())

    def test_file_server_answers(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            home = os.path.join(v.folder, "served")
            os.makedirs(os.path.join(home, "sub"))
            with open(os.path.join(home, "a.txt"), "w") as f:
                f.write("".join("line %d\n" % i for i in range(1, 8)))
            with open(os.path.join(home, "sub", "b.txt"), "w") as f:
                f.write("bee\n")
            self.cmd(v, "/fserve bob 1 %s" % wine_path(home))
            line = self.sent_ctcp(server, "DCC CHAT")
            port = int(re.search(r"DCC CHAT chat 2130706433 (\d+)", line).group(1))
            peer = dcc_peers.ChatPeer()
            peer.connect(port)
            first = peer.wait_lines(0, lambda l: l == "[\\]", 20 * PATIENCE)
            self.assertEqual(["Use: cd dir ls get read help exit", "[\\]"], first)
            rows = [
                # what the peer types, the answer up to and including its last line
                ("help", ["Use: cd dir ls get read help exit", "[\\]"]),
                ("dir", ["[\\]", "[sub]", "a.txt                  49B", "End of list."]),
                ("dir -b", ["[\\]", "[sub]", "a.txt                  49b", "End of list."]),
                ("ls", ["[\\]", "[sub]          a.txt          ", "End of list."]),
                ("cd sub", ["[\\sub]"]),
                ("dir", ["[\\sub]", "b.txt                  4b", "End of list."]),
                ("cd ..", ["[\\]"]),
                ("cd ..", ["[\\]"]),
                ("cd sub", ["[\\sub]"]),
                ("cd \\", ["[\\]"]),
                ("cd ..\\..", ["Invalid format."]),
                ("cd c:", ["Invalid format."]),
                ("cd nothere", ["Invalid folder."]),
                ("dir ..\\*", ["Invalid format."]),
                ("dir c:*", ["Invalid format."]),
                ("frob", ["Invalid command."]),
                ("get", ["No filename specified."]),
                ("get missing.txt", ["Invalid filename."]),
                ("read -5 a.txt", ["line 1", "line 2", "line 3", "line 4", "line 5",
                                   "[71% read, 'C' for more, 'S' to stop]"]),
                ("c", ["line 6", "line 7", "[\\]"]),
                ("read", ["No filename specified."]),
                ("get ..\\a.txt", ["[\\]"]),
                ("get a.txt", ["Max. number of gets in progress."]),
            ]
            for typed, answer in rows:
                mark = peer.mark()
                peer.send(typed + "\n")
                got = peer.wait_lines(mark, lambda l, last=answer[-1]: l == last, 20 * PATIENCE)
                self.assertEqual(answer, got, typed)
            # The session window shows the whole current folder after each prompt, without
            # a backslash at its end.
            shown = [l for l in self.lines(v, "Serve bob") if l.startswith("[")]
            self.assertEqual("[%s]" % wine_path(os.path.join(home, "sub")), shown[2], shown)
            self.assertEqual("[%s]" % wine_path(home), shown[-1], shown)
            # The get started a send of the file in the current folder.
            line = self.sent_ctcp(server, "DCC SEND a.txt")
            self.assertRegex(line, r"PRIVMSG bob :\x01DCC SEND a.txt 2130706433 \d+ 49\x01$")
            mark = peer.mark()
            peer.send("exit\n")
            varn_e2e.wait_until(lambda: peer.closed, 20)
            self.assertTrue(peer.closed)
            self.assertEqual(0, v.close())

    def test_a_wide_listing_of_long_names_keeps_each_row_whole(self):
        # Nine names of 120 characters make a row of 1080: it reaches the peer whole, as one
        # line, and the next row begins a line of its own.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            home = os.path.join(v.folder, "served")
            os.makedirs(home)
            names = ["%s%02d.txt" % ("w" * 114, i) for i in range(11)]
            for name in names:
                open(os.path.join(home, name), "w").close()
            self.cmd(v, "/fserve bob 1 %s" % wine_path(home))
            line = self.sent_ctcp(server, "DCC CHAT")
            peer = dcc_peers.ChatPeer()
            peer.connect(int(re.search(r"DCC CHAT chat 2130706433 (\d+)", line).group(1)))
            peer.wait_lines(0, lambda l: l == "[\\]", 20 * PATIENCE)
            mark = peer.mark()
            peer.send("ls -9\n")
            got = peer.wait_lines(mark, lambda l: l == "End of list.", 20 * PATIENCE)
            self.assertEqual(["[\\]", "".join(names[:9]), "".join(names[9:]), "End of list."],
                             got)
            peer.close()
            self.assertEqual(0, v.close())

    def test_idle_file_server_raises_close_before_it_reports_the_time_out(self):
        # An idle limit of 10 seconds (below 30: no warning). CLOSE runs first, while the
        # session is still there; then the time-out is reported and the window closed.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={8: 10})
            script = os.path.join(v.folder, "fsclose.vrn")
            with open(script, "w", newline="\r\n") as f:
                f.write("on *:CLOSE:!:echo -s close event for $nick $fserv($nick).status\n")
            self.cmd(v, "/load -rs " + wine_path(script))
            self.cmd(v, "/fserve bob 1 %s" % wine_path(v.folder))
            line = self.sent_ctcp(server, "DCC CHAT")
            port = int(re.search(r"DCC CHAT chat 2130706433 (\d+)", line).group(1))
            peer = dcc_peers.ChatPeer()
            peer.connect(port)
            peer.wait_lines(0, lambda l: l == "[\\]", 20 * PATIENCE)
            self.wait_shown(v, STATUS, "Fileserver to bob timed out", timeout=60)
            status = self.lines(v, STATUS)
            event = [i for i, l in enumerate(status) if "close event for bob" in l]
            report = [i for i, l in enumerate(status) if "Fileserver to bob timed out" in l]
            self.assertEqual(1, len(event), "\n".join(status[-15:]))
            self.assertLess(event[0], report[0], "\n".join(status[-15:]))
            self.assertIn("close event for bob active", status[event[0]])
            self.assertFalse(any("Closing Idle" in l for l in peer.lines))
            varn_e2e.wait_until(lambda: peer.closed, 20)
            self.assertTrue(peer.closed)
            peer.close()
            self.assertEqual(0, v.close())

    def test_idle_warning_of_a_session_busy_sending_comes_when_its_output_is_done(self):
        # An idle limit of 31 seconds: a session is warned after one idle second. bob asks
        # for listing after listing and reads none, so the program's sends to him block and
        # the later "dir" lines find his session busy. carol's session opens after that;
        # when her warning comes, bob's idle second has passed too. Once bob reads his
        # listings, his warning follows them.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={8: 31})
            home = os.path.join(v.folder, "served")
            os.makedirs(home)
            for i in range(500):
                open(os.path.join(home, "%s%03d.txt" % ("n" * 200, i)), "w").close()
            warning = "Closing Idle connection in 30 seconds"

            def session(nick):
                self.cmd(v, "/fserve %s 1 %s" % (nick, wine_path(home)))
                line = server.wait_for_line(
                    lambda l: ("PRIVMSG %s :\x01DCC CHAT" % nick) in l, 30)
                text = line.text if hasattr(line, "text") else line
                return int(re.search(r"DCC CHAT chat 2130706433 (\d+)", text).group(1))

            bob = socket.socket()
            self.addCleanup(bob.close)
            bob.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            bob.settimeout(60 * PATIENCE)
            bob.connect(("127.0.0.1", session("bob")))
            received = bob.makefile("rb")
            lines = []
            while not lines or lines[-1] != "[\\]":
                line = received.readline()
                self.assertTrue(line, lines)
                lines.append(line.rstrip(b"\r\n").decode("latin-1"))
            asked = 80
            bob.sendall(b"dir\n" * asked)
            bob.recv(1, socket.MSG_PEEK)   # the first listing is on its way
            carol = dcc_peers.ChatPeer()
            self.addCleanup(carol.close)
            carol.connect(session("carol"))
            carol.wait_lines(0, lambda l: l == "[\\]", 20 * PATIENCE)
            carol.wait_lines(0, lambda l: l == warning, 30 * PATIENCE)
            # bob reads: the listings the program took on, then the warning.
            lines = []
            while not lines or lines[-1] != warning:
                line = received.readline()
                self.assertTrue(line, "closed after %d listings, %r"
                                % (lines.count("End of list."), lines[-2:]))
                lines.append(line.rstrip(b"\r\n").decode("latin-1"))
            listings = lines.count("End of list.")
            self.assertTrue(0 < listings < asked, listings)   # some "dir" lines found it busy
            self.assertEqual(["End of list.", warning], lines[-2:])
            self.assertEqual(1, lines.count(warning))
            self.assertEqual(0, v.close())

    def chat_with_bob(self, server, extra=None,
                      script="on *:CHAT:*:inc %chats | set %chatlen $len($1-)\n"):
        """The program with a chat from bob open and `script` loaded (by default CHAT
        counting its lines into %chats and the length of the last one into %chatlen); the
        program and the peer."""
        v = self.start(server, extra=extra)
        text = script
        script = os.path.join(v.folder, "chat.vrn")
        with open(script, "w", newline="\r\n") as f:
            f.write(text)
        self.cmd(v, "/load -rs " + wine_path(script))
        peer = dcc_peers.ChatPeer(listen=True)
        self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, peer.port))
        self.assertTrue(peer.connected(30 * PATIENCE))
        self.var(v, "%chatopen", "bob 127.0.0.1")
        return v, peer

    def test_every_chat_line_raises_chat(self):
        # Plain, action and sound request lines each raise CHAT before they are shown; a sound
        # request is played from the sound folders (here: reported missing), not shown as
        # text.
        with irc_peers.ScriptedServer(pong=True) as server:
            v, peer = self.chat_with_bob(server)
            rows = [
                # what the peer sends, the line shown in the chat window
                ("hello varn", "<bob> hello varn"),
                ("\x01ACTION waves\x01", "* bob waves"),
                ("\x01SOUND missing.wav hello there\x01", "* bob hello there"),
                # An action shows its text up to the closing byte.
                ("\x01ACTION nods\x01 and more", "* bob nods"),
            ]
            for count, (sent, shown) in enumerate(rows, 1):
                peer.send(sent + "\r\n")
                self.var(v, "%chats", str(count))
                self.wait_shown(v, "=bob", shown)
            self.assertIn("* bob nods", self.lines(v, "=bob"))
            self.wait_shown(v, STATUS, "* Sound request: can't find 'missing.wav'")
            self.assertFalse(any("SOUND" in line for line in self.lines(v, "=bob")))
            peer.close()
            self.assertEqual(0, v.close())

    def test_every_line_reaches_a_peer_that_reads_late(self):
        # A script sends 5000 long lines while bob reads nothing: the connection fills up,
        # the rest waits in the program. Once bob reads, every line arrives whole and in
        # order, none of them held back.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            script = os.path.join(v.folder, "flood.vrn")
            with open(script, "w", newline="\r\n") as f:
                f.write("alias flood {\n  var %i = 1\n  while (%i <= $1) {\n"
                        "    msg =bob $str(x,465) $+ $str(x,465) $+ %i\n    inc %i\n  }\n}\n")
            self.cmd(v, "/load -rs " + wine_path(script))
            listener = socket.socket()
            self.addCleanup(listener.close)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            listener.settimeout(30 * PATIENCE)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, listener.getsockname()[1]))
            bob, _ = listener.accept()
            self.addCleanup(bob.close)
            self.var(v, "%chatopen", "bob 127.0.0.1")
            count = 5000   # more than the connection holds
            self.cmd(v, "/flood %d" % count)
            bob.settimeout(30 * PATIENCE)
            data = b""
            while data.count(b"\n") < count:
                try:
                    got = bob.recv(1 << 20)
                except socket.timeout:
                    break
                if not got:
                    break
                data += got
            lines = data.split(b"\n")
            self.assertEqual(count, data.count(b"\n"), "%d bytes came" % len(data))
            self.assertEqual([b"x" * 930 + str(i).encode() for i in range(1, count + 1)],
                             lines[:count])
            self.assertEqual(0, v.close())

    def test_chat_lines_take_the_jis_option(self):
        # With the JIS option on, a received line comes out of JIS and a sent one goes into
        # it: the two Shift-JIS bytes of one character.
        with irc_peers.ScriptedServer(pong=True) as server:
            v, peer = self.chat_with_bob(server, extra={"language": {"sjis": "1"}})
            peer.send("\x1b$B0!\x1b(B\n")
            self.var(v, "%chats", "1")
            self.assertEqual("2", v.eval("%chatlen")[1])
            mark = peer.mark()
            self.cmd(v, "//msg =bob $chr(136) $+ $chr(159)")
            self.assertEqual(["\x1b$B0!\x1b(B"],
                             peer.wait_lines(mark, lambda l: True, 20 * PATIENCE))
            peer.close()
            self.assertEqual(0, v.close())

    def test_ignore_in_the_chat_question_drops_the_senders_other_offers(self):
        chat = "Varn DCC Chat"
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            self.cmd(v, "/creq ask")
            peers = [dcc_peers.ChatPeer(listen=True) for _ in range(3)]
            for peer in peers[:2]:
                self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, peer.port))
            self.assertEqual(0, v.ctl("dialog", chat, "wait").returncode)
            self.assertEqual("bob", v.ctl("dialog", chat, "gettext", 101).stdout.strip())
            self.assertEqual(0, v.ctl("dialog", chat, "click", 107).returncode)   # Ignore
            self.assertEqual(0, v.ctl("dialog", chat, "gone").returncode)
            # The next question is about the next sender; bob's second offer has gone.
            self.offer(server, "carol", "DCC CHAT chat %d %d" % (LOOPBACK, peers[2].port))
            self.assertEqual(0, v.ctl("dialog", chat, "wait").returncode)
            self.assertEqual("carol", v.ctl("dialog", chat, "gettext", 101).stdout.strip())
            self.assertEqual(0, v.ctl("dialog", chat, "click", 2).returncode)    # Cancel
            self.assertEqual(0, v.ctl("dialog", chat, "gone").returncode)
            self.assertTrue(all(peer.conn is None for peer in peers))
            self.assertEqual(0, v.close())

    def test_a_chat_that_cannot_connect_says_why_once(self):
        # A chat offered by CTCP to a port where nothing listens says so once; a peer's DCC
        # Server that cannot be reached, or whose name does not resolve, adds the reason of
        # the DCC Server connection; each is reported closed.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            closed = irc_peers.free_port()
            rows = [
                # how the chat is opened, its window, the name in the report, its lines
                (lambda: self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, closed)),
                 "=bob", "bob", ["Acknowledging chat request...", "Unable to connect to client!",
                                 "DCC Chat with bob closed"]),
                (lambda: self.cmd(v, "/dcc chat 127.0.0.1:%d" % closed), "=127.0.0.1",
                 "127.0.0.1", ["Acknowledging chat request...", "Unable to connect to client!",
                               "DCC Chat with 127.0.0.1 closed", "Unable to connect!"]),
                (lambda: self.cmd(v, "/dcc chat varn-nothing.invalid:%d" % closed),
                 "=varn-nothing.invalid", "varn-nothing.invalid",
                 ["Acknowledging chat request...", "Unable to resolve Address!",
                  "DCC Chat with varn-nothing.invalid closed", "Unable to connect!"]),
            ]
            for open_chat, window, name, expected in rows:
                since = self.status_count(v)
                open_chat()
                self.wait_printed(v, since, "DCC Chat with %s: closed (unable to connect)" % name,
                                  30)
                self.assertEqual(expected, self.lines(v, window), window)
            self.assertEqual(0, v.close())

    def test_locked_dcc_commands_fail_and_say_so(self):
        # Sends, chats and the file server switched off by the lock (no password).
        env = varn_e2e.wine_env()
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Varn\\LockOptions", "/ve", "/d",
                        "0,%d" % (4 | 16 | 32), "/f"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["wine", "reg", "delete", "HKCU\\Software\\Varn", "/f"],
                        env=varn_e2e.wine_env(), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            path = os.path.join(v.folder, "locked.bin")
            with open(path, "wb") as f:
                f.write(data_of(100))
            rows = [
                ("/dcc send bob %s" % wine_path(path), "* DCC Send locked in options dialog"),
                ("/dcc chat bob", "* DCC Chat locked in options dialog"),
                ("/fserve bob 1 %s" % wine_path(v.folder), "* DCC Fserve locked in options dialog"),
            ]
            mark = server.mark()
            for command, text in rows:
                since = self.status_count(v)
                self.assertEqual(0, v.cmd(command), command)
                self.wait_printed(v, since, text)
            self.assertFalse(any("DCC" in l for l in server.lines()[mark:]))
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
