"""Scripted DCC peers for the end-to-end tests: the other side of a send, a get or a chat,
on 127.0.0.1, each doing exactly what a test asks (acknowledgements in pieces, an early
close, data beyond the offered size, lines without a line end).

SenderPeer -- offers data the way a sending client does: it listens (or, for a passive
    offer, connects to the port the program answered with), writes the data and reads the
    4-byte acknowledgements.
ReceiverPeer -- takes a file the program sends: connects to the offered port, reads,
    acknowledges every block with its 4-byte total (optionally in pieces of 1 to 3 bytes)
    and can close early.
WindowPeer -- takes a file the program sends but holds its acknowledgements back, so that
    what the program writes between two acknowledgements shows (its packets, its window).
ChatPeer -- one chat connection: connects or listens, sends raw bytes, collects lines.
DccServerPeer -- a peer's DCC Server (on a port of its own, or the one given): reads the
    request line, answers it, then takes a file or collects a chat.
DantedForDcc -- danted with SOCKS 5 CONNECT and BIND for DCC through the proxy, logging the
    connections it passes.
"""
import os
import re
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

HOST = "127.0.0.1"
LOOPBACK = 2130706433   # 127.0.0.1 as the offers write it
STATUS = "Status Window"

# Events that leave what they saw in variables the tests read back.
SCRIPT = [
    "on *:FILERCVD:*:set %rcvd $nick $nopath($filename) $address",
    "on *:FILESENT:*:set %sent $nick $nopath($filename) $address",
    "on *:SENDFAIL:*:set %sendfail $nick $nopath($filename)",
    "on *:GETFAIL:*:set %getfail $nick $nopath($filename)",
    "on *:CHAT:*:set %chat $nick $target $1-",
    "on *:OPEN:=:set %chatopen $nick $address",
    "on *:DCCSERVER:chat:if ($nick == halter) halt",
    "on *:DCCSERVER:s*:if ($nick == halter) halt",
]


# What makes a running program ready for the tests' offers.
READY = ["/localinfo localhost 127.0.0.1", "/sreq auto", "/creq auto"]


def plain(text):
    return re.sub(r"\x03(\d{1,2}(,\d{1,2})?)?|[\x02\x0f\x16\x1f]", "", text)


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def data_of(size, seed=7):
    return bytes((i * 31 + seed + (i >> 8)) & 255 for i in range(size))


def free_ports(count):
    """`count` consecutive free TCP ports (first, last), claimed for this process."""
    return irc_peers.free_ports(count)


def dcc_ini(dcc_fields=None, extensions=None, extra=None):
    """Settings for DCC on 127.0.0.1: its own address, a free port range, no questions; the
    sections of `extra` are added over them."""
    first, last = free_ports(40)
    fields = ["4096", "0", "0", "8192", "0", "20", "120", "60", "120", "0", "0", "0", "0",
              "0", "0", "0", "0", "2", "5", "2", str(first), str(last)]
    for index, value in (dcc_fields or {}).items():
        fields[index] = str(value)
    # No question at exit, whatever is still open.
    ini = {"options": {"n0": "0", "n2": "0,0", "n7": ",".join(["0"] * 12)},
           "local": {"localip": "127.0.0.1", "longip": str(LOOPBACK)},
           "ports": {"bind": "on", "address": "127.0.0.1"},
           "dcc": {"n0": ",".join(fields)},
           "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "dcc.vrn"},
           "warn": {"script": "off", "dcc": "off", "fserve": "off"}}
    if extensions:
        ini["extensions"] = extensions
    for section, values in (extra or {}).items():
        ini.setdefault(section, {}).update(values)
    return ini


def window_lines(v, window):
    """The lines of one of the program's windows, without colour codes."""
    n, text = v.eval("$line(%s,0)" % window)
    count = int(text) if n == 1 and text.isdigit() else 0
    return [plain(v.eval("$line(%s,%d)" % (window, i))[1]) for i in range(1, count + 1)]


