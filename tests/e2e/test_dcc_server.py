"""The program's DCC Server end to end: scripted clients on 127.0.0.1 connect to the port it
listens on, send one numbered request line (whole or in pieces) and then a file, chat lines
or file-server commands; every reply line is compared byte for byte. The refusals give their
exact codes; a client that stalls is dropped and the listener takes the next one. A second
program sends a file to this one's DCC Server with /dcc send."""
import os
import shutil
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

HOST = dcc_peers.HOST
STATUS = dcc_peers.STATUS
wine_path = dcc_peers.wine_path
data_of = dcc_peers.data_of

# A socket wait long enough for a loaded machine; each ends as soon as its bytes come.
WAIT = 60 * varn_e2e.PATIENCE


def free_port():
    return irc_peers.free_port()


class Client:
    """One connection to the program's DCC Server."""

    def __init__(self, port):
        self.sock = socket.create_connection((HOST, port), timeout=WAIT)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""

    def send(self, data):
        self.sock.sendall(data.encode("latin-1") if isinstance(data, str) else data)

    def line(self):
        """The next line the program sends, with its line feed; b"" when it closed first."""
        while b"\n" not in self.buffer:
            got = self.sock.recv(4096)
            if not got:
                rest, self.buffer = self.buffer, b""
                return rest
            self.buffer += got
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line + b"\n"

    def lines_until(self, last):
        """The lines (without line ends) up to and including the one equal to `last`."""
        out = []
        while not out or out[-1] != last:
            line = self.line()
            if not line:
                raise AssertionError("closed after %r" % out)
            out.append(line.rstrip(b"\n").decode("latin-1"))
        return out

    def closed(self):
        """True once the program closed (or reset) the connection without sending more."""
        try:
            got = self.buffer or self.sock.recv(4096)
        except ConnectionResetError:
            return True
        return got == b""

    def send_file(self, data, chunk=3000):
        """Writes the data and reads the 4-byte acknowledgements up to the size; the
        acknowledged totals."""
        acks = []
        for i in range(0, len(data), chunk):
            self.sock.sendall(data[i:i + chunk])
        buffer = self.buffer
        while not acks or acks[-1] < len(data):
            got = self.sock.recv(4096)
            if not got:
                break
            buffer += got
            while len(buffer) >= 4:
                acks.append(struct.unpack(">I", buffer[:4])[0])
                buffer = buffer[4:]
        return acks

    def take_file(self, size, start=0):
        """Reads a file of `size` bytes from position `start`, acknowledging every block with
        the total."""
        data = self.buffer
        self.buffer = b""
        while start + len(data) < size:
            if data:
                self.sock.sendall(struct.pack(">I", start + len(data)))
            got = self.sock.recv(65536)
            if not got:
                break
            data += got
        self.sock.sendall(struct.pack(">I", start + len(data)))
        return data

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class OtherVarn(varn_e2e.Varn):
    """A second program in a Wine prefix of its own (a fresh copy of the project's), so that
    its frame is the only one varnctl finds there."""

    def __init__(self, name, ini, prefix):
        super().__init__(name, ini)
        self.prefix = prefix
        self.env = varn_e2e.wine_env()
        self.env["WINEPREFIX"] = prefix

    def start(self, args=(), timeout=60):
        varn_e2e.ensure_display()
        self.env["DISPLAY"] = os.environ["DISPLAY"]
        varn_e2e.desktop_start(self.env)
        return self.launch_and_wait(args, timeout, what="the second Varn32 frame")

    def stop_prefix(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.prefix, ignore_errors=True)


