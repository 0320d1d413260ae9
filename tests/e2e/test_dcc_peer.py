"""DCC end to end against a scripted server and scripted DCC peers: gets (data past the
offered size, hostile names, passive offers, refused addresses), sends (acknowledgements in
pieces, a peer that closes early) and resume both ways (a wrong ACCEPT position). Every
received file is compared byte for byte and every CTCP line the program sends is checked as
it stands. Chats and the file server: test_dcc_peer_chat.py."""
import os
import re
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

STATUS = dcc_peers.STATUS
LOOPBACK = dcc_peers.LOOPBACK
wine_path = dcc_peers.wine_path
data_of = dcc_peers.data_of


ctcp = dcc_peers.ctcp

# A wait for a peer long enough for a loaded machine; it ends as soon as the peer is done.
WAIT = 60 * varn_e2e.PATIENCE


class DccPeerTest(dcc_peers.ScriptedDccTest):
    # ---- gets

    def test_gets_from_scripted_senders(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            # Inside the program's folder, which every run starts afresh.
            byname = wine_path(os.path.join(varn_e2e.OUT, self.id().split(".")[-1], "bynick"))
            v = self.start(server, extensions={"n0": "*.nick" + "EXTDIR:" + byname + "\\EXTOPT:1",
                                               "n1": "defaultEXTDIR:download\\"})
            rows = [
                # nick, offered name, size, bytes sent past the size, where it lands
                ("bob", "plain.bin", 20000, b"", "download/plain.bin"),
                ("bob", "past.bin", 5000, b"X" * 300, "download/past.bin"),
                ("bob", "../../up.txt", 3000, b"", "download/up.txt"),
                ("bob", '"with blank.txt"', 2500, b"", "download/with blank.txt"),
                ("a..b", "sorted.nick", 1200, b"", "bynick/ab/sorted.nick"),
            ]
            for nick, name, size, extra, where in rows:
                data = data_of(size, len(name))
                peer = dcc_peers.SenderPeer(data, extra=extra)
                self.offer(server, nick, "DCC SEND %s %d %d %d" % (name, LOOPBACK, peer.port, size))
                self.peer_done(v, peer, where)
                path = os.path.join(v.folder, where)
                self.assertTrue(varn_e2e.wait_until(
                    lambda: os.path.exists(path) and os.path.getsize(path) == size, 30), where)
                self.assertEqual(data, self.file_bytes(path), where)
                self.assertEqual(size, peer.acks[-1], where)
                self.assertEqual(sorted(set(peer.acks)), peer.acks, "acks only grow")
                self.var(v, "%rcvd", "%s %s 127.0.0.1" % (nick, os.path.basename(where)))

            # A passive offer: the program listens and answers with its own offer.
            data = data_of(7000)
            self.offer(server, "bob", "DCC SEND passive.bin %d 0 7000 77" % LOOPBACK)
            line = self.sent_ctcp(server, "DCC SEND passive.bin")
            m = re.search(r"PRIVMSG bob :\x01DCC SEND passive.bin 2130706433 (\d+) 7000 77\x01$",
                          line)
            self.assertTrue(m, line)
            peer = dcc_peers.SenderPeer(data, listen=False)
            peer.connect(int(m.group(1)))
            peer.wait(WAIT)
            self.assertEqual(data, self.file_bytes(os.path.join(self.download, "passive.bin")))

            # Refused offers: a name that is no file name, an address or port that an automatic
            # get never connects to.
            refused = [
                ("CON", "DCC Send from bob rejected (invalid parameters)"),
                ("nul.txt", "DCC Send from bob rejected (invalid parameters)"),
                ("trailing.", "DCC Send from bob rejected (invalid parameters)"),
                ("..", "DCC Send from bob rejected (invalid parameters)"),
            ]
            for name, text in refused:
                self.offer(server, "bob", "DCC SEND %s %d 4000 10" % (name, LOOPBACK))
                self.wait_shown(v, STATUS, text)
            self.offer(server, "eve", "DCC SEND low.bin %d 80 10" % LOOPBACK)
            self.wait_shown(v, STATUS, "DCC Send from eve rejected")
            self.offer(server, "mal", "DCC SEND zero.bin 0 4000 10")
            self.wait_shown(v, STATUS, "DCC Send from mal rejected")
            self.offer(server, "bc", "DCC SEND bc.bin 4294967295 4000 10")
            self.wait_shown(v, STATUS, "DCC Send from bc rejected")
            for name in ("low.bin", "zero.bin", "bc.bin", "CON", "nul.txt"):
                self.assertFalse(os.path.exists(os.path.join(self.download, name)), name)
            self.assertEqual(0, v.close())

    def test_a_rule_command_takes_the_received_path_as_it_stands(self):
        # A folder rule's command runs once the file is complete with the file's full path as
        # its parameter text; what the peer put in the name is text, never evaluated.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions={
                "n0": "*.got" + "EXTDIR:download\\EXTCOM:/set %ran $1-",
                "n1": "defaultEXTDIR:download\\"})
            for name in ("plain.got", "$me %ran $+ x.got"):
                self.cmd(v, "/set %ran none")
                data = data_of(1500, len(name))
                peer = dcc_peers.SenderPeer(data)
                self.offer(server, "bob", 'DCC SEND "%s" %d %d %d' % (name, LOOPBACK, peer.port, 1500))
                self.peer_done(v, peer, name)
                self.var(v, "%rcvd", "bob %s 127.0.0.1" % name)
                self.var(v, "%ran", wine_path(os.path.join(self.download, name)))
            self.assertEqual(0, v.close())

    def test_a_get_of_unknown_size_stopped_by_the_user_is_incomplete(self):
        # Only the sender's close ends a get whose size was not told: one stopped with Cancel
        # or by closing its window did not receive the file, and FILERCVD does not run.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            keys = input_keys.InputKeys(v)
            # /close -g with a nick closes that nick's transfer windows, named "Get nick file".
            for name, stop in (("cancelled.bin", "button"), ("closed.bin", "/close -g"),
                               ("nicked.bin", "/close -g bob")):
                self.cmd(v, "/set %rcvd none")
                self.cmd(v, "/set %getfail none")
                since = self.status_count(v)
                listener = socket.socket()
                self.addCleanup(listener.close)
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                self.offer(server, "bob", "DCC SEND %s %d %d 0"
                           % (name, LOOPBACK, listener.getsockname()[1]))
                listener.settimeout(WAIT)
                conn, _ = listener.accept()
                self.addCleanup(conn.close)
                conn.sendall(data_of(3000))
                self.file_bytes(os.path.join(self.download, name), size=3000)
                # The title shows the bytes received: "3000 Get bob name".
                title = "3000 Get bob " + name
                self.assertTrue(varn_e2e.wait_until(
                    lambda: any(c["title"] == title for c in v.info()[1]), 30),
                    [c["title"] for c in v.info()[1]])
                if stop == "button":
                    r = v.ctl("rect", title, 121)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    left, top, right, bottom = [int(x) for x in r.stdout.split()[0].split(",")]
                    keys.click((left + right) // 2, (top + bottom) // 2)
                else:
                    self.cmd(v, stop)
                self.var(v, "%getfail", "bob " + name)
                self.assertEqual("none", v.eval("%rcvd")[1])
                self.assertFalse(any("complete (" in line for line in self.status_since(v, since)))
            self.assertEqual(0, v.close())

    def test_a_get_window_on_the_desktop_keeps_its_get(self):
        # The "&Desktop" entry of a get's system menu makes its window again on the desktop:
        # the title goes on showing the bytes received, and its Cancel stops the get.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            keys = input_keys.InputKeys(v)
            self.cmd(v, "/set %getfail none")
            listener = socket.socket()
            self.addCleanup(listener.close)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            self.offer(server, "bob", "DCC SEND moved.bin %d %d 0"
                       % (LOOPBACK, listener.getsockname()[1]))
            listener.settimeout(WAIT)
            conn, _ = listener.accept()
            self.addCleanup(conn.close)
            conn.sendall(data_of(3000))
            path = os.path.join(self.download, "moved.bin")
            self.file_bytes(path, size=3000)

            def titles():
                return [c["title"] for c in v.info()[1]]
            self.assertTrue(varn_e2e.wait_until(lambda: "3000 Get bob moved.bin" in titles(), 30),
                            titles())
            left, top, _, _ = keys.child_rect("3000 Get bob moved.bin")
            keys.click(left + 9, top + 9)
            keys.key("d")
            self.assertTrue(varn_e2e.wait_until(lambda: not titles() or "Get bob" not in
                                                " ".join(titles()), 30), titles())
            conn.sendall(data_of(1000))
            self.file_bytes(path, size=4000)
            title = "4000 Get bob moved.bin"
            r = varn_e2e.wait_until(lambda: v.ctl("rect", title, 121).returncode == 0 and
                                    v.ctl("rect", title, 121), 30)
            self.assertTrue(r, "no desktop window %r" % title)
            left, top, right, bottom = [int(x) for x in r.stdout.split()[0].split(",")]
            keys.click((left + right) // 2, (top + bottom) // 2)
            self.var(v, "%getfail", "bob moved.bin")
            self.assertEqual(0, v.close())

    def test_close_with_a_nick_closes_that_nicks_transfer_windows(self):
        # Transfer windows are named "Get nick file": /close -g nick closes the gets of that
        # nick and leaves the others.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            for nick in ("bob", "eve"):
                data = data_of(1000)
                peer = dcc_peers.SenderPeer(data)
                self.offer(server, nick, "DCC SEND %s.bin %d %d 1000" % (nick, LOOPBACK, peer.port))
                self.peer_done(v, peer, nick)
                self.var(v, "%rcvd", "%s %s.bin 127.0.0.1" % (nick, nick))

            def titles():
                return [c["title"] for c in v.info()[1] if "Get " in c["title"]]
            self.assertTrue(varn_e2e.wait_until(lambda: len(titles()) == 2, 30), titles())
            self.cmd(v, "/close -g bob")
            self.assertTrue(varn_e2e.wait_until(lambda: len(titles()) == 1, 30), titles())
            self.assertIn("eve.bin", titles()[0])
            self.assertEqual(0, v.close())

    def test_a_get_of_unknown_size_keeps_what_came_before_the_close(self):
        # The sender of an offer without a size writes the file and closes at once: every
        # byte that came before the close is in the file.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            for round_number in range(3):
                name = "burst%d.bin" % round_number
                data = data_of(400000, round_number)
                listener = socket.socket()
                self.addCleanup(listener.close)
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                self.offer(server, "bob", "DCC SEND %s %d %d 0"
                           % (name, LOOPBACK, listener.getsockname()[1]))
                listener.settimeout(WAIT)
                conn, _ = listener.accept()
                conn.sendall(data)
                conn.shutdown(socket.SHUT_WR)
                # The acknowledgements are read until the program closes its side.
                conn.settimeout(WAIT)
                acks = b""
                while True:
                    got = conn.recv(65536)
                    if not got:
                        break
                    acks += got
                conn.close()
                self.var(v, "%rcvd", "bob %s 127.0.0.1" % name)
                self.assertEqual(len(data), struct.unpack(">I", acks[-4:])[0], name)
                with open(os.path.join(self.download, name), "rb") as f:
                    self.assertEqual(len(data), len(f.read()), name)
            self.assertEqual(0, v.close())

    # ---- sends

    def test_a_sound_get_request_offers_the_file(self):
        # "!ownnick file" asks for a file of the sound folders: it is offered with a DCC send.
        # A request to another nick is ignored.
        sounds = os.path.join(varn_e2e.OUT, "sound_get_request_sounds")
        os.makedirs(sounds, exist_ok=True)
        data = data_of(3000, 3)
        with open(os.path.join(sounds, "ding.wav"), "wb") as f:
            f.write(data)
        with open(os.path.join(sounds, "other.wav"), "wb") as f:
            f.write(b"x")
        get_requests_on = "1,1000,0,0,1,0,0,0,0,0,1,1,1,1,0,0,1,0,0,1,0"
        extra = {"options": {"n4": get_requests_on}, "dirs": {"waves": wine_path(sounds) + "\\"}}
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra=extra)
            server.send_line(":eve!user@127.0.0.1 PRIVMSG VarnTest :!Someone other.wav")
            server.send_line(":bob!user@127.0.0.1 PRIVMSG VarnTest :!VarnTest ding.wav")
            line = self.sent_ctcp(server, "DCC SEND")
            m = re.search(r"PRIVMSG bob :\x01DCC SEND ding.wav 2130706433 (\d+) 3000\x01$", line)
            self.assertTrue(m, line)
            self.wait_shown(v, STATUS, "[bob GET] ")
            peer = dcc_peers.ReceiverPeer(int(m.group(1)), len(data))
            peer.wait(WAIT)
            self.assertEqual(data, bytes(peer.received))
            # The send is over (its window stays): the same file can be asked for again.
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$send(bob).done")[1] == "$true", 30), "the send did not end")
            since = server.mark()
            server.send_line(":bob!user@127.0.0.1 PRIVMSG VarnTest :!VarnTest ding.wav")
            line = server.wait_for_line(lambda l: "\x01DCC SEND ding.wav" in l, 30, since)
            m = re.search(r"2130706433 (\d+) 3000\x01$", line)
            self.assertTrue(m, line)
            peer = dcc_peers.ReceiverPeer(int(m.group(1)), len(data))
            peer.wait(WAIT)
            self.assertEqual(data, bytes(peer.received))

    def test_a_quoted_sound_request_in_a_channel_finds_the_file_in_its_kinds_folder(self):
        # A name with a blank comes in double quotes; a MIDI file is looked for in the MIDI
        # folder, not in the wave folder.
        base = os.path.join(varn_e2e.OUT, "quoted_sound_request")
        waves, midis = os.path.join(base, "waves"), os.path.join(base, "midis")
        for folder in (waves, midis):
            os.makedirs(folder, exist_ok=True)
        data = data_of(2000, 5)
        with open(os.path.join(midis, "my tune.mid"), "wb") as f:
            f.write(data)
        get_requests_on = "1,1000,0,0,1,0,0,0,0,0,1,1,1,1,0,0,1,0,0,1,0"
        extra = {"options": {"n4": get_requests_on},
                 "dirs": {"waves": wine_path(waves) + "\\", "midis": wine_path(midis) + "\\"}}
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra=extra)
            server.send_line(":VarnTest!u@127.0.0.1 JOIN :#tunes")
            self.wait_shown(v, "#tunes", "Now talking in")
            server.send_line(':carol!user@127.0.0.1 PRIVMSG #tunes :!VarnTest "my tune.mid"')
            line = self.sent_ctcp(server, "DCC SEND")
            m = re.search(r'PRIVMSG carol :\x01DCC SEND "my tune.mid" 2130706433 (\d+) 2000\x01$',
                          line)
            self.assertTrue(m, line)
            self.wait_shown(v, STATUS, "[carol GET] %s\\my tune.mid" % wine_path(midis))
            peer = dcc_peers.ReceiverPeer(int(m.group(1)), len(data))
            peer.wait(WAIT)
            self.assertEqual(data, bytes(peer.received))

    def test_sends_to_scripted_receivers(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            rows = [
                # file name, size, acknowledgement pieces
                ("whole.bin", 30000, (4,)),
                ("ones.bin", 9000, (1, 1, 1, 1)),
                ("threes.bin", 7000, (3, 1)),
                ("two blanks.bin", 5000, (2, 2)),
            ]
            for name, size, pieces in rows:
                data = data_of(size, size)
                path = os.path.join(v.folder, name)
                with open(path, "wb") as f:
                    f.write(data)
                self.cmd(v, '/dcc send bob "%s"' % wine_path(path))
                quoted = '"%s"' % name if " " in name else name
                line = self.sent_ctcp(server, "DCC SEND " + quoted)
                m = re.search(r"PRIVMSG bob :\x01DCC SEND %s 2130706433 (\d+) %d\x01$"
                              % (re.escape(quoted), size), line)
                self.assertTrue(m, line)
                peer = dcc_peers.ReceiverPeer(int(m.group(1)), size, pieces=pieces)
                peer.wait(WAIT)
                self.assertEqual(data, bytes(peer.received), name)
                self.var(v, "%sent", "bob %s 127.0.0.1" % name)

            # A peer that closes early: the send failed and FILESENT does not run.
            self.cmd(v, "/set %sent none")
            data = data_of(50000)
            path = os.path.join(v.folder, "early.bin")
            with open(path, "wb") as f:
                f.write(data)
            self.cmd(v, "/dcc send bob %s" % wine_path(path))
            line = self.sent_ctcp(server, "DCC SEND early.bin")
            port = int(re.search(r"2130706433 (\d+) 50000", line).group(1))
            dcc_peers.ReceiverPeer(port, 50000, close_at=8192).wait(WAIT)
            self.var(v, "%sendfail", "bob early.bin")
            self.assertEqual("none", v.eval("%sent")[1])
            self.assertEqual(0, v.close())

    def test_an_acknowledgement_of_bytes_never_sent_is_no_complete_send(self):
        # A peer that acknowledges the whole file after its first block ends the send, but
        # the send did not send the file: it is incomplete and FILESENT does not run.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            data = data_of(60000, 5)
            path = os.path.join(v.folder, "lie.bin")
            with open(path, "wb") as f:
                f.write(data)
            self.cmd(v, "/set %sent none")
            since = self.status_count(v)
            self.cmd(v, "/dcc send -c bob %s" % wine_path(path))
            line = self.sent_ctcp(server, "DCC SEND lie.bin")
            port = int(re.search(r"2130706433 (\d+) 60000", line).group(1))
            conn = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
            got = len(conn.recv(65536))
            self.assertTrue(0 < got < 60000, got)
            conn.sendall(struct.pack(">I", 60000))
            try:
                while conn.recv(65536):
                    pass
            except OSError:
                pass
            conn.close()
            self.wait_printed(v, since, "DCC Send of lie.bin to bob incomplete")
            self.var(v, "%sendfail", "bob lie.bin")
            self.assertEqual("none", v.eval("%sent")[1])
            self.assertEqual(0, v.close())

    def test_peers_that_go_quiet_time_out(self):
        # A sender that stops in the middle and a receiver that never acknowledges, both
        # keeping their connections open: each transfer times out, says so and fails.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={6: 10})
            since = self.status_count(v)
            listener = socket.socket()
            self.addCleanup(listener.close)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            self.offer(server, "bob", "DCC SEND quiet.bin %d %d 50000"
                       % (LOOPBACK, listener.getsockname()[1]))
            listener.settimeout(WAIT)
            getter, _ = listener.accept()
            self.addCleanup(getter.close)
            getter.sendall(data_of(3000))
            path = os.path.join(v.folder, "lazy.bin")
            with open(path, "wb") as f:
                f.write(data_of(40000))
            self.cmd(v, "/dcc send bob %s" % wine_path(path))
            port = int(re.search(r"2130706433 (\d+) 40000",
                                 self.sent_ctcp(server, "DCC SEND lazy.bin")).group(1))
            sender = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
            self.addCleanup(sender.close)
            self.assertTrue(sender.recv(65536))
            self.wait_printed(v, since, "DCC Get of quiet.bin from bob timed out", 60)
            self.wait_printed(v, since, "DCC Send of lazy.bin to bob timed out", 60)
            self.var(v, "%getfail", "bob quiet.bin")
            self.var(v, "%sendfail", "bob lazy.bin")
            self.assertFalse(any("complete" in line for line in self.status_since(v, since)))
            self.assertEqual(0, v.close())

    def test_a_failed_send_with_c_reports_and_closes(self):
        # With -c a send that ends before its end is reported in the Status window and its
        # window closes, whatever ended it.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            data = data_of(60000, 9)
            rows = [
                # file name, where it goes, how it ends, the line in the Status window
                ("early.bin", "bob", "closed", "DCC Send of early.bin to bob incomplete"),
                ("refused.bin", "server", "151",
                 "DCC Send to 127.0.0.1:%d incomplete (connection rejected)"),
            ]
            for name, where, end, text in rows:
                path = os.path.join(v.folder, name)
                with open(path, "wb") as f:
                    f.write(data)
                since = self.status_count(v)
                if where == "bob":
                    self.cmd(v, "/dcc send -c bob %s" % wine_path(path))
                    line = self.sent_ctcp(server, "DCC SEND " + name)
                    port = int(re.search(r"2130706433 (\d+) 60000", line).group(1))
                    dcc_peers.ReceiverPeer(port, 60000, close_at=8192).wait(WAIT)
                    title = "Send bob " + name
                else:
                    peer = dcc_peers.DccServerPeer(b"151 rejected\n")
                    text = text % peer.port
                    self.cmd(v, "/dcc send -c 127.0.0.1:%d %s" % (peer.port, wine_path(path)))
                    self.peer_done(v, peer, name)
                    title = "Send 127.0.0.1:%d %s" % (peer.port, name)
                self.wait_printed(v, since, text)
                self.var(v, "%sendfail", "%s %s" % ("bob" if where == "bob" else
                                                    "127.0.0.1:%d" % peer.port, name))
                self.assertTrue(varn_e2e.wait_until(
                    lambda: not any(c["title"] == title for c in v.info()[1]), 30), title)
            self.assertEqual(0, v.close())

    def test_a_send_to_a_prefixed_nick_says_why(self):
        # A nick with a nick-prefix symbol is no nick a file is sent to.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            path = os.path.join(v.folder, "some.bin")
            with open(path, "wb") as f:
                f.write(data_of(100))
            mark = server.mark()
            self.assertEqual(0, v.cmd("/dcc send @bob %s" % wine_path(path)))
            self.wait_shown(v, STATUS, "* /dcc send: invalid nick '@bob'")
            self.assertFalse(any("DCC SEND" in l for l in server.lines()[mark:]))
            self.assertEqual(0, v.close())

    def test_a_file_for_the_program_folder_has_the_filename_warning(self):
        # A file offered into the program's own folder under a name the program keeps there
        # is refused with the filename warning.
        folder = wine_path(os.path.join(varn_e2e.OUT, self.id().split(".")[-1]))
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions={"n0": "*.iniEXTDIR:" + folder + "\\",
                                               "n1": "defaultEXTDIR:download\\"})
            mark = server.mark()
            peer = dcc_peers.SenderPeer(b"[x]\n")
            self.offer(server, "bob", "DCC SEND script.ini %d %d 4" % (LOOPBACK, peer.port))
            box = "Filename warning"
            self.assertEqual(0, v.ctl("dialog", box, "wait").returncode)
            self.assertEqual(
                "The file '%s\\script.ini' cannot be saved to the main Varn folder.\n\n"
                "Please select a different folder or filename." % folder,
                v.ctl("dialog", box, "gettext", 0xFFFF).stdout.replace("\r", "").rstrip("\n"))
            self.assertEqual(0, v.ctl("dialog", box, "click", 1).returncode)
            self.assertEqual(0, v.ctl("dialog", box, "gone").returncode)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$get(0)")[1] == "0", 30))
            self.assertFalse(any("DCC SEND" in l or "DCC RESUME" in l
                                 for l in server.lines()[mark:]))
            target = os.path.join(v.folder, "script.ini")
            self.assertFalse(os.path.exists(target) and self.file_bytes(target) == b"[x]\n")
            peer.listener.close()
            self.assertEqual(0, v.close())

    # ---- resume

    def test_resume_both_ways(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={15: 1})   # an existing file is resumed
            os.makedirs(self.download, exist_ok=True)
            data = data_of(9000)
            with open(os.path.join(self.download, "part.bin"), "wb") as f:
                f.write(data[:3000])
            peer = dcc_peers.SenderPeer(data, start=3000)
            self.offer(server, "bob", "DCC SEND part.bin %d %d 9000" % (LOOPBACK, peer.port))
            line = self.sent_ctcp(server, "DCC RESUME")
            self.assertEqual("PRIVMSG bob :" + ctcp("DCC RESUME file.ext %d 3000" % peer.port), line)
            self.offer(server, "bob", "DCC ACCEPT file.ext %d 3000" % peer.port)
            peer.wait(WAIT)
            self.var(v, "%rcvd", "bob part.bin 127.0.0.1")
            self.assertEqual(data, self.file_bytes(os.path.join(self.download, "part.bin")))

            # An ACCEPT at another position than the one asked for fails the get.
            with open(os.path.join(self.download, "wrong.bin"), "wb") as f:
                f.write(data[:1000])
            peer = dcc_peers.SenderPeer(data[:4000], start=500)
            self.offer(server, "bob", "DCC SEND wrong.bin %d %d 4000" % (LOOPBACK, peer.port))
            self.sent_ctcp(server, "DCC RESUME file.ext %d 1000" % peer.port)
            self.offer(server, "bob", "DCC ACCEPT file.ext %d 500" % peer.port)
            self.var(v, "%getfail", "bob wrong.bin")
            self.wait_shown(v, STATUS, "DCC Accept from bob rejected (invalid parameters)")
            with open(os.path.join(self.download, "wrong.bin"), "rb") as f:
                self.assertEqual(data[:1000], f.read())

            # The send side: the peer asks to resume, the program accepts at that position
            # and sends the rest.
            data = data_of(10000, 3)
            path = os.path.join(v.folder, "resend.bin")
            with open(path, "wb") as f:
                f.write(data)
            self.cmd(v, "/dcc send bob %s" % wine_path(path))
            line = self.sent_ctcp(server, "DCC SEND resend.bin")
            port = int(re.search(r"2130706433 (\d+) 10000", line).group(1))
            self.offer(server, "bob", "DCC RESUME resend.bin %d 4000" % port)
            line = self.sent_ctcp(server, "DCC ACCEPT")
            self.assertEqual("PRIVMSG bob :" + ctcp("DCC ACCEPT file.ext %d 4000" % port), line)
            peer = dcc_peers.ReceiverPeer(port, 10000, start=4000)
            peer.wait(WAIT)
            self.assertEqual(data[4000:], bytes(peer.received))
            self.var(v, "%sent", "bob resend.bin 127.0.0.1")

            # A RESUME past the end is taken: the send starts at its end and is complete
            # without sending a byte.
            port = self.offer_file(v, server, "past.bin", data_of(10000, 4))
            self.offer(server, "bob", "DCC RESUME past.bin %d 20000" % port)
            line = self.sent_ctcp(server, "DCC ACCEPT")
            self.assertEqual("PRIVMSG bob :" + ctcp("DCC ACCEPT file.ext %d 20000" % port), line)
            peer = dcc_peers.ReceiverPeer(port, 10000, start=20000)
            peer.wait(WAIT)
            self.assertEqual(b"", bytes(peer.received))
            self.var(v, "%sent", "bob past.bin 127.0.0.1")

            # A RESUME for a port no send waits on is refused.
            self.offer(server, "bob", "DCC RESUME x.bin 1 10")
            self.wait_shown(v, STATUS, "DCC Resume from bob rejected (invalid parameters)")
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