def launch_dcc(name, port, dcc_fields=None, extensions=None, extra=None):
    """The program in a folder of its own with dcc_ini and the events of SCRIPT, started on
    the server at port."""
    v = varn_e2e.Varn(name, dcc_ini(dcc_fields, extensions, extra))
    with open(os.path.join(v.folder, "dcc.vrn"), "w", newline="\r\n") as f:
        f.write("\n".join(SCRIPT) + "\n")
    v.start(["-s", "127.0.0.1:%d" % port])
    return v


class DccTest(varn_e2e.VarnTest):
    """The program set up for DCC on 127.0.0.1 (its own address, a free port range, the
    events of SCRIPT), with the helpers that read its windows and variables."""

    def launch_dcc(self, port, dcc_fields=None, extensions=None, extra=None):
        v = launch_dcc(self.id().split(".")[-1], port, dcc_fields, extensions, extra)
        self.addCleanup(v.kill)
        self.download = os.path.join(v.folder, "download")
        return v

    def ready(self, v):
        """Waits for the welcome, sets the own address to 127.0.0.1 (the connection looks it
        up from the host name) and lets offers and chats in without asking."""
        self.wait_shown(v, STATUS, "End of MOTD")
        for command in READY:
            self.cmd(v, command)

    def lines(self, v, window):
        return window_lines(v, window)

    def shown(self, v, window, text):
        return any(text in line for line in self.lines(v, window))

    def wait_shown(self, v, window, text, timeout=20):
        if not varn_e2e.wait_until(lambda: self.shown(v, window, text), timeout, interval=0.5):
            self.fail("no line with %r in %s; it holds:\n%s"
                      % (text, window, "\n".join(self.lines(v, window)[-25:])))

    def cmd(self, v, command):
        self.assertEqual(1, v.cmd(command), command)

    def var(self, v, name, expected, timeout=30):
        varn_e2e.wait_until(lambda: v.eval(name)[1] == expected, timeout)
        self.assertEqual(expected, v.eval(name)[1], "%s; status:\n%s"
                         % (name, "\n".join(self.lines(v, STATUS)[-15:])))

    def peer_done(self, v, peer, what, timeout=60):
        """Waits for a scripted peer; a failure shows the end of the Status window."""
        try:
            peer.wait(timeout)
        except AssertionError as e:
            self.fail("%s: %s; status:\n%s" % (what, e, "\n".join(self.lines(v, STATUS)[-15:])))

    def file_bytes(self, path, timeout=30, size=None):
        """The file's bytes once it exists (and, given a size, has reached it)."""
        varn_e2e.wait_until(lambda: os.path.exists(path) and
                            (size is None or os.path.getsize(path) >= size), timeout)
        with open(path, "rb") as f:
            return f.read()


def ctcp(text):
    return "\x01" + text + "\x01"


class ScriptedDccTest(DccTest):
    """DccTest on a scripted server: offers are written as the server's lines and the CTCP
    lines the program sends are read back from it."""

    def start(self, server, dcc_fields=None, extensions=None, extra=None):
        v = self.launch_dcc(server.port, dcc_fields, extensions, extra)
        server.wait_for_connection(30)
        server.register("VarnTest")
        self.ready(v)
        return v

    def offer(self, server, nick, text):
        server.send_line(":%s!user@127.0.0.1 PRIVMSG VarnTest :%s" % (nick, ctcp(text)))

    def sent_ctcp(self, server, start, timeout=30):
        """The next CTCP line the program sends that begins with `start`."""
        line = server.wait_for_line(lambda l: "\x01" + start in l, timeout)
        return line.text if hasattr(line, "text") else line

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

    def status_count(self, v):
        """The number of lines in the Status window."""
        n, text = v.eval("$line(%s,0)" % STATUS)
        return int(text) if n == 1 and text.isdigit() else 0

    def status_since(self, v, count):
        """The Status window's lines after the first `count`, reading only those."""
        return [plain(v.eval("$line(%s,%d)" % (STATUS, i))[1])
                for i in range(count + 1, self.status_count(v) + 1)]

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