class DccServerTest(dcc_peers.ScriptedDccTest):

    def other_program(self, nick):
        """A second program named nick, with the events of dcc_peers.SCRIPT, not connected to
        any server; stopped (and its prefix removed) at the end."""
        name = self.id().split(".")[-1] + "-" + nick
        prefix = os.path.join(varn_e2e.OUT, "wine-" + name)
        shutil.rmtree(prefix, ignore_errors=True)
        template = os.path.join(varn_e2e.ROOT, ".wine")
        subprocess.run(["cp", "-a", template, prefix], check=True)
        try:
            os.remove(os.path.join(prefix, "wineserver"))
        except OSError:
            pass
        ini = dcc_peers.dcc_ini(extra={"varn": {"nick": nick, "anick": nick + "_"}})
        other = OtherVarn(name, ini, prefix)
        with open(os.path.join(other.folder, "dcc.vrn"), "w", newline="\r\n") as f:
            f.write("\n".join(dcc_peers.SCRIPT) + "\n")
        self.addCleanup(other.stop_prefix)
        self.addCleanup(other.kill)
        return other.start()

    def serve(self, server, switches, **kwargs):
        """The program on the scripted server with its DCC Server on a free port."""
        v = self.start(server, **kwargs)
        self.port = free_port()
        self.shows_last(v, "/dccserver on %d %s" % (self.port, switches),
                        "*** DCC Server is ON (%d" % self.port)
        return v

    def client(self):
        c = Client(self.port)
        self.addCleanup(c.close)
        return c

    def ask(self, request):
        """A new connection that sends one request line; the reply line."""
        c = self.client()
        c.send(request)
        return c, c.line()

    # ---- a file sent to the program

    def test_files_sent_to_the_server(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            byname = wine_path(os.path.join(varn_e2e.OUT, self.id().split(".")[-1], "bynick"))
            v = self.serve(server, "+s", extensions={
                "n0": "*.nick" + "EXTDIR:" + byname + "\\EXTOPT:1",
                "n1": "defaultEXTDIR:download\\"})
            rows = [
                # the request line in the pieces it is written in, the file's bytes, where
                # it lands
                (["120 bob 25000 whole.bin\n"], data_of(25000), "download/whole.bin"),
                (["1", "20 bo", "b 7000 pie", "ces.bin\r", "\n"], data_of(7000, 3),
                 "download/pieces.bin"),
                (["120 bob 3000 \"with blank.txt\"\n"], data_of(3000, 5),
                 "download/with blank.txt"),
                (["120 bob 2000 ..\\..\\up.txt\n"], data_of(2000, 9), "download/up.txt"),
                (["120 bob 0 empty.txt\n"], b"", "download/empty.txt"),
                # The nick the peer gives itself names its folder as a clean name.
                (["120 CON 1500 x.nick\n"], data_of(1500, 11), "bynick/CON_/x.nick"),
                (["120 [a]\\b|c 1600 y.nick\n"], data_of(1600, 13), "bynick/[a]bc/y.nick"),
            ]
            for pieces, data, where in rows:
                c = self.client()
                for piece in pieces:
                    c.send(piece)
                    if len(pieces) > 1:
                        time.sleep(0.3)   # each piece arrives on its own
                self.assertEqual(b"121 VarnTest 0\n", c.line(), where)
                if data:
                    acks = c.send_file(data)
                    self.assertEqual(len(data), acks[-1], where)
                    self.assertEqual(sorted(set(acks)), acks, "acks only grow")
                c.close()
                path = os.path.join(v.folder, where)
                self.assertTrue(varn_e2e.wait_until(
                    lambda: os.path.exists(path) and os.path.getsize(path) == len(data), 30), where)
                self.assertEqual(data, self.file_bytes(path), where)
                nick = pieces[0].split(" ")[1] if len(pieces) == 1 else "bob"
                self.var(v, "%rcvd", "%s %s 127.0.0.1" % (nick, os.path.basename(where)))
            # Every request shows the nick the peer gave itself with its address.
            self.wait_shown(v, STATUS, "*** DCC Server: Send request from [a]\\b|c (127.0.0.1)")
            # Refused by the request policy: rejected with the own nick, nothing written.
            self.cmd(v, "/sreq ignore")
            c, reply = self.ask("120 bob 5 refused.txt\n")
            self.assertEqual(b"151 VarnTest\n", reply)
            self.assertTrue(c.closed())
            self.assertFalse(os.path.exists(os.path.join(self.download, "refused.txt")))
            self.assertEqual(0, v.close())

    def test_second_program_sends_to_the_server(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            # Switched on in the settings: the listener starts with the program.
            self.port = free_port()
            v = self.start(server, extra={"dccserver": {"n0": "1,%d,1,0,0,0" % self.port}})
            self.shows_last(v, "/dccserver", "*** DCC Server is ON (%d,Send)" % self.port)
            sender = self.other_program("Sender")
            data = data_of(150000, 21)
            path = os.path.join(sender.folder, "sent.bin")
            with open(path, "wb") as f:
                f.write(data)
            self.assertEqual(1, sender.cmd("/dcc send 127.0.0.1:%d %s" % (self.port, wine_path(path))))
            target = os.path.join(v.folder, "download", "sent.bin")
            self.assertEqual(data, self.file_bytes(target, 60, len(data)))
            self.var(v, "%rcvd", "Sender sent.bin 127.0.0.1")
            # The sender knows the receiver by the nick of its "121" reply.
            self.var(sender, "%sent", "VarnTest sent.bin 127.0.0.1")
            self.assertEqual(0, sender.close())
            self.assertEqual(0, v.close())

    def test_reply_of_a_peer_server_in_pieces(self):
        # The program sends to a scripted DCC Server whose "121" reply comes in pieces.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            listener = socket.socket()
            self.addCleanup(listener.close)
            listener.bind((HOST, 0))
            listener.listen(1)
            listener.settimeout(WAIT)
            data = data_of(9000, 17)
            path = os.path.join(v.folder, "pieces out.bin")
            with open(path, "wb") as f:
                f.write(data)
            self.cmd(v, '/dcc send 127.0.0.1:%d "%s"' % (listener.getsockname()[1],
                                                        wine_path(path)))
            conn, _ = listener.accept()
            conn.settimeout(WAIT)
            peer = Client.__new__(Client)
            peer.sock, peer.buffer = conn, b""
            self.addCleanup(peer.close)
            self.assertEqual(b"120 VarnTest 9000 pieces out.bin\n", peer.line())
            for piece in ("12", "1 Pe", "er 0", "\r", "\n"):
                peer.send(piece)
                time.sleep(0.3)   # each piece arrives on its own
            self.assertEqual(data, peer.take_file(len(data)))
            # The sender knows the receiver by the nick of its reply.
            self.var(v, "%sent", "Peer pieces out.bin 127.0.0.1")
            self.assertEqual(0, v.close())

    def test_an_address_without_a_port_calls_the_port_of_the_option(self):
        # /dcc send and /dcc chat to a dotted address without ":port" call the port of the
        # DCC Server option, as /dcc get does; the listener itself is off.
        port = free_port()
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra={"dccserver": {"n0": "0,%d,0,0,0,0" % port}})
            data = data_of(6000, 5)
            path = os.path.join(v.folder, "optport.bin")
            with open(path, "wb") as f:
                f.write(data)
            rows = [
                # the command, the peer's answer, the request line it reads
                ("/dcc send 127.0.0.1 %s" % wine_path(path), b"121 Peer 0\n",
                 "120 VarnTest 6000 optport.bin"),
                ("/dcc chat 127.0.0.1", b"101 Peer\n", "100 VarnTest"),
            ]
            for command, reply, request in rows:
                if request.startswith("120"):
                    peer = dcc_peers.DccServerPeer(reply, size=len(data), port=port)
                else:
                    peer = dcc_peers.DccServerPeer(reply, until=b"over\n", port=port)
                self.cmd(v, command)
                if request.startswith("100"):
                    self.var(v, "%chatopen", "Peer 127.0.0.1")
                    self.cmd(v, "/msg =Peer over")
                self.peer_done(v, peer, command)
                self.assertEqual(request, peer.request, command)
                if request.startswith("120"):
                    self.assertEqual(data, bytes(peer.received))
            self.assertEqual(0, v.close())

    def test_a_peer_server_is_known_by_the_nick_of_its_answer(self):
        # The nick in a peer's "101" or "121" answer names the chat or the receiver; an
        # answer without a nick, or with one that is no nick, is refused: the connection
        # closes, nothing is sent, and the Status window says why.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            data = data_of(5000, 3)
            path = os.path.join(v.folder, "named.bin")
            with open(path, "wb") as f:
                f.write(data)
            rows = [
                # the peer's answer, the nick it is then known by (None: refused)
                (b"101  Peer\n", "Peer"),
                (b"101 Pe-er[1]\n", "Pe-er[1]"),
                (b"101\n", None),
                (b"101 \r\n", None),
                (b"101 9lives\n", None),
                (b"101 a.b\n", None),
                (b"101 " + b"n" * 33 + b"\n", None),
                (b"121  Peer 0\n", "Peer"),
                (b"121 9lives 0\n", None),
                (b"121  0\n", None),
                (b"121\n", None),
            ]
            for reply, nick in rows:
                chat = reply.startswith(b"101")
                since = self.status_count(v)
                if chat:
                    peer = dcc_peers.DccServerPeer(reply, until=b"over\n" if nick else b"")
                    self.cmd(v, "/dcc chat 127.0.0.1:%d" % peer.port)
                else:
                    peer = dcc_peers.DccServerPeer(reply, size=len(data))
                    self.cmd(v, "/dcc send -c 127.0.0.1:%d %s" % (peer.port, wine_path(path)))
                if chat and nick:
                    self.var(v, "%chatopen", "%s 127.0.0.1" % nick)
                    self.assertEqual((1, nick), v.eval("$chat(%s)" % nick))
                    self.cmd(v, "/msg =%s over" % nick)
                elif chat:
                    self.wait_printed(v, since, "DCC Chat with 127.0.0.1: closed (invalid nick)")
                elif nick:
                    self.var(v, "%sent", "%s named.bin 127.0.0.1" % nick)
                else:
                    self.wait_printed(v, since, "DCC Send to 127.0.0.1:%d incomplete (invalid nick)"
                                      % peer.port)
                    self.var(v, "%sendfail", "127.0.0.1:%d named.bin" % peer.port)
                self.peer_done(v, peer, reply)
                taken = (b"over\n" if chat else data) if nick else b""
                self.assertEqual(taken, bytes(peer.received), reply)
                v.cmd("/unset %chatopen %sent %sendfail")
            self.assertTrue(self.shown(v, "=127.0.0.1", "Invalid nick in reply!"))
            self.assertEqual(0, v.close())

    def test_a_session_window_takes_the_nick_of_the_peer_servers_answer(self):
        # A chat or file-server session asked of a peer's DCC Server opens its window under
        # the address; once the peer answers, scripts find the window by the peer's nick.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            home = os.path.join(v.folder, "served")
            os.makedirs(home)
            rows = [
                # the command, the peer's answer and first line, the window as scripts name it
                ("/dcc chat 127.0.0.1:%d", b"101 remote\nhello there\n", "=remote",
                 "<remote> hello there"),
                ("/fserve 127.0.0.1:%d 1 " + wine_path(home), b"111 server\n[\\]\n",
                 "Serve server", "<server> [\\]"),
            ]
            for command, reply, name, shown in rows:
                peer = dcc_peers.DccServerPeer(reply, until=b"over\n")
                self.cmd(v, command % peer.port)
                self.wait_shown(v, name, shown)
                self.assertEqual((1, name), v.eval("$window(%s)" % name))
                nick = name.split()[-1].lstrip("=")
                self.cmd(v, "/msg =%s over" % nick)
                self.peer_done(v, peer, name)
                self.assertEqual(b"over\n", bytes(peer.received))
            self.assertEqual(0, v.close())

    def test_a_chat_request_whose_peer_went_is_withdrawn(self):
        # The question about a chat that reached the DCC Server closes when the peer closes
        # the connection before it is answered, and the Status window says why.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.serve(server, "+c")
            self.cmd(v, "/creq ask")
            c = self.client()
            c.send("100 bob\n")
            self.assertEqual(0, v.ctl("dialog", "Varn DCC Chat", "wait").returncode)
            self.assertEqual("bob", v.ctl("dialog", "Varn DCC Chat", "gettext", 101).stdout.strip())
            c.close()
            r = v.ctl("dialog", "Varn DCC Chat", "gone")
            self.assertEqual(0, r.returncode, r.stderr)
            self.wait_shown(v, STATUS, "DCC Chat with bob: the peer has gone")
            self.assertFalse(any(child["title"].startswith("Chat bob") for child in v.info()[1]))
            # The next request is asked about as before.
            c = self.client()
            c.send("100 carol\n")
            self.assertEqual(0, v.ctl("dialog", "Varn DCC Chat", "wait").returncode)
            self.assertEqual(0, v.ctl("dialog", "Varn DCC Chat", "click", 1).returncode)
            self.assertEqual(b"101 VarnTest\n", c.line())
            self.wait_shown(v, "=carol", "DCC Chat connection established")
            self.assertEqual(0, v.close())

    # ---- a chat and a file-server session

    def test_chat_and_file_server(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            name = self.id().split(".")[-1]
            # The file-server folder is named at start and made later.
            home = os.path.join(varn_e2e.OUT, name + "-home")
            shutil.rmtree(home, ignore_errors=True)
            self.addCleanup(shutil.rmtree, home, True)
            v = self.serve(server, "+cf", extra={"fileserver": {"homedir": wine_path(home)}})
            # The chat: both ways.
            chat, reply = self.ask("100 bob\n")
            self.assertEqual(b"101 VarnTest\n", reply)
            self.var(v, "%chatopen", "bob 127.0.0.1")
            chat.send("hello varn\r\n")
            self.var(v, "%chat", "bob =bob hello varn")
            self.wait_shown(v, "=bob", "<bob> hello varn")
            self.cmd(v, "/msg =bob hi there")
            self.assertEqual(b"hi there\n", chat.line())

            # Without the file-server folder a session is unavailable.
            c, reply = self.ask("110 bob\n")
            self.assertEqual(b"150 unavailable\n", reply)
            self.assertTrue(c.closed())
            self.wait_shown(v, STATUS, "Fserve request from bob (127.0.0.1) refused "
                                       "(no file-server folder)")
            os.makedirs(home)
            data = data_of(4900)
            with open(os.path.join(home, "a.txt"), "wb") as f:
                f.write(data)
            session, reply = self.ask("110 bob\n")
            self.assertEqual(b"111 VarnTest\n", reply)
            self.assertEqual(["Use: cd dir ls get read help exit", "[\\]"],
                             session.lines_until("[\\]"))
            session.send("dir\n")
            listing = session.lines_until("End of list.")
            self.assertEqual(3, len(listing), listing)
            self.assertEqual("[\\]", listing[0])
            self.assertRegex(listing[1], r"^a\.txt {18}\S")
            # One session per address.
            c, reply = self.ask("110 bob\n")
            self.assertEqual(b"150 unavailable\n", reply)
            # A file of the session's folder, on a connection of its own: from the start,
            # then from a position; only the name of what the peer asks for counts.
            # The "132" line may come in pieces.
            rows = [
                ("130 bob a.txt\n", 0, ["132 bob 0\n"]),
                ("130 bob ..\\..\\a.txt\n", 4000, ["132 bob 4000\n"]),
                ("130 bob a.txt\n", 2500, ["13", "2 bob 2", "500\r", "\n"]),
            ]
            for request, position, pieces in rows:
                c, reply = self.ask(request)
                self.assertEqual(b"131 VarnTest 4900\n", reply, request)
                for piece in pieces:
                    c.send(piece)
                    if len(pieces) > 1:
                        time.sleep(0.3)   # each piece arrives on its own
                self.assertEqual(data[position:], c.take_file(4900, position), request)
                self.wait_shown(v, STATUS, "DCC Send of a.txt to bob complete")
                c.close()
            c, reply = self.ask("130 bob missing.txt\n")
            self.assertEqual(b"150 unavailable\n", reply)
            session.send("exit\n")
            self.assertTrue(varn_e2e.wait_until(session.closed, 30))
            # Without a session no file is given.
            c, reply = self.ask("130 bob a.txt\n")
            self.assertEqual(b"150 unavailable\n", reply)
            self.assertEqual(0, v.close())

    def test_a_file_asked_for_and_never_taken_leaves_no_send_behind(self):
        # A "130" request is answered "131"; a peer that hangs up, or goes quiet until the
        # transfer time-out, before its "132" ends the send that never had a window, and no
        # record of it stays behind.
        with irc_peers.ScriptedServer(pong=True) as server:
            name = self.id().split(".")[-1]
            home = os.path.join(varn_e2e.OUT, name + "-home")
            shutil.rmtree(home, ignore_errors=True)
            os.makedirs(home)
            self.addCleanup(shutil.rmtree, home, True)
            with open(os.path.join(home, "a.txt"), "wb") as f:
                f.write(data_of(4900))
            v = self.serve(server, "+cf", extra={"fileserver": {"homedir": wine_path(home)}},
                           dcc_fields={6: 10})   # the transfer time-out, in seconds
            session, reply = self.ask("110 bob\n")
            self.assertEqual(b"111 VarnTest\n", reply)
            session.lines_until("[\\]")
            for how in ("hangs up", "goes quiet", "hangs up"):
                since = self.status_count(v)
                c, reply = self.ask("130 bob a.txt\n")
                self.assertEqual(b"131 VarnTest 4900\n", reply, how)
                self.assertEqual("1", v.eval("$send(0)")[1], how)
                if how == "hangs up":
                    c.close()
                    self.wait_printed(v, since, "DCC Send to bob incomplete (connection failed)")
                self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$send(0)")[1] == "0", WAIT),
                                "%s: %s sends" % (how, v.eval("$send(0)")[1]))
                c.close()
            self.assertFalse(any(child["title"].startswith("Send bob") for child in v.info()[1]))
            self.assertEqual(0, v.close())

    # ---- refusals and dropped clients

    def test_refusals(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.serve(server, "-scf")
            self.shows_last(v, "/dccserver", "*** DCC Server is ON (%d)" % self.port)
            # Every kind switched off.
            for request in ("100 bob\n", "110 bob\n", "120 bob 5 a.txt\n", "130 bob a.txt\n"):
                c, reply = self.ask(request)
                self.assertEqual(b"150 unavailable\n", reply, request)
                self.assertTrue(c.closed(), request)
            self.wait_shown(v, STATUS, "Send request from bob (127.0.0.1) refused (service off)")
            self.shows_last(v, "/dccserver +c", "*** DCC Server is ON (%d,Chat)" % self.port)
            self.assertEqual(b"150 unavailable\n", self.ask("120 bob 5 a.txt\n")[1])
            # A nick that is no IRC nick.
            for request in ("100 9bob\n", "100 b.o.b\n", "100 bob!x@y\n", "100 ..\\x\n"):
                self.assertEqual(b"150 unavailable\n", self.ask(request)[1], request)
            self.wait_shown(v, STATUS, "Chat request from ? (127.0.0.1) refused (invalid nick)")
            # A script that halts the request's event refuses it.
            self.assertEqual(b"150 unavailable\n", self.ask("100 halter\n")[1])
            self.wait_shown(v, STATUS,
                            "Chat request from halter (127.0.0.1) refused (halted by script)")
            # Ignored for CTCP or for DCC: rejected; ignored for other kinds only: taken.
            chats = []
            for switch, expected in (("-n", b"101 VarnTest\n"), ("-t", b"151 rejected\n"),
                                     ("-d", b"151 rejected\n")):
                self.cmd(v, "/ignore %s bob!*@*" % switch)
                c, reply = self.ask("100 bob\n")
                self.assertEqual(expected, reply, switch)
                if expected.startswith(b"101"):
                    chats.append(c)
                else:
                    self.assertTrue(c.closed(), switch)
                self.cmd(v, "/ignore -r bob!*@*")
            # Lines that are no request: closed without an answer.
            for request in ("GET / HTTP/1.0\n", "101 bob\n", "100\n"):
                c, reply = self.ask(request)
                self.assertEqual(b"", reply, request)
            # Four chats from one address are taken, a fifth is not.
            for nick in ("carol", "dave", "erin"):
                c, reply = self.ask("100 %s\n" % nick)
                self.assertEqual(b"101 VarnTest\n", reply, nick)
                chats.append(c)
            self.wait_shown(v, "=erin", "DCC Chat connection established")
            self.assertEqual(b"150 unavailable\n", self.ask("100 fay\n")[1])
            self.wait_shown(v, STATUS, "Chat request from fay (127.0.0.1) refused (too many chats)")
            for c in chats:
                c.close()
            self.wait_shown(v, "=erin", "DCC Chat with erin closed")

            # A client that sends part of a line and stalls is dropped after the time-out;
            # the listener then takes the next one.
            stalled = self.client()
            stalled.send("100 gu")
            stalled.sock.settimeout(WAIT)
            self.assertTrue(stalled.closed())
            self.wait_shown(v, STATUS, "request from 127.0.0.1 dropped (timed out)")
            self.assertEqual(b"101 VarnTest\n", self.ask("100 gus\n")[1])
            # A second connection while one is served drops both.
            first = self.client()
            second = self.client()
            self.assertTrue(first.closed())
            self.assertTrue(second.closed())
            self.wait_shown(v, STATUS, "request from 127.0.0.1 dropped (second connection)")
            self.assertEqual(b"101 VarnTest\n", self.ask("100 hal\n")[1])

            # Refused by the chat request policy: rejected with the own nick.
            self.cmd(v, "/creq ignore")
            c, reply = self.ask("100 ivy\n")
            self.assertEqual(b"151 VarnTest\n", reply)
            self.assertTrue(c.closed())

            # Off: nothing listens.
            self.shows_last(v, "/dccserver off", "*** DCC Server is OFF")
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection((HOST, self.port), timeout=WAIT).close()
            ini = varn_e2e.read_ini(v.ini)
            self.assertEqual("0,%d,0,1,0,0" % self.port, ini.get("dccserver", "n0"))
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
