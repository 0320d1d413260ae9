"""DCC end to end against a scripted server and scripted DCC peers: gets (data past the
offered size, hostile names, passive offers, refused addresses), sends (acknowledgements in
pieces, a peer that closes early), resume both ways (a wrong ACCEPT position), chats (a line
without a line end) and the file server's answers. Every received file is compared byte for
byte and every CTCP line the program sends is checked as it stands."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

STATUS = dcc_peers.STATUS
LOOPBACK = dcc_peers.LOOPBACK
wine_path = dcc_peers.wine_path
data_of = dcc_peers.data_of


def ctcp(text):
    return "\x01" + text + "\x01"


class DccPeerTest(dcc_peers.DccTest):
    def start(self, server, dcc_fields=None, extensions=None):
        v = self.launch_dcc(server.port, dcc_fields, extensions)
        server.wait_for_connection(30)
        server.register("VarnTest")
        self.ready(v)
        return v

    def offer(self, server, nick, text):
        server.send_line(":%s!user@127.0.0.1 PRIVMSG VarnTest :%s" % (nick, ctcp(text)))

    def sent_ctcp(self, server, start, timeout=30):
        """The next CTCP line the program sends that begins with `start`."""
        line = server.wait_for_line(lambda l: "\x01" + start in l, timeout)
        return line.text if hasattr(line, "text") else line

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
            peer.wait(60)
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

    # ---- sends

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
                peer.wait(60)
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
            dcc_peers.ReceiverPeer(port, 50000, close_at=8192).wait(60)
            self.var(v, "%sendfail", "bob early.bin")
            self.assertEqual("none", v.eval("%sent")[1])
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
            peer.wait(60)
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
            peer.wait(60)
            self.assertEqual(data[4000:], bytes(peer.received))
            self.var(v, "%sent", "bob resend.bin 127.0.0.1")

            # A RESUME for a port no send waits on is refused.
            self.offer(server, "bob", "DCC RESUME x.bin 1 10")
            self.wait_shown(v, STATUS, "DCC Resume from bob rejected (invalid parameters)")
            self.assertEqual(0, v.close())

    # ---- chats and the file server

    def test_chats_both_ways(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            peer = dcc_peers.ChatPeer(listen=True)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (LOOPBACK, peer.port))
            self.assertTrue(peer.connected(30))
            self.var(v, "%chatopen", "bob 127.0.0.1")
            peer.send("hello varn\r\n")
            self.var(v, "%chat", "bob =bob hello varn")
            mark = peer.mark()
            self.cmd(v, "/msg =bob hi there")
            self.assertEqual(["hi there"], peer.wait_lines(mark, lambda l: l == "hi there", 20))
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
            carol.wait_lines(mark, lambda l: l == "over here", 20)
            peer.close()
            carol.close()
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
            first = peer.wait_lines(0, lambda l: l == "[\\]", 20)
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
                got = peer.wait_lines(mark, lambda l, last=answer[-1]: l == last, 20)
                self.assertEqual(answer, got, typed)
            # The get started a send of the file in the current folder.
            line = self.sent_ctcp(server, "DCC SEND a.txt")
            self.assertRegex(line, r"PRIVMSG bob :\x01DCC SEND a.txt 2130706433 \d+ 49\x01$")
            mark = peer.mark()
            peer.send("exit\n")
            varn_e2e.wait_until(lambda: peer.closed, 20)
            self.assertTrue(peer.closed)
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