class _Peer:
    def __init__(self):
        self.error = None
        self.done = threading.Event()
        self._thread = None

    def _start(self, target):
        def run():
            try:
                target()
            except Exception as e:  # reported to the test through `error`
                self.error = e
            finally:
                self.done.set()
        self._thread = threading.Thread(target=run, daemon=True)
        self._thread.start()

    def wait(self, timeout):
        if not self.done.wait(timeout):
            raise AssertionError("the DCC peer did not finish within %d s" % timeout)
        if self.error:
            raise AssertionError("the DCC peer failed: %r" % (self.error,))


class SenderPeer(_Peer):
    """Sends `data` to a get. listen=True listens on a port of its own (self.port) for an
    active offer; otherwise connect(port) is called once the program answered a passive
    offer. `extra` is written after the data, beyond the offered size."""

    def __init__(self, data, chunk=4096, extra=b"", start=0, listen=True, timeout=60,
                 half_close=False):
        super().__init__()
        self.half_close = half_close   # shut the sending side once everything is written
        self.data = data
        self.chunk = chunk
        self.extra = extra
        self.start = start
        self.timeout = timeout
        self.acks = []
        self.listener = None
        self.port = 0
        if listen:
            self.listener = socket.socket()
            self.listener.bind((HOST, 0))
            self.listener.listen(1)
            self.port = self.listener.getsockname()[1]
            self._start(self._serve)

    def connect(self, port):
        self._port_to = port
        self._start(self._connect)

    def _connect(self):
        conn = socket.create_connection((HOST, self._port_to), timeout=self.timeout)
        self._talk(conn)

    def _serve(self):
        self.listener.settimeout(self.timeout)
        conn, _ = self.listener.accept()
        self.listener.close()
        self._talk(conn)

    def _talk(self, conn):
        conn.settimeout(self.timeout)
        payload = self.data[self.start:] + self.extra
        for i in range(0, len(payload), self.chunk):
            conn.sendall(payload[i:i + self.chunk])
        if self.half_close:
            conn.shutdown(socket.SHUT_WR)
        # Read acknowledgements until the total reaches the size or the program closes.
        buffer = b""
        end = time.time() + self.timeout
        while time.time() < end:
            try:
                got = conn.recv(4096)
            except socket.timeout:
                break
            if not got:
                break
            buffer += got
            while len(buffer) >= 4:
                self.acks.append(struct.unpack(">I", buffer[:4])[0])
                buffer = buffer[4:]
            if self.acks and self.acks[-1] >= len(self.data):
                break
        conn.close()


class ReceiverPeer(_Peer):
    """Connects to the program's offered port and takes the file. `pieces` splits every
    acknowledgement into pieces of those sizes (summing to 4), each written on its own;
    `close_at` closes the connection once that many bytes arrived."""

    def __init__(self, port, size, start=0, pieces=(4,), close_at=None, timeout=60):
        super().__init__()
        self.port = port
        self.size = size
        self.start = start
        self.pieces = pieces
        self.close_at = close_at
        self.timeout = timeout
        self.received = bytearray()
        self.closed_by_program = False
        self.first_at = self.last_at = None   # when the first and the last bytes came
        self._start(self._run)

    def _run(self):
        conn = socket.create_connection((HOST, self.port), timeout=self.timeout)
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn.settimeout(self.timeout)
        while self.start + len(self.received) < self.size:
            got = conn.recv(65536)
            if not got:
                self.closed_by_program = True
                break
            self.last_at = time.time()
            if self.first_at is None:
                self.first_at = self.last_at
            self.received += got
            if self.close_at is not None and len(self.received) >= self.close_at:
                conn.close()
                return
            ack = struct.pack(">I", (self.start + len(self.received)) & 0xFFFFFFFF)
            at = 0
            for piece in self.pieces:
                conn.sendall(ack[at:at + piece])
                at += piece
                if len(self.pieces) > 1:
                    time.sleep(0.01)
        # Wait for the program to close its side.
        try:
            while conn.recv(4096):
                pass
            self.closed_by_program = True
        except OSError:
            pass
        conn.close()


