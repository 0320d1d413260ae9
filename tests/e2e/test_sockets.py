"""Script sockets and /play in the running program: TCP connections to a listener of the
test, a listener of the program that a test client connects to, UDP both ways, and /play
of a file to a channel on a local ngircd where a second client listens."""
import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#play"

SCRIPT = [
    "on *:SOCKOPEN:bad:set %bad $sockerr $sock(bad).status",
    # r connects to a closed port.
    "on *:SOCKOPEN:r:set %refused $sockerr $sock(r).wserr $sock(r).status $sock(r).wsmsg",
    "on *:SOCKOPEN:*:set %opened %opened $sockname $sockerr",
    # d reads every line as it comes, the last one without its line feed too.
    "on *:SOCKREAD:d:{",
    "  sockread -f %l",
    "  while ($sockbr) {",
    "    set %log %log $sockname $+ : $+ %l",
    "    sockread -f %l",
    "  }",
    "}",
    "on *:SOCKCLOSE:d:set %log %log close $sockerr",
    # A listener that takes each connection under the name a and greets it.
    "on *:SOCKLISTEN:l:sockaccept a | sockwrite -n a welcome $sock(a).saddr",
    "on *:SOCKREAD:a:sockread %heard",
    "on *:UDPREAD:u:sockread -f %udp | set %from $sock(u).saddr",
    "on *:PLAYEND:set %ends %ends end",
    # w is written to faster than its peer reads.
    "on *:SOCKWRITE:w:set %wrote %wrote $sockname $sockerr $sock(w).sq",
    "alias fillw { bset &big 8000 65 | var %i = 0 | while (%i < 3000) { inc %i | sockwrite w &big"
    " | set %filled %i $sock(w).sq } }",
]


def write_lines(path, lines, section=None):
    with open(path, "w", newline="\r\n") as f:
        if section:
            f.write(section + "\n")
        for line in lines:
            f.write(line + "\n")


