"""DCC transfers as the switches shape them, against a scripted server and scripted peers on
127.0.0.1: the packet size (/dcc packetsize) and fast send's window (/fsend, /pdcc) seen as
the bytes a receiver gets between two of its acknowledgements, the rate limit of a send
(/dcc maxcps), the file-type ignore of offers (/dcc ignore), gets from senders that write
everything at once or shut their side right after the last byte, and a send resumed past
2 GB."""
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
ctcp = dcc_peers.ctcp


class DccSpeedTest(dcc_peers.ScriptedDccTest):
    def offer_file(self, v, server, name, data):
        """Writes the file into the program's folder, sends it to bob and returns the port
        of the offer."""
        path = os.path.join(v.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return self.offer_path(v, server, path, len(data))

    def offer_path(self, v, server, path, size):
        name = os.path.basename(path)
        self.cmd(v, "/dcc send bob %s" % wine_path(path))
        line = self.sent_ctcp(server, "DCC SEND %s " % name)
        m = re.search(r"PRIVMSG bob :\x01DCC SEND %s 2130706433 (\d+) %d\x01$"
                      % (re.escape(name), size), line)
        self.assertTrue(m, line)
        return int(m.group(1))

    def status_since(self, v, count):
        """The Status window's lines after the first `count`, reading only those."""
        n, text = v.eval("$line(%s,0)" % STATUS)
        total = int(text) if n == 1 and text.isdigit() else 0
        return [dcc_peers.plain(v.eval("$line(%s,%d)" % (STATUS, i))[1])
                for i in range(count + 1, total + 1)]

    def status_count(self, v):
        n, text = v.eval("$line(%s,0)" % STATUS)
        return int(text) if n == 1 and text.isdigit() else 0

    def wait_printed(self, v, since, text, timeout=20):
        """Waits for a line holding `text` among those printed after the first `since`."""
        if not varn_e2e.wait_until(lambda: any(text in line for line in self.status_since(v, since)),
                                   timeout, interval=0.5):
            self.fail("no line with %r; printed: %r" % (text, self.status_since(v, since)))

    def shows_last(self, v, command, text):
        """Runs a command and checks the line it printed last in the Status window."""
        before = self.status_count(v)
        self.cmd(v, command)
        printed = []

        def check():
            printed[:] = [line for line in self.status_since(v, before) if line != "-"]
            return printed and text in printed[-1]
        self.assertTrue(varn_e2e.wait_until(check, 10), "%s: %r" % (command, printed))

    def test_packet_size_and_window(self):
        rows = [
            # commands, what /dcc packetsize then shows, file size, totals the receiver
            # acknowledges in place of all it got (by round), bytes of each round
            (["/fsend off"], "1000", 2500, (), [1000, 1000, 500]),
            ([], "100", 1300, (), [512, 512, 276]),
            ([], "20000", 20000, (), [8192, 8192, 3616]),
            # Fast send: ten packets go out before the first acknowledgement ...
            (["/fsend on"], "1000", 25000, (), [10000, 10000, 5000]),
            # ... and an acknowledgement of part of them lets out as many as it freed.
            ([], "1000", 20000, (3000,), [10000, 3000, 7000]),
            # An acknowledgement of more than was sent leaves nothing in flight.
            ([], "1000", 20000, (15000,), [10000, 10000]),
            # A pump amount above ten packets widens the window, in whole packets.
            (["/pdcc 15500"], "1000", 25000, (), [16000, 9000]),
        ]
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            for i, (commands, packet, size, acks, rounds) in enumerate(rows):
                for command in commands:
                    self.cmd(v, command)
                used = min(max(int(packet), 512), 8192)
                self.shows_last(v, "/dcc packetsize " + packet, "* DCC Packet Size is %d" % used)
                name = "window%d.bin" % i
                data = data_of(size, i)
                peer = dcc_peers.WindowPeer(self.offer_file(v, server, name, data), size, acks)
                self.peer_done(v, peer, name)
                self.assertEqual(rounds, peer.rounds, "%s %s" % (commands, packet))
                self.assertEqual(data, bytes(peer.received), name)
                self.var(v, "%sent", "bob %s 127.0.0.1" % name)
            self.assertEqual(0, v.close())
        fields = varn_e2e.read_ini(v.ini).get("dcc", "n0").split(",")
        self.assertEqual("1000", fields[0])   # the packet size is kept

    def test_rate_limit_of_a_send(self):
        limit = 16000
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            self.shows_last(v, "/dcc maxcps %d" % limit, "* Max Cps per Send is %d" % limit)
            for i, mode in enumerate(("/fsend off", "/fsend on")):
                self.cmd(v, mode)
                data = data_of(56000, i)
                name = "paced%d.bin" % i
                peer = dcc_peers.ReceiverPeer(self.offer_file(v, server, name, data), len(data))
                self.peer_done(v, peer, name, 90)
                self.assertEqual(data, bytes(peer.received))
                # The first block goes out at once; the rest keeps near the limit. The
                # bounds are loose: the machine may be loaded, which only slows a send.
                first = 4096
                rate = (len(data) - first) / max(peer.last_at - peer.first_at, 0.001)
                self.assertLess(rate, limit * 1.25, mode)
                self.assertGreater(rate, limit * 0.4, mode)
                self.var(v, "%sent", "bob %s 127.0.0.1" % name)

            # 0 lifts the limit.
            self.shows_last(v, "/dcc maxcps 0", "* Max Cps per Send is 0")
            data = data_of(600000, 5)
            peer = dcc_peers.ReceiverPeer(self.offer_file(v, server, "free.bin", data), len(data))
            self.peer_done(v, peer, "free.bin")
            self.assertEqual(data, bytes(peer.received))
            self.assertGreater(len(data) / max(peer.last_at - peer.first_at, 0.001), limit * 4)
            self.shows_last(v, "/dcc maxcps %d" % limit, "* Max Cps per Send is %d" % limit)
            self.assertEqual(0, v.close())
        fields = varn_e2e.read_ini(v.ini).get("dcc", "n0").split(",")
        self.assertEqual(str(limit), fields[4])

    def test_ignored_offers(self):
        rows = [
            # command, what it shows, offered names and whether each is refused
            ("/dcc ignore on only *.exe,*.com", "* Dcc ignore is ON",
             [("tool1.exe", True), ("notes1.txt", False), ("run1.com", True)]),
            ("/dcc ignore except *.txt", "* Dcc ignore is ON",
             [("tool2.exe", True), ("notes2.txt", False)]),
            ("/dcc ignore off", "* Dcc ignore is OFF", [("tool3.exe", False)]),
        ]
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            for command, shown, offers in rows:
                self.shows_last(v, command, shown)
                for name, refused in offers:
                    data = data_of(3000, len(name))
                    if refused:
                        since = self.status_count(v)
                        self.offer(server, "bob", "DCC SEND %s %d 4000 3000" % (name, LOOPBACK))
                        self.wait_printed(v, since, "DCC Send from bob rejected (%s, file type "
                                          "ignored)" % name)
                        continue
                    peer = dcc_peers.SenderPeer(data)
                    self.offer(server, "bob", "DCC SEND %s %d %d 3000" % (name, LOOPBACK, peer.port))
                    self.peer_done(v, peer, name)
                    self.assertEqual(data, self.file_bytes(os.path.join(self.download, name),
                                                           size=3000), name)
            for name in ("tool1.exe", "run1.com", "tool2.exe"):
                self.assertFalse(os.path.exists(os.path.join(self.download, name)), name)

            # A sender on the ignore list for DCC: the offer never reaches the DCC code.
            self.cmd(v, "/ignore -d eve!*@*")
            since = self.status_count(v)
            self.offer(server, "eve", "DCC SEND quiet.txt %d 4000 3000" % LOOPBACK)
            # Every offer refused by the request policy says so.
            self.shows_last(v, "/sreq ignore", "*** DCC Send requests are ignored")
            self.offer(server, "bob", "DCC SEND policy.txt %d 4000 3000" % LOOPBACK)
            self.wait_printed(v, since, "*** Ignored DCC Send request from bob")
            self.assertEqual([], [line for line in self.status_since(v, since) if "eve" in line])
            for name in ("quiet.txt", "policy.txt"):
                self.assertFalse(os.path.exists(os.path.join(self.download, name)), name)
            self.assertEqual(0, v.close())
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual("*.txt", ini.get("text", "ignore"))

    def test_gets_from_hasty_senders(self):
        rows = [
            # name, size, bytes per write of the sender, whether it shuts its side at once
            ("burst.bin", 6 << 20, 1 << 20, False),
            ("shut.bin", 3 << 20, 1 << 20, True),
        ]
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            for name, size, chunk, half_close in rows:
                data = data_of(size, size & 255)
                peer = dcc_peers.SenderPeer(data, chunk=chunk, half_close=half_close)
                self.offer(server, "bob", "DCC SEND %s %d %d %d" % (name, LOOPBACK, peer.port, size))
                self.peer_done(v, peer, name, 120)
                self.var(v, "%rcvd", "bob %s 127.0.0.1" % name, 60)
                self.assertEqual(data, self.file_bytes(os.path.join(self.download, name)), name)
                self.assertEqual(size, peer.acks[-1], name)
            self.assertEqual(0, v.close())

    def test_send_resumed_past_2_gb(self):
        size = (1 << 31) + 6000
        at = (1 << 31) + 1000
        tail = data_of(6000, 9)
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            path = os.path.join(v.folder, "large.bin")
            with open(path, "wb") as f:   # sparse up to the last 6000 bytes
                f.truncate(size - len(tail))
                f.seek(size - len(tail))
                f.write(tail)
            port = self.offer_path(v, server, path, size)
            self.offer(server, "bob", "DCC RESUME large.bin %d %d" % (port, at))
            line = self.sent_ctcp(server, "DCC ACCEPT")
            self.assertEqual("PRIVMSG bob :" + ctcp("DCC ACCEPT file.ext %d %d" % (port, at)), line)
            peer = dcc_peers.ReceiverPeer(port, size, start=at)
            self.peer_done(v, peer, "large.bin")
            self.assertEqual(tail[at - (size - len(tail)):], bytes(peer.received))
            self.var(v, "%sent", "bob large.bin 127.0.0.1")
            self.assertEqual(0, v.close())
            os.remove(path)


if __name__ == "__main__":
    varn_e2e.main()