class WindowPeer(_Peer):
    """Connects to the program's offered port and takes the file in rounds: it reads until
    no byte came for `quiet` seconds, notes the bytes of the round in `rounds` and only then
    acknowledges, with the total received or, for round i, the total `acks[i]` when that is
    given (and not None). It ends once the whole file arrived and was acknowledged."""

    def __init__(self, port, size, acks=(), quiet=0.6, timeout=60):
        super().__init__()
        self.port = port
        self.size = size
        self.acks = list(acks)
        self.quiet = quiet
        self.timeout = timeout
        self.received = bytearray()
        self.rounds = []
        self._start(self._run)

    def _run(self):
        conn = socket.create_connection((HOST, self.port), timeout=self.timeout)
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        while len(self.received) < self.size:
            conn.settimeout(self.timeout)
            got = conn.recv(65536)   # the first bytes of a round
            count = 0
            conn.settimeout(self.quiet)
            while got:
                self.received += got
                count += len(got)
                try:
                    got = conn.recv(65536)
                except socket.timeout:
                    break
            if not count:
                raise AssertionError("closed by the program after %d bytes, rounds %r"
                                     % (len(self.received), self.rounds))
            self.rounds.append(count)
            index = len(self.rounds) - 1
            total = len(self.received)
            if index < len(self.acks) and self.acks[index] is not None:
                total = self.acks[index]
            conn.sendall(struct.pack(">I", total))
        conn.settimeout(self.timeout)
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass
        conn.close()


class ChatPeer(_Peer):
    """One chat connection: listen=True listens on self.port; otherwise connect(port)."""

    def __init__(self, listen=False, timeout=60):
        super().__init__()
        self.timeout = timeout
        self.lines = []
        self.cond = threading.Condition()
        self.conn = None
        self.closed = False
        self.port = 0
        self.listener = None
        if listen:
            self.listener = socket.socket()
            self.listener.bind((HOST, 0))
            self.listener.listen(1)
            self.port = self.listener.getsockname()[1]
            self._start(self._serve)

    def connect(self, port):
        self.conn = socket.create_connection((HOST, port), timeout=self.timeout)
        self._start(self._read)

    def _serve(self):
        self.listener.settimeout(self.timeout)
        self.conn, _ = self.listener.accept()
        self.listener.close()
        self._read()

    def _read(self):
        buffer = b""
        self.conn.settimeout(None)
        while True:
            try:
                got = self.conn.recv(4096)
            except OSError:
                got = b""
            if not got:
                break
            buffer += got
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                with self.cond:
                    self.lines.append(line.rstrip(b"\r").decode("latin-1"))
                    self.cond.notify_all()
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def connected(self, timeout):
        end = time.time() + timeout
        while self.conn is None and time.time() < end:
            time.sleep(0.1)
        return self.conn is not None

    def send(self, data):
        self.conn.sendall(data.encode("latin-1") if isinstance(data, str) else data)

    def mark(self):
        with self.cond:
            return len(self.lines)

    def wait_lines(self, since, until, timeout):
        """The lines after `since` up to and including the first for which until(line) holds."""
        end = time.time() + timeout
        with self.cond:
            while True:
                for i in range(since, len(self.lines)):
                    if until(self.lines[i]):
                        return self.lines[since:i + 1]
                left = end - time.time()
                if left <= 0 or self.closed:
                    raise AssertionError("no such line; received: %r" % self.lines[since:])
                self.cond.wait(left)

    def close(self):
        if self.conn:
            try:
                self.conn.close()
            except OSError:
                pass


