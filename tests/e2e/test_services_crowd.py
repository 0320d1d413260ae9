"""The ident and finger servers of the running program with a crowd at their door: a
hundred connections that never ask anything are open on each, and a proper question is
answered all the same."""
import os
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
from service_peers import options_line  # noqa: E402

HOST = "127.0.0.1"
N1_FIELDS = 33   # [options] n1: 28 ident only while connecting, 29 finger server
CROWD = 100


def open_idle(port, count):
    """`count` connections to the port that say nothing."""
    crowd = []
    for _ in range(count):
        s = socket.create_connection((HOST, port), timeout=30)
        crowd.append(s)
    return crowd


def answer(port, text, ends_with, timeout=30):
    """Asks once and reads until the answer ends as given (or the other side closes)."""
    with socket.create_connection((HOST, port), timeout=timeout) as s:
        s.sendall(text.encode("latin-1"))
        data = b""
        while not data.endswith(ends_with):
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
        return data


class ServicesCrowdTest(varn_e2e.VarnTest):
    def test_idle_connections_hold_up_nobody(self):
        ident_port, finger_port = irc_peers.free_port(), irc_peers.free_port()
        while finger_port == ident_port:
            finger_port = irc_peers.free_port()
        ini = {"ident": {"active": "yes", "userid": "joe", "system": "UNIX",
                         "port": str(ident_port)},
               "ports": {"finger": str(finger_port)},
               "files": {"finger": "finger.txt"},
               "options": {"n1": options_line({0: 1, 28: 0, 29: 1}, N1_FIELDS)}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            with open(os.path.join(v.folder, "finger.txt"), "w", newline="\n") as f:
                f.write("[default]\nNobody.\n[varn]\nVarn is listening.\n")
            server.wait_for_connection(20)
            server.register()
            with server._client_lock:
                client_port = server._client.getpeername()[1]
            self.assertTrue(irc_peers.wait_for_port(ident_port, 20))
            self.assertTrue(irc_peers.wait_for_port(finger_port, 20))
            crowd = open_idle(ident_port, CROWD) + open_idle(finger_port, CROWD)
            try:
                request = "%d, %d\r\n" % (client_port, server.port)
                self.assertEqual(answer(ident_port, request, b"\r\n"),
                                 ("%d, %d : USERID : UNIX : joe\r\n"
                                  % (client_port, server.port)).encode())
                self.assertEqual(answer(finger_port, "varn\r\n", b"listening.\n"),
                                 b"Varn is listening.\n")
            finally:
                for s in crowd:
                    s.close()
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
