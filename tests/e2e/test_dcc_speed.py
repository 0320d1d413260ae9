"""DCC sends as the switches shape them, against a scripted server and scripted receivers on
127.0.0.1: the packet size (/dcc packetsize) and fast send's window (/fsend, /pdcc) seen as
the bytes a receiver gets between two of its acknowledgements, the rate limit of a send
(/dcc maxcps) and a send resumed past 2 GB. The get side: test_dcc_speed_gets.py."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

from dcc_peers import ctcp, data_of  # noqa: E402


class DccSpeedTest(dcc_peers.ScriptedDccTest):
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
