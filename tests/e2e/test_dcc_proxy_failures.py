"""DCC through the proxy, the failures: no proxy address, a connection danted refuses, a
proxy that cannot listen for a peer. Each ends its record with its texts, and no offer goes
out for a send or chat that never got a listening address."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

LOOPBACK = dcc_peers.LOOPBACK
wine_path = dcc_peers.wine_path


class DccProxyFailureTest(dcc_peers.ProxyDccTest):

    def test_failures_end_the_records(self):
        with irc_peers.ScriptedServer(pong=True) as server, dcc_peers.DantedForDcc() as socks:
            # Sends and gets report their end in the Status window.
            v = self.start(server, dcc_fields={12: 1, 13: 1})

            # The firewall on for DCC without an address.
            self.firewall_for_dcc(v, "5")
            mark = self.status_mark(v)
            self.cmd(v, "/dcc send bob %s" % wine_path(self.write_file(v, "nowhere.bin", b"x" * 10)))
            self.wait_status(v, mark, "DCC Send of nowhere.bin to bob: No firewall address")
            self.var(v, "%sendfail", "bob nowhere.bin")
            self.cmd(v, "/dcc chat carol")
            self.wait_shown(v, "=carol", "Unable to find SOCKS address!")
            self.offer(server, "erin", "DCC CHAT chat %d 4000" % LOOPBACK)
            self.wait_shown(v, "=erin", "Unable to find SOCKS address!")
            self.assertTrue(self.shown(v, "=erin", "Contacting firewall..."))
            mark = self.status_mark(v)
            self.offer(server, "bob", "DCC SEND lost.bin %d 4000 100" % LOOPBACK)
            self.wait_status(v, mark, "DCC Get of lost.bin from bob: Connection failed",
                             "*** Firewall: Unable to find firewall address")
            self.var(v, "%getfail", "bob lost.bin")
            self.assertEqual([], [l for l in server.lines() if "DCC SEND nowhere" in l or
                                  "DCC CHAT" in l])

            # danted refuses: nothing listens where the offers point.
            self.firewall_for_dcc(v, "5 127.0.0.1 %d" % socks.port)
            closed = irc_peers.free_port()
            mark = self.status_mark(v)
            self.offer(server, "bob", "DCC SEND refused.bin %d %d 100" % (LOOPBACK, closed))
            self.wait_status(v, mark, "DCC Get of refused.bin from bob: Connection failed",
                             "*** Firewall: Connection refused")
            self.var(v, "%getfail", "bob refused.bin")
            self.offer(server, "frank", "DCC CHAT chat %d %d" % (LOOPBACK, closed))
            self.wait_shown(v, "=frank", "Unable to connect to client!")
            self.wait_status(v, mark, "DCC Chat with frank: closed (unable to connect)")

            # SOCKS 4 cannot listen for a peer: no offer goes out.
            self.firewall_for_dcc(v, "4 127.0.0.1 %d" % socks.port)
            mark = self.status_mark(v)
            self.cmd(v, "/dcc send bob %s" % wine_path(self.write_file(v, "four.bin", b"y" * 10)))
            self.wait_status(v, mark, "DCC Send of four.bin to bob: Connection failed",
                             "*** Firewall: Must be using SOCKS5")
            self.assertEqual([], [l for l in server.lines() if "DCC SEND four" in l])
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