class Listener:
    """A TCP listener on 127.0.0.1 that accepts one connection at a time."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.sock.settimeout(30 * varn_e2e.PATIENCE)
        self.port = self.sock.getsockname()[1]

    def accept(self):
        conn, _ = self.sock.accept()
        conn.settimeout(30 * varn_e2e.PATIENCE)
        return conn

    def close(self):
        self.sock.close()


def read_line(conn):
    data = b""
    while not data.endswith(b"\n"):
        chunk = conn.recv(1)
        if not chunk:
            break
        data += chunk
    return data.decode("latin-1")


class SocketsTest(varn_e2e.VarnTest):
    def start(self, args=()):
        ini = {"options": {"n0": "0", "n2": "0,0", "n7": "0"},
               "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "sockets.vrn"},
               "warn": {"script": "off"}}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        write_lines(os.path.join(v.folder, "sockets.vrn"), SCRIPT)
        write_lines(os.path.join(v.folder, "remote.ini"), [], "[users]")
        return v.start(list(args))

    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def value(self, v, text, expected, timeout=30):
        varn_e2e.wait_until(lambda: v.eval(text)[1] == expected, timeout)
        self.assertEqual(expected, v.eval(text)[1], text)

    def printed(self, v, window, text, timeout=30):
        if not varn_e2e.wait_until(lambda: text in self.lines(v, window), timeout):
            self.fail("%r not in %s: %r" % (text, window, self.lines(v, window)[-20:]))

    def test_tcp_connections_read_lines_and_see_the_close(self):
        v = self.start()
        self.assertEqual(v.cmd("/socklist"), 1)
        self.printed(v, "Status Window", "* No open sockets")

        listener = Listener()
        self.addCleanup(listener.close)
        self.assertEqual(v.cmd("/sockopen c 127.0.0.1 %d" % listener.port), 1)
        conn = listener.accept()
        self.addCleanup(conn.close)
        self.value(v, "%opened", "c 0")
        self.assertEqual(v.cmd("/sockopen c 127.0.0.1 %d" % listener.port), 0)
        self.printed(v, "Status Window", "* /sockopen: 'c' socket in use")

        # Nobody reads c in an event: /sockread takes what is queued, a line at a time.
        conn.sendall(b"hello\r\nwor")
        self.value(v, "$sock(c).rq", "10")
        self.assertEqual(v.cmd("/sockread c %first"), 1)
        self.value(v, "%first", "hello")
        self.assertEqual(v.cmd("/sockread c %second"), 1)
        self.value(v, "%second", "")
        self.value(v, "$sock(c).rq", "3")
        self.assertEqual(v.cmd("/sockread -f c %third"), 1)
        self.value(v, "%third", "wor")
        self.value(v, "$sock(c).rq", "0")

        self.assertEqual(v.cmd("/sockwrite -n c to the peer"), 1)
        self.assertEqual(read_line(conn), "to the peer\r\n")
        self.value(v, "$sock(c).sent", "13")

        self.assertEqual(v.cmd("/socklist"), 1)
        self.printed(v, "Status Window", "c 127.0.0.1:%d tcp active" % listener.port)

        # A host name is looked up first; one that does not resolve is told to the script.
        self.assertEqual(v.cmd("/sockopen h localhost %d" % listener.port), 1)
        named = listener.accept()
        self.addCleanup(named.close)
        self.value(v, "%opened", "c 0 h 0")
        self.value(v, "$sock(h).ip", "127.0.0.1")
        self.assertEqual(v.cmd("/sockopen bad varn-nothing.invalid 80"), 1)
        self.value(v, "%bad", "11001 inactive", 60)

        # A peer that sends and closes at once: its lines are read before the close is told.
        self.assertEqual(v.cmd("/sockopen d 127.0.0.1 %d" % listener.port), 1)
        other = listener.accept()
        self.value(v, "%opened", "c 0 h 0 d 0")
        other.sendall(b"one\r\ntwo")
        other.close()
        self.value(v, "%log", "d:one d:two close 0")
        self.value(v, "$sock(d).status", "inactive")

        self.assertEqual(v.cmd("/sockclose *"), 1)
        self.value(v, "$sock(*,0)", "0")
        self.assertEqual(v.close(), 0)

    def test_a_listener_accepts_in_its_event(self):
        v = self.start()
        self.assertEqual(v.cmd("/socklisten l"), 1)
        n, port = v.eval("$sock(l).sport")
        self.assertTrue(port.isdigit() and int(port) > 0, port)
        client = socket.create_connection(("127.0.0.1", int(port)), timeout=30 * varn_e2e.PATIENCE)
        self.addCleanup(client.close)
        self.assertEqual(read_line(client), "welcome 127.0.0.1\r\n")
        self.value(v, "$sock(a).status", "active")
        client.sendall(b"from the client\n")
        self.value(v, "%heard", "from the client")
        self.value(v, "$sock(*,0)", "2")
        self.assertEqual(v.close(), 0)

    def test_read_modes_write_limits_and_refusals(self):
        v = self.start()
        # A connection refused: SOCKOPEN tells the error, the socket stays, inactive.
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        closed_port = closed.getsockname()[1]
        closed.close()
        self.assertEqual(v.cmd("/sockopen r 127.0.0.1 %d" % closed_port), 1)
        self.value(v, "%refused", "10061 10061 inactive [10061] Connection refused", 60)

        listener = Listener()
        self.addCleanup(listener.close)
        self.assertEqual(v.cmd("/sockopen w 127.0.0.1 %d" % listener.port), 1)
        conn = listener.accept()
        self.addCleanup(conn.close)
        self.value(v, "$sock(w).status", "active")
        # Read modes: a byte count into a binary variable, a line into one (-n), a line cut to
        # what a variable holds, and the rest of the queue dropped.
        conn.sendall(b"abcdefghij" + b"line one\r\n" + b"y" * 1200 + b"\r\nrest")
        self.value(v, "$sock(w).rq", str(10 + 10 + 1202 + 4))
        self.assertEqual(v.cmd("//sockread w &b 4 | set %four $bvar(&b,0) $bvar(&b,1,4).text"), 1)
        self.value(v, "%four", "4 abcd")
        self.assertEqual(v.cmd("//sockread -n w &b | set %line $bvar(&b,0) $bvar(&b,1,5).text"), 1)
        self.value(v, "%line", "14 efghi")
        self.assertEqual(v.cmd("/sockread w %long"), 1)
        self.value(v, "$len(%long) $sock(w).rq", "949 4")
        self.assertEqual(v.cmd("/sockread w"), 1)
        self.value(v, "$sock(w).rq", "0")
        # Writes: a byte count of a binary variable (-b), "&" as text (-t), a count after it.
        for line, sent in (("//bset -t &w 1 hello world | sockwrite -b w 5 &w", b"hello"),
                           ("//bset -t &w 1 hello world | sockwrite -t w &w", b"&w"),
                           ("//bset -t &w 1 hello world | sockwrite w &w 3", b"hel")):
            self.assertEqual(v.cmd(line), 1, line)
            got = b""
            while len(got) < len(sent):
                got += conn.recv(len(sent) - len(got))
            self.assertEqual(got, sent, line)
        # The peer reads nothing: the queue fills until a write would pass 16384 bytes.
        self.assertEqual(v.cmd("/fillw"), 0)
        self.printed(v, "Status Window", "* /sockwrite: queue would exceed 16384 bytes")
        filled, queued = v.eval("%filled")[1].split()
        self.assertGreater(int(queued) + 8000, 16384)
        self.assertEqual(v.eval("%wrote"), (1, ""))
        # Once the peer has read it all, SOCKWRITE tells the queue is empty.
        want = int(v.eval("$sock(w).sent")[1]) + int(queued)
        total = 8 + 2 + 3
        while total < want:
            block = conn.recv(65536)
            self.assertTrue(block, "the connection closed")
            total += len(block)
        self.value(v, "%wrote", "w 0 0")

        # Refusals, each with its text.
        rows = [
            ("/sockopen %s 127.0.0.1 80" % ("x" * 91), "* /sockopen: '%s' name too long" % ("x" * 91)),
            ("/sockopen z 127.0.0.1 0", "* /sockopen: invalid parameters"),
            ("/sockopen z 127.0.0.1 70000", "* /sockopen: 'z' port error"),
            ("/sockaccept q", "* /sockaccept: 'q' socket unavailable"),
            ("/sockwrite r hi", "* /sockwrite: not connected"),
            ("/sockwrite nobody hi", "* /sockwrite: no such socket"),
            ("/sockwrite nob* hi", "* /sockwrite: no matching sockets"),
            ("/sockrename nope x", "* /sockrename: 'nope' doesn't exist"),
            ("/sockrename r w", "* /sockrename: 'w' socket in use"),
            ("/sockmark nope x", "* /sockmark: 'nope' no such socket"),
            ("/sockclose nomatch*", "* /sockclose: no matching sockets"),
        ]
        for line, text in rows:
            self.assertEqual(v.cmd(line), 0, line)
            self.printed(v, "Status Window", text)
        self.assertEqual(v.cmd("/socklisten l"), 1)
        port = v.eval("$sock(l).sport")[1]
        self.assertEqual(v.cmd("/socklisten l2 %s" % port), 0)
        self.printed(v, "Status Window", "* /socklisten: 'l2' port error")
        self.assertEqual(v.cmd("/sockread l %x"), 0)
        self.printed(v, "Status Window", "* /sockread: 'l' not connected")
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(peer.close)
        peer.bind(("127.0.0.1", 0))
        self.assertEqual(v.cmd("/sockudp -k u 127.0.0.1 %d one" % peer.getsockname()[1]), 1)
        local = v.eval("$sock(u).sport")[1]
        other = int(local) + 1 if int(local) < 65535 else int(local) - 1
        self.assertEqual(v.cmd("/sockudp u %d 127.0.0.1 %d two" % (other, peer.getsockname()[1])), 0)
        self.printed(v, "Status Window", "* /sockudp: 'u' exists using port %s" % local)
        self.assertEqual(v.cmd("/sockwrite u hi"), 0)
        self.printed(v, "Status Window", "* /sockwrite: must use /sockudp for UDP sockets")
        self.assertEqual(v.cmd("/sockclose *"), 1)
        self.assertEqual(v.close(), 0)

    def test_udp_both_ways(self):
        v = self.start()
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(peer.close)
        peer.bind(("127.0.0.1", 0))
        peer.settimeout(30 * varn_e2e.PATIENCE)
        port = peer.getsockname()[1]

        # Without -k the socket is gone once its datagram is out.
        self.assertEqual(v.cmd("/sockudp once 127.0.0.1 %d just once" % port), 1)
        data, _ = peer.recvfrom(4096)
        self.assertEqual(data, b"just once")
        self.value(v, "$sock(once)", "")

        # With -k it stays and hears the answer.
        self.assertEqual(v.cmd("/sockudp -k u 127.0.0.1 %d hello" % port), 1)
        data, sender = peer.recvfrom(4096)
        self.assertEqual(data, b"hello")
        self.value(v, "$sock(u).sport", str(sender[1]))
        peer.sendto(b"back again", sender)
        self.value(v, "%udp", "back again")
        self.value(v, "%from", "127.0.0.1")
        self.value(v, "$sock(u).type", "udp")
        self.assertEqual(v.close(), 0)

    def test_play_sends_a_file_to_a_channel(self):
        with irc_peers.Ngircd() as server:
            peer = irc_peers.IrcClient(server.port)
            self.addCleanup(peer.close)
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            v = self.start(["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)
            self.value(v, "$chan(1)", CHANNEL, 60)

            with open(os.path.join(v.folder, "two.txt"), "w", newline="\r\n") as f:
                f.write("first line\nsecond $me | line\n")
            mark = peer.mark()
            self.assertEqual(v.cmd("/play %s two.txt 1500" % CHANNEL), 1)
            first = peer.log.wait_record(lambda l: l.endswith("PRIVMSG %s :first line" % CHANNEL),
                                         30, since=mark)
            # The text of the file goes out as it stands: nothing in it is evaluated.
            second = peer.log.wait_record(
                lambda l: l.endswith("PRIVMSG %s :second $me | line" % CHANNEL), 30, since=mark)
            gap = second.time - first.time
            self.assertGreater(gap, 1.0)
            self.assertLess(gap, 1.5 * varn_e2e.PATIENCE + 1)
            self.value(v, "%ends", "end")
            shown = self.lines(v, CHANNEL) + self.lines(v, "Status Window")
            self.assertIn("* Playing 'two.txt' to %s with 1500ms delay" % CHANNEL, shown)
            self.assertIn("* Playback of 'two.txt' complete", shown)
            time.sleep(2)
            self.value(v, "%ends", "end")
            self.value(v, "$play(0)", "0")

            # A sound file is refused with the hint; the Status window, where these commands
            # run, is no place to play to.
            self.assertEqual(v.cmd("/play %s x.mp3" % CHANNEL), 1)
            shown = self.lines(v, CHANNEL) + self.lines(v, "Status Window")
            self.assertIn("* /play: use /splay to play a sound file", shown)
            self.assertEqual(v.cmd("/play two.txt"), 0)
            self.printed(v, "Status Window", "* /play: can't play to this window")
            self.value(v, "$play(0)", "0")

            # The connection ends: the whole queue stops, and no PLAYEND is raised for it.
            with open(os.path.join(v.folder, "long.txt"), "w", newline="\r\n") as f:
                f.write("".join("line %d\n" % i for i in range(1, 9)))
            self.assertEqual(v.cmd("/play %s long.txt 3000" % CHANNEL), 1)
            self.assertEqual(v.cmd("/play Peer long.txt 3000"), 1)
            self.value(v, "$play(0)", "2")
            peer.wait_for_line(lambda l: l.endswith("PRIVMSG %s :line 1" % CHANNEL), 30)
            self.assertEqual(v.cmd("/disconnect"), 1)
            self.value(v, "$play(0)", "0")
            # Past the next tick: still no end event.
            time.sleep(4)
            self.value(v, "%ends", "end")
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
