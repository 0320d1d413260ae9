"""DCC offers against a scripted server and scripted senders on 127.0.0.1: the file-type
ignore (/dcc ignore) and the other refusals of an offer, and gets from senders that write
everything at once or shut their side right after the last byte. The send side:
test_dcc_speed.py."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

from dcc_peers import LOOPBACK, data_of  # noqa: E402


class DccSpeedGetsTest(dcc_peers.ScriptedDccTest):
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


if __name__ == "__main__":
    varn_e2e.main()
