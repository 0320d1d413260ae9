"""Many DCC gets at once against scripted senders on 127.0.0.1: fifty offers arrive
together and every file comes whole, each acknowledged to its end; a sender that gives up
halfway leaves its get reported as failed and the part received kept."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

from dcc_peers import LOOPBACK, data_of  # noqa: E402

GETS = 50


class DccManyGetsTest(dcc_peers.ScriptedDccTest):
    def test_fifty_gets_at_once(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            files = []
            for i in range(GETS):
                name = "many%02d.bin" % i
                data = data_of(20000 + i * 97, i)
                files.append((name, data, dcc_peers.SenderPeer(data)))
            # Every offer goes out before the first is answered.
            server.send(b"".join(
                (":bob!user@127.0.0.1 PRIVMSG VarnTest :\x01DCC SEND %s %d %d %d\x01\r\n"
                 % (name, LOOPBACK, peer.port, len(data))).encode()
                for name, data, peer in files))
            for name, data, peer in files:
                self.peer_done(v, peer, name, 120)
                self.assertEqual(len(data), peer.acks[-1] if peer.acks else 0, name)
            for name, data, peer in files:
                self.assertEqual(data, self.file_bytes(os.path.join(self.download, name),
                                                       size=len(data)), name)
            self.assertEqual(0, v.close())

    def test_an_abandoned_get_keeps_its_part(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={13: 1})   # finished get windows close
            since = self.status_count(v)
            # The sender offers 30000 bytes, writes 12000 and closes.
            data = data_of(30000, 3)
            peer = dcc_peers.SenderPeer(data[:12000])
            self.offer(server, "bob", "DCC SEND half.bin %d %d %d" % (LOOPBACK, peer.port, len(data)))
            self.peer_done(v, peer, "half.bin")
            self.var(v, "%getfail", "bob half.bin")
            # Reported as incomplete (finished windows close: the report is in Status).
            self.wait_printed(v, since, "DCC Get of half.bin from bob incomplete")
            self.assertEqual(data[:12000], self.file_bytes(os.path.join(self.download, "half.bin"),
                                                           size=12000))
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
