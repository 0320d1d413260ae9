"""Asking peers for files end to end: /dcc get asks a scripted DCC Server for a file ("130"),
takes its "131" and receives the file on the same connection; a refusal is reported. In a
session of a peer's file server, /dcc get (or "get" typed there) asks for the file and the
peer's offer of it is taken without a question although offers are set to ask."""
import os
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

HOST = dcc_peers.HOST
STATUS = dcc_peers.STATUS
LOOPBACK = dcc_peers.LOOPBACK
data_of = dcc_peers.data_of
WAIT = 60 * varn_e2e.PATIENCE


class DccServerPeer:
    """A peer's DCC Server on a port of its own: takes one connection, records the request
    line and answers with `reply` (a function of the request line); after a "131" it waits
    for "132" and sends `data` from the position asked, reading the acknowledgements."""

    def __init__(self, reply, data=b"", connections=1):
        self.reply = reply
        self.data = data
        self.requests = []
        self.starts = []
        self.acks = []
        self.error = None
        self.listener = socket.socket()
        self.listener.bind((HOST, 0))
        self.listener.listen(connections)
        self.port = self.listener.getsockname()[1]
        self.connections = connections
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    @staticmethod
    def _line(conn, buffer):
        while b"\n" not in buffer:
            got = conn.recv(4096)
            if not got:
                raise AssertionError("closed before a whole line: %r" % buffer)
            buffer += got
        line, rest = buffer.split(b"\n", 1)
        return line.decode("latin-1"), rest

    def _run(self):
        try:
            self.listener.settimeout(WAIT)
            for _ in range(self.connections):
                conn, _ = self.listener.accept()
                conn.settimeout(WAIT)
                with conn:
                    self._serve(conn)
        except Exception as e:  # noqa: BLE001 - reported by wait()
            self.error = e
        finally:
            self.listener.close()

    def _serve(self, conn):
        request, rest = self._line(conn, b"")
        self.requests.append(request)
        answer = self.reply(request)
        conn.sendall(answer.encode("latin-1"))
        if not answer.startswith("131 "):
            return
        start, rest = self._line(conn, rest)
        self.starts.append(start)
        position = int(start.split()[2])
        payload = self.data[position:]
        for i in range(0, len(payload), 4096):
            conn.sendall(payload[i:i + 4096])
        buffer = rest
        while not self.acks or self.acks[-1] < len(self.data):
            got = conn.recv(4096)
            if not got:
                break
            buffer += got
            while len(buffer) >= 4:
                self.acks.append(struct.unpack(">I", buffer[:4])[0])
                buffer = buffer[4:]

    def wait(self, timeout=WAIT):
        self.thread.join(timeout)
        if self.thread.is_alive():
            raise AssertionError("the DCC Server peer is still waiting")
        if self.error:
            raise self.error


class DccGetRequestTest(dcc_peers.ScriptedDccTest):

    def test_asks_a_dcc_server_for_a_file(self):
        data = data_of(70000)
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            cases = [
                # what is asked, the peer's answer, the file that must arrive
                ("pics\\a picture.bin", lambda r: "131 peer %d\n" % len(data),
                 "130 VarnTest pics\\a picture.bin", "a picture.bin"),
                ("plain.bin", lambda r: "131 peer %d\n" % len(data),
                 "130 VarnTest \\plain.bin", "plain.bin"),
            ]
            for asked, reply, request, saved in cases:
                peer = DccServerPeer(reply, data)
                self.cmd(v, "/dcc get 127.0.0.1:%d %s" % (peer.port, asked))
                self.peer_done(v, peer, asked)
                self.assertEqual([request], peer.requests)
                self.assertEqual(["132 VarnTest 0"], peer.starts)
                self.assertEqual(data, self.file_bytes(os.path.join(self.download, saved),
                                                        size=len(data)))
                self.var(v, "%rcvd", "peer %s 127.0.0.1" % saved)
                self.assertEqual(len(data), peer.acks[-1])

            # Refusals are reported in the Status window; nothing is kept.
            for answer, text in (("150 unavailable\n", "Service unavailable"),
                                 ("151 rejected\n", "Connection rejected")):
                peer = DccServerPeer(lambda r, a=answer: a)
                self.cmd(v, "/dcc get 127.0.0.1:%d refused.bin" % peer.port)
                self.peer_done(v, peer, answer)
                self.wait_shown(v, STATUS, "refused.bin")
                self.var(v, "%getfail", "127.0.0.1 refused.bin")
                self.assertTrue(self.shown(v, STATUS, text), answer)
                self.assertFalse(os.path.exists(os.path.join(self.download, "refused.bin")))
                v.cmd("/unset %getfail")
            # The two files that came keep their windows; the refused ones left none.
            self.assertEqual("2", v.eval("$get(0)")[1])
            # A property the identifier does not know gives the plain value, the nick.
            self.assertEqual((1, "peer"), v.eval("$get(1)"))
            self.assertEqual((1, "peer"), v.eval("$get(1).nosuch"))
            self.assertEqual((1, "peer"), v.eval("$get(1).sent"))
            self.assertEqual(0, v.close())

    def test_asks_a_file_server_session_for_a_file(self):
        data = data_of(30000, seed=3)
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            # Offers that nobody asked for would pop up the question.
            self.cmd(v, "/sreq ask")
            # The peer's file server, reached through its DCC Server.
            fserve = socket.socket()
            fserve.bind((HOST, 0))
            fserve.listen(1)
            fserve.settimeout(WAIT)
            self.cmd(v, "/fserve 127.0.0.1:%d 1 %s"
                     % (fserve.getsockname()[1], dcc_peers.wine_path(v.folder)))
            conn, _ = fserve.accept()
            fserve.close()
            conn.settimeout(WAIT)
            request, rest = DccServerPeer._line(conn, b"")
            self.assertEqual("110 VarnTest", request)
            conn.sendall(b"111 peer\n[\\]\n")
            self.var(v, "$fserv(peer).status", "active")
            self.assertEqual((1, "peer"), v.eval("$fserv(peer).nosuch"))
            # Asked with /dcc get: the line goes over the session as if typed there.
            self.cmd(v, "/dcc get peer song.bin")
            got, rest = DccServerPeer._line(conn, rest)
            self.assertEqual("get song.bin", got)
            # The peer's file server offers the file: it is taken without a question.
            sender = dcc_peers.SenderPeer(data)
            self.offer(server, "peer", "DCC SEND song.bin %d %d %d"
                       % (LOOPBACK, sender.port, len(data)))
            self.peer_done(v, sender, "song.bin")
            self.assertEqual(data, self.file_bytes(os.path.join(self.download, "song.bin"),
                                                    size=len(data)))
            self.var(v, "%rcvd", "peer song.bin 127.0.0.1")
            # Without a session there is nothing to ask: said where the command ran, the
            # Status window when that window shows no text (here the transfer window).
            self.assertEqual(0, v.cmd("/dcc get nobody x.bin"))
            self.wait_shown(v, STATUS, "no file server session with nobody")
            conn.close()
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
