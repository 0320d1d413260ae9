"""The IRC peers of the end-to-end tests among themselves: no Varn, no Wine."""
import os
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402


def raw_client(port):
    return socket.create_connection((irc_peers.HOST, port), timeout=10)


def read_until(sock, marker, timeout=10):
    data = b""
    deadline = time.monotonic() + timeout
    while marker not in data and time.monotonic() < deadline:
        sock.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            chunk = sock.recv(4096)
        except socket.timeout:
            break
        if not chunk:
            break
        data += chunk
    return data


class ScriptedServerTest(unittest.TestCase):
    def setUp(self):
        self.server = irc_peers.ScriptedServer()
        self.addCleanup(self.server.stop)

    def test_client_gets_the_welcome_burst(self):
        with irc_peers.IrcClient(self.server.port) as client:
            self.server.wait_for_connection(5)
            client.send("NICK Peer")
            client.send("USER peer 0 * :Peer Client")
            self.assertEqual(self.server.register(), "Peer")
            for numeric in ("001", "002", "003", "004", "005", "375", "372", "376"):
                line = client.wait_for_line(lambda t, n=numeric: t.split(" ")[1:2] == [n], 5)
                self.assertTrue(line.startswith(":irc.test %s Peer" % numeric), line)
            self.assertIn("Welcome to the Test IRC Network Peer!user@host", client.lines()[0])
            self.assertIn("PREFIX=(ov)@+ CHANTYPES=# NETWORK=TestNet", client.lines()[4])

    def test_lines_are_split_at_lf_with_cr_dropped(self):
        s = raw_client(self.server.port)
        self.addCleanup(s.close)
        self.server.wait_for_connection(5)
        # Split reads, CR LF and LF alone, a CR inside a line, a 950-character line.
        long_line = b"PRIVMSG #x :" + b"y" * 938
        for piece in (b"NI", b"CK one\r", b"\nUSER a b c :d\n", b"PING x\ry\r\n",
                      long_line + b"\r\n"):
            s.sendall(piece)
            time.sleep(0.05)
        self.assertEqual(self.server.wait_for_line("PRIVMSG", 5), long_line.decode())
        self.assertEqual(self.server.lines(),
                         ["NICK one", "USER a b c :d", "PING xy", long_line.decode()])
        records = self.server.log.records()
        self.assertEqual([r.connection for r in records], [1, 1, 1, 1])
        self.assertEqual(sorted(r.time for r in records), [r.time for r in records])

    def test_bytes_are_sent_exactly_and_waits_move_on(self):
        s = raw_client(self.server.port)
        self.addCleanup(s.close)
        self.server.wait_for_connection(5)
        self.server.send(b"PING :irc.test\n:x 001 a :hi\r")
        self.assertEqual(read_until(s, b"\r"), b"PING :irc.test\n:x 001 a :hi\r")
        s.sendall(b"PONG 1\r\nPONG 2\r\n")
        self.assertEqual(self.server.wait_for_line("PONG", 5), "PONG 1")
        self.assertEqual(self.server.wait_for_line("PONG", 5), "PONG 2")
        self.assertEqual(self.server.wait_for_line("PONG", 5, since=0), "PONG 1")
        with self.assertRaises(irc_peers.PeerTimeout):
            self.server.wait_for_line("PONG 3", 0.3)

    def test_error_and_close_then_a_second_client(self):
        s = raw_client(self.server.port)
        self.server.wait_for_connection(5)
        self.server.send(b"ERROR :Closing link (throttled)\r\n")
        self.server.close_client()
        self.assertEqual(read_until(s, b"\n"), b"ERROR :Closing link (throttled)\r\n")
        self.assertEqual(s.recv(10), b"")  # closed by the server
        s.close()
        self.server.wait_for_disconnect(5)
        with self.assertRaises(RuntimeError):
            self.server.send(b"nobody\r\n")
        s2 = raw_client(self.server.port)
        self.addCleanup(s2.close)
        self.assertEqual(self.server.wait_for_connection(5), 2)
        self.assertEqual(self.server.accept_count, 2)
        s2.sendall(b"NICK two\r\n")
        self.assertEqual(self.server.wait_for_record("NICK", 5).connection, 2)

    def test_silent_server_accepts_and_says_nothing(self):
        silent = irc_peers.ScriptedServer(silent=True)
        self.addCleanup(silent.stop)
        s = raw_client(silent.port)
        self.addCleanup(s.close)
        silent.wait_for_connection(5)
        s.sendall(b"NICK quiet\r\nPING :x\r\n")
        silent.wait_for_line("PING", 5)
        s.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            s.recv(10)
        with self.assertRaises(RuntimeError):
            silent.send(b"x\r\n")

    def test_pong_answers_pings(self):
        server = irc_peers.ScriptedServer(pong=True)
        self.addCleanup(server.stop)
        s = raw_client(server.port)
        self.addCleanup(s.close)
        server.wait_for_connection(5)
        s.sendall(b"PING :123\r\n")
        self.assertEqual(read_until(s, b"\n"), b"PONG :123\r\n")


@unittest.skipUnless(os.path.exists(irc_peers.NGIRCD), "ngircd is not installed")
class NgircdTest(unittest.TestCase):
    def test_two_clients_register_and_talk(self):
        with irc_peers.Ngircd() as irc:
            self.assertTrue(irc.conf.startswith(irc.folder))
            with irc_peers.IrcClient(irc.port) as one, irc_peers.IrcClient(irc.port) as two:
                one.register("PeerOne")
                two.register("PeerTwo")
                self.assertTrue(any(" 001 PeerOne " in t for t in one.lines()))
                self.assertTrue(any(" 376 PeerOne " in t for t in one.lines()))
                self.assertTrue(any(t.startswith(":irc.test 372 ") and "Varn test server" in t
                                    for t in one.lines()))
                one.send("JOIN #varn")
                one.wait_for_line(lambda t: " 366 PeerOne #varn " in t)
                two.send("JOIN #varn")
                one.wait_for_line(lambda t: t.startswith(":PeerTwo!") and " JOIN " in t)
                two.send("PRIVMSG #varn :hello from two")
                line = one.wait_for_line(lambda t: "PRIVMSG #varn" in t)
                self.assertTrue(line.endswith(":hello from two"), line)
            folder = irc.folder
        # Stopped and cleaned up.
        self.assertIsNone(irc.process)
        self.assertFalse(os.path.exists(folder))
        with self.assertRaises(OSError):
            socket.create_connection((irc_peers.HOST, irc.port), timeout=2).close()

    def test_configuration_passes_ngircds_own_check(self):
        folder = os.path.join(os.environ.get("TMPDIR", "/tmp"), "varn-ngircd-check-%d" % os.getpid())
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        conf = irc_peers.ngircd_config(folder, irc_peers.free_port())
        r = subprocess.run([irc_peers.NGIRCD, "--configtest", "-f", conf], capture_output=True,
                           text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("Listen = 127.0.0.1", r.stdout)
        self.assertIn("PAM = no", r.stdout)
        # (ngircd's dump leaves out the Ident switch; the file sets it to no.)
        with open(conf) as f:
            self.assertIn("Ident = no", f.read())
        self.assertIn("DNS = no", r.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