class IrssiPeer:
    """irssi in a tmux session of its own (a private tmux server), connected to a local IRC
    server, with DCC set up for the tests: automatic gets into `download`, automatic resume,
    automatic chats, its own address 127.0.0.1 and a port range of its own. Commands are
    typed into it; what it shows is read from the pane."""

    def __init__(self, port, nick, folder, dcc_ports, chat_masks="*"):
        import shutil
        import subprocess
        self._subprocess = subprocess
        self.nick = nick
        self.home = os.path.join(folder, "irssi")
        self.download = os.path.join(folder, "irssi-download")
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.download, ignore_errors=True)
        os.makedirs(self.home)
        os.makedirs(self.download, exist_ok=True)
        self.socket_name = "varn-dcc-%d-%d-%s" % (os.getpid(), port, nick)
        settings = {
            "dcc_autoget": "yes", "dcc_autoget_masks": '""', "dcc_autoresume": "yes",
            "dcc_autorename": "no", "dcc_autochat_masks": '"%s"' % chat_masks,
            "dcc_download_path": '"%s"' % self.download, "dcc_own_ip": '"127.0.0.1"',
            "dcc_port": '"%d %d"' % dcc_ports, "dcc_autoaccept_lowports": "no",
            "dcc_send_replace_space_with_underscore": "no", "dcc_timeout": '"5min"',
            "dcc_file_create_mode": '"644"',
        }
        with open(os.path.join(self.home, "config"), "w") as f:
            f.write("settings = {\n  core = { real_name = \"Peer\"; user_name = \"peer\"; "
                    "nick = \"%s\"; };\n" % nick)
            f.write("  \"fe-common/core\" = { autocreate_windows = \"no\"; "
                    "beep_msg_level = \"\"; };\n")
            f.write("  \"irc/dcc\" = {\n")
            for key, value in settings.items():
                f.write("    %s = %s;\n" % (key, value))
            f.write("  };\n};\n")
        command = "irssi --home=%s -c 127.0.0.1 -p %d -n %s" % (self.home, port, nick)
        self._tmux("new-session", "-d", "-s", "peer", "-x", "220", "-y", "60",
                   "env TERM=screen " + command)

    def _tmux(self, *args):
        return self._subprocess.run(["tmux", "-L", self.socket_name] + list(args),
                                    capture_output=True, text=True, timeout=20)

    def type(self, text):
        """Types a line into irssi (literally) and presses Enter."""
        self._tmux("send-keys", "-t", "peer", "-l", text)
        self._tmux("send-keys", "-t", "peer", "Enter")

    def screen(self):
        """The pane with its scroll-back, as text."""
        return self._tmux("capture-pane", "-p", "-J", "-t", "peer", "-S", "-2000").stdout

    def wait_screen(self, text, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if text in self.screen():
                return True
            time.sleep(0.3)
        raise AssertionError("irssi never showed %r; it shows:\n%s" % (text, self.screen()[-3000:]))

    def close(self):
        self._tmux("kill-server")



class DccServerPeer(_Peer):
    """A peer's DCC Server on self.port: takes one connection, reads the request line into
    self.request ("120 nick size file" for a send, "100 nick" for a chat) and answers
    `reply`. Given a size it then takes the file as ReceiverPeer does; otherwise it collects
    what comes into self.received until `until` arrived or the program closes."""

    def __init__(self, reply, size=0, until=b"", timeout=60, port=0):
        super().__init__()
        self.reply = reply
        self.size = size
        self.until = until
        self.timeout = timeout
        self.request = None
        self.received = bytearray()
        self.listener = socket.socket()
        if port:   # a port given is taken again by the next peer of the same test
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((HOST, port))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self._start(self._serve)

    def _serve(self):
        self.listener.settimeout(self.timeout)
        conn, _ = self.listener.accept()
        self.listener.close()
        conn.settimeout(self.timeout)
        buffer = b""
        while b"\n" not in buffer:
            got = conn.recv(4096)
            if not got:
                raise AssertionError("closed before a request: %r" % buffer)
            buffer += got
        line, rest = buffer.split(b"\n", 1)
        self.request = line.decode("latin-1")
        self.received += rest
        conn.sendall(self.reply)
        while True:
            if self.size and len(self.received) >= self.size:
                break
            if self.until and self.until in self.received:
                break
            got = conn.recv(65536)
            if not got:
                break
            self.received += got
            if self.size:
                conn.sendall(struct.pack(">I", min(len(self.received), self.size)))
        conn.close()


import contextlib  # noqa: E402

import irc_peers  # noqa: E402
import service_peers  # noqa: E402  (the proxies of the side services)


class DantedForDcc(service_peers.Danted):
    """danted for DCC through the proxy, loopback only: SOCKS 5 CONNECT and BIND (it listens
    for a DCC peer on 127.0.0.1 and hands the connection over), logging every connection it
    passes so that a test can tell that a link went through it."""

    def command(self):
        arguments = super().command()
        conf = arguments[arguments.index("-f") + 1]
        with open(conf) as f:
            text = f.read()
        rules = "    command: connect bind\n    log: connect\n"
        text = text.replace("    command: connect\n", rules) + DANTED_BINDREPLY
        with open(conf, "w") as f:
            f.write(text)
        return arguments

    # danted writes a pass to its log after it has answered the client, so a test that
    # has seen the answer's effect waits for the line a while.
    def connected_to(self, port, timeout=20):
        """True when the log shows a CONNECT that reached 127.0.0.1 at port
        ("tcp/connect [: CLIENT PROXY -> PROXY TARGET")."""
        return bool(varn_e2e.wait_until(lambda: any(
            "tcp/connect " in line and line.rstrip().endswith(" 127.0.0.1.%d" % port)
            for line in self.output().splitlines()), timeout, 0.05))

    def bound(self, port, timeout=20):
        """True when the log shows a BIND that listened on 127.0.0.1 at port
        ("tcp/bind [: CLIENT PROXY -> BOUND 0.0.0.0.0")."""
        return bool(varn_e2e.wait_until(lambda: any(
            "tcp/bind " in line and " -> 127.0.0.1.%d " % port in line
            for line in self.output().splitlines()), timeout, 0.05))


class ProxyDccTest(ScriptedDccTest):
    """ScriptedDccTest with the firewall turned on for DCC once the program is connected."""

    @contextlib.contextmanager
    def through_danted(self):
        """A scripted server, danted for DCC, and the program on that server with the
        firewall on for DCC through danted (SOCKS 5): yields (server, danted, program)."""
        with irc_peers.ScriptedServer(pong=True) as server, DantedForDcc() as socks:
            v = self.start(server)
            self.firewall_for_dcc(v, "5 127.0.0.1 %d" % socks.port)
            yield server, socks, v

    def var(self, v, name, expected, timeout=30):
        """As DccTest.var, reading the Status window only to explain a failure."""
        if not varn_e2e.wait_until(lambda: v.eval(name)[1] == expected, timeout):
            DccTest.var(self, v, name, expected, 0)

    def status_mark(self, v):
        """The number of lines in the Status window (a `since` for wait_status)."""
        n, text = v.eval("$line(%s,0)" % STATUS)
        return int(text) if n == 1 and text.isdigit() else 0

    def wait_status(self, v, since, *texts, timeout=30):
        """Waits until the Status window has, after its first `since` lines, a line holding
        each text; only the new lines are read."""
        def new_lines():
            count = self.status_mark(v)
            return [plain(v.eval("$line(%s,%d)" % (STATUS, i))[1])
                    for i in range(since + 1, count + 1)]

        def missing():
            lines = new_lines()
            return [t for t in texts if not any(t in line for line in lines)]
        if not varn_e2e.wait_until(lambda: not missing(), timeout, interval=0.5):
            self.fail("not in the Status window: %r; its new lines:\n%s"
                      % (missing(), "\n".join(new_lines())))

    def firewall_for_dcc(self, v, arguments):
        """The firewall on for DCC only: the server connection stands already."""
        self.cmd(v, "/firewall on " + arguments)
        self.cmd(v, "/firewall -d on")

    def write_file(self, v, name, data):
        path = os.path.join(v.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


# The peer's connection to a BIND's port is let through and logged.
DANTED_BINDREPLY = """socks pass {
    from: 127.0.0.0/8 to: 127.0.0.0/8
    command: bindreply
    log: connect
}
"""
