"""IRC peers for the end-to-end tests: a scripted server, a real local ngircd, a real local
InspIRCd and a second client. Standard library only; everything listens and connects on 127.0.0.1.

ScriptedServer -- a listening socket on a free port that accepts one client at a time (a
    further one after the first has gone, as reconnects need), records every line it
    receives and sends exactly the bytes a test gives it:

        with ScriptedServer() as server:
            varn.cmd("/server 127.0.0.1:%d" % server.port)
            server.wait_for_connection(30)
            server.register()                          # NICK/USER -> 001 ... 376
            server.wait_for_line("JOIN #test")
            server.send(b":irc.test PING\\r\\n")          # any bytes, as given
            server.close_client()

    ScriptedServer(silent=True) accepts and never sends anything (send and register
    refuse). pong=True answers the client's PINGs by itself.

Ngircd -- /usr/sbin/ngircd with a configuration of its own in a temporary folder:

        with Ngircd() as irc:
            client = IrcClient(irc.port).register("Peer")

Inspircd -- /usr/sbin/inspircd the same way, configured with an operator prefix ("!" for
    server operators), channel prefixes of its own (PREFIX=(yqaohv)!~&@%+), STATUSMSG,
    WATCH and ban and invite exceptions; a client becomes an operator with
    "OPER peer peerpass" (Inspircd.OPER_LINE):

        with Inspircd() as irc:
            client = IrcClient(irc.port).register("Peer")

IrcClient -- a minimal client: connect, register, send lines, wait for lines; it answers
    the server's PINGs by itself.

Received lines are split at LF with CR dropped and kept as ReceivedLine records (raw
bytes, text decoded as Latin-1 so every byte maps to one character, arrival time,
connection number). wait_for_line(match, timeout) takes a prefix (str or bytes) or a
predicate over the text; it searches from a cursor that moves past each line it returns,
so successive waits find successive lines; since=0 searches from the first line again.
A wait that runs out raises PeerTimeout (an AssertionError) listing the lines received.

Run as a program it writes an ngircd configuration for scripts/run:
    python3 irc_peers.py ngircd-config FOLDER PORT   -> prints the configuration path
    python3 irc_peers.py free-port [PREFERRED]       -> PREFERRED when free, else another
    python3 irc_peers.py wait-port PORT SECONDS      -> exit 0 once 127.0.0.1:PORT accepts
"""
import fcntl
import os
import random
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HOST = "127.0.0.1"
NGIRCD = "/usr/sbin/ngircd"
INSPIRCD = "/usr/sbin/inspircd"
SERVER_NAME = "irc.test"
NETWORK = "TestNet"
MOTD_LINES = ["Welcome to the Varn test server.", "Nothing here is real."]


class PeerTimeout(AssertionError):
    pass


class ReceivedLine:
    __slots__ = ("raw", "text", "time", "connection")

    def __init__(self, raw, when, connection):
        self.raw = raw
        self.text = raw.decode("latin-1")
        self.time = when
        self.connection = connection

    def __repr__(self):
        return "ReceivedLine(%r, connection=%d)" % (self.text, self.connection)


def _matcher(match):
    if callable(match):
        return match
    if isinstance(match, bytes):
        match = match.decode("latin-1")
    return lambda text: text.startswith(match)


class LineLog:
    """Lines received in order, with a condition to wait on."""

    def __init__(self):
        self.cond = threading.Condition()
        self.lines = []
        self.cursor = 0

    def add(self, raw, connection):
        with self.cond:
            self.lines.append(ReceivedLine(raw, time.monotonic(), connection))
            self.cond.notify_all()

    def texts(self):
        with self.cond:
            return [line.text for line in self.lines]

    def records(self):
        with self.cond:
            return list(self.lines)

    def mark(self):
        with self.cond:
            return len(self.lines)

    def wait_record(self, match, timeout, since=None):
        test = _matcher(match)
        deadline = time.monotonic() + timeout
        with self.cond:
            index = self.cursor if since is None else since
            while True:
                while index < len(self.lines):
                    line = self.lines[index]
                    index += 1
                    if test(line.text):
                        self.cursor = index
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    raise PeerTimeout("no line matching %r within %.1f s; received: %r"
                                      % (match, timeout, [l.text for l in self.lines]))
                self.cond.wait(left)


class _LineSplitter:
    """Bytes in, whole lines out: split at LF, CR dropped anywhere in the line."""

    def __init__(self):
        self.pending = b""

    def feed(self, data):
        self.pending += data
        out = []
        while True:
            cut = self.pending.find(b"\n")
            if cut < 0:
                return out
            out.append(self.pending[:cut].replace(b"\r", b""))
            self.pending = self.pending[cut + 1:]


# A port handed to another process (a server, the program) is taken from below the
# system's ephemeral range, where no bind to port 0 and no outgoing connection lands, and
# is claimed for this process by a lock on a file of its own, so two tests running side by
# side never get the same one between the choice and the other process's bind. The locks
# go with the process.
PORT_FIRST, PORT_LAST = 20000, 32000
_port_claims = {}
_port_random = random.Random()


def _port_claim(port):
    """Claims the port for this process; False when another process holds it, it was
    claimed here before, or something listens on it."""
    if port in _port_claims:
        return False
    folder = os.path.join(tempfile.gettempdir(), "varn-e2e-ports")
    os.makedirs(folder, exist_ok=True)
    fd = os.open(os.path.join(folder, "%d.lock" % port), os.O_CREAT | os.O_RDWR, 0o666)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        os.close(fd)
        return False
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.bind((HOST, port))
    except OSError:
        os.close(fd)
        return False
    finally:
        s.close()
    _port_claims[port] = fd
    return True


def free_ports(count):
    """`count` consecutive free ports, claimed for this process: (first, last)."""
    for _ in range(500):
        first = _port_random.randint(PORT_FIRST, PORT_LAST - count + 1)
        taken = []
        for port in range(first, first + count):
            if not _port_claim(port):
                break
            taken.append(port)
        if len(taken) == count:
            return first, first + count - 1
    raise OSError("no free port range")


def free_port(preferred=0):
    """The preferred port when nothing listens on it at 127.0.0.1, else a free one claimed
    for this process."""
    if preferred:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind((HOST, preferred))
            return preferred
        except OSError:
            pass
        finally:
            s.close()
    return free_ports(1)[0]


def wait_for_port(port, timeout, process=None):
    """Waits until 127.0.0.1:port accepts a connection. False on time-out or when the
    process ended."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            return False
        try:
            with socket.create_connection((HOST, port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def welcome_burst(nick, server=SERVER_NAME, network=NETWORK, motd=MOTD_LINES):
    """The lines of a normal registration reply, each ending in CR LF."""
    lines = [
        ":%s 001 %s :Welcome to the Test IRC Network %s!user@host" % (server, nick, nick),
        ":%s 002 %s :Your host is %s, running version test-1.0" % (server, nick, server),
        ":%s 003 %s :This server was created today" % (server, nick),
        ":%s 004 %s %s test-1.0 iow ntklmo" % (server, nick, server),
        ":%s 005 %s PREFIX=(ov)@+ CHANTYPES=# NETWORK=%s :are supported by this server"
        % (server, nick, network),
        ":%s 375 %s :- %s Message of the Day -" % (server, nick, server),
    ]
    lines += [":%s 372 %s :- %s" % (server, nick, text) for text in motd]
    lines.append(":%s 376 %s :End of MOTD command" % (server, nick))
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


class ScriptedServer:
    """A one-client-at-a-time server in a background thread whose answers the test
    scripts."""

    def __init__(self, silent=False, pong=False):
        self.silent = silent
        self.pong = pong
        self.log = LineLog()
        self.accept_count = 0
        self._client = None
        self._client_lock = threading.Lock()
        self._connected = threading.Condition()
        self._stop = False
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind((HOST, 0))
        self._listener.listen(4)
        self.port = self._listener.getsockname()[1]
        self._thread = threading.Thread(target=self._run, name="ScriptedServer", daemon=True)
        self._thread.start()

    # ---- context manager
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        self._stop = True
        self.close_client()
        try:
            self._listener.close()
        except OSError:
            pass
        self._thread.join(5)

    # ---- the thread: accept, read until the client goes, accept the next
    def _run(self):
        while not self._stop:
            try:
                ready, _, _ = select.select([self._listener], [], [], 0.2)
            except (OSError, ValueError):
                return
            if not ready:
                continue
            try:
                conn, _ = self._listener.accept()
            except OSError:
                return
            with self._connected:
                self.accept_count += 1
                number = self.accept_count
                with self._client_lock:
                    self._client = conn
                self._connected.notify_all()
            self._read(conn, number)
            with self._connected:
                with self._client_lock:
                    if self._client is conn:
                        self._client = None
                self._connected.notify_all()
            try:
                conn.close()
            except OSError:
                pass

    def _read(self, conn, number):
        splitter = _LineSplitter()
        while not self._stop:
            try:
                ready, _, _ = select.select([conn], [], [], 0.2)
                if not ready:
                    continue
                data = conn.recv(4096)
            except (OSError, ValueError):
                return
            if not data:
                return
            for raw in splitter.feed(data):
                self.log.add(raw, number)
                if self.pong and not self.silent and raw[:5].upper() == b"PING ":
                    self._send_on(conn, b"PONG " + raw[5:] + b"\r\n")

    def _send_on(self, conn, data):
        try:
            conn.sendall(data)
        except OSError:
            pass

    # ---- for the test
    @property
    def connected(self):
        with self._client_lock:
            return self._client is not None

    def wait_for_connection(self, timeout=30, number=None):
        """Waits until the number-th client (default: the next one not yet waited for, the
        first on the first call) has been accepted. Returns its number."""
        if number is None:
            number = getattr(self, "_waited", 0) + 1
        deadline = time.monotonic() + timeout
        with self._connected:
            while self.accept_count < number:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise PeerTimeout("connection %d not accepted within %.1f s (accepted %d)"
                                      % (number, timeout, self.accept_count))
                self._connected.wait(left)
        self._waited = max(getattr(self, "_waited", 0), number)
        return number

    def wait_for_disconnect(self, timeout=30):
        """Waits until no client is connected (it closed, or close_client was called)."""
        deadline = time.monotonic() + timeout
        with self._connected:
            while self.connected:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise PeerTimeout("the client stayed connected for %.1f s" % timeout)
                self._connected.wait(left)

    def wait_for_line(self, match, timeout=10, since=None):
        """The text of the next received line that matches (a prefix or a predicate)."""
        return self.log.wait_record(match, timeout, since).text

    def wait_for_record(self, match, timeout=10, since=None):
        """As wait_for_line, but the ReceivedLine (raw bytes, time, connection number)."""
        return self.log.wait_record(match, timeout, since)

    def lines(self):
        """The texts of every line received so far, of every connection, in order."""
        return self.log.texts()

    def mark(self):
        """The number of lines received so far (a `since` for wait_for_line)."""
        return self.log.mark()

    def send(self, data):
        """Sends the bytes exactly as given (a str is encoded as Latin-1, nothing added)."""
        if self.silent:
            raise RuntimeError("a silent server sends nothing")
        if isinstance(data, str):
            data = data.encode("latin-1")
        with self._client_lock:
            conn = self._client
        if conn is None:
            raise RuntimeError("no client is connected")
        conn.sendall(data)

    def send_line(self, text):
        """Sends one line with CR LF after it."""
        self.send((text if isinstance(text, bytes) else text.encode("latin-1")) + b"\r\n")

    def close_client(self):
        """Closes the connection to the current client (the server goes on listening)."""
        with self._client_lock:
            conn = self._client
        if conn is None:
            return
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def register(self, nick=None, timeout=30):
        """Waits for the client's NICK and USER and answers with the welcome burst (001 to
        005, the MOTD 375/372/376). nick: the nick to welcome, else the one the client
        asked for. Returns that nick."""
        record = self.log.wait_record(lambda t: t.upper().startswith("NICK "), timeout)
        self.log.wait_record(lambda t: t.upper().startswith("USER "), timeout)
        if nick is None:
            nick = record.text.split(" ", 1)[1].strip().lstrip(":").split(" ")[0]
        self.send(welcome_burst(nick))
        return nick


# ---------------------------------------------------------------- ngircd

def ngircd_config(folder, port, name=SERVER_NAME, network=NETWORK, motd=MOTD_LINES,
                  penalties=False, extra=""):
    """Writes ngircd.conf, its MOTD and help files into folder; returns the configuration
    path. Listens on 127.0.0.1:port only; no PAM, ident or DNS look-ups. penalties False
    turns off the server's flood penalties, so tests may send bursts."""
    folder = os.path.abspath(folder)
    os.makedirs(folder, exist_ok=True)
    os.makedirs(os.path.join(folder, "conf.d"), exist_ok=True)
    motd_file = os.path.join(folder, "ngircd.motd")
    with open(motd_file, "w") as f:
        f.write("\n".join(motd) + "\n")
    help_file = os.path.join(folder, "help.txt")
    with open(help_file, "w") as f:
        f.write("No help here.\n")
    conf = os.path.join(folder, "ngircd.conf")
    text = """[Global]
	Name = {name}
	AdminInfo1 = Varn test server
	AdminInfo2 = Local machine
	AdminEMail = nobody@example.invalid
	Info = Varn test server
	Network = {network}
	Listen = 127.0.0.1
	Ports = {port}
	MotdFile = {motd}
	HelpFile = {help}
	PidFile = {pid}

[Limits]
	MaxConnectionsIP = 0
	ConnectRetry = 60
	PingTimeout = 120
	PongTimeout = 20
	MaxNickLength = 30
{penalty}
[Options]
	PAM = no
	Ident = no
	DNS = no
	IncludeDir = {includes}
{extra}""".format(name=name, network=network, port=int(port), motd=motd_file, help=help_file,
                  pid=os.path.join(folder, "ngircd.pid"),
                  penalty="" if penalties else "\tMaxPenaltyTime = 0\n",
                  includes=os.path.join(folder, "conf.d"), extra=extra)
    with open(conf, "w") as f:
        f.write(text)
    return conf


class Ngircd:
    """A local ngircd on 127.0.0.1 with its own configuration in a temporary folder,
    running in the foreground until stop() (or the end of a with block)."""

    def __init__(self, port=None, name=SERVER_NAME, network=NETWORK, penalties=False,
                 extra=""):
        self.port = port or free_port()
        self.name = name
        self.network = network
        self.folder = tempfile.mkdtemp(prefix="varn-ngircd-")
        self.conf = ngircd_config(self.folder, self.port, name, network, MOTD_LINES, penalties,
                                  extra)
        self.log_path = os.path.join(self.folder, "ngircd.log")
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self, timeout=15):
        self._log = open(self.log_path, "w")
        self.process = subprocess.Popen([NGIRCD, "-n", "-f", self.conf], stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT)
        if not wait_for_port(self.port, timeout, self.process):
            self.stop()
            with open(self.log_path) as f:
                raise RuntimeError("ngircd did not start on port %d:\n%s" % (self.port, f.read()))
        return self

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        if getattr(self, "_log", None):
            self._log.close()
            self._log = None
        shutil.rmtree(self.folder, ignore_errors=True)


# ---------------------------------------------------------------- InspIRCd

def inspircd_config(folder, port, name=SERVER_NAME, network=NETWORK, motd=MOTD_LINES):
    """Writes inspircd.conf and its MOTD into folder; returns the configuration path. Listens
    on 127.0.0.1:port only; no DNS or ident look-ups, no flood or clone limits that tests
    would meet. Server operators carry the prefix "!" in every channel; "~" (q) and "&" (a)
    rank above "@", "%" (h) between "@" and "+". WATCH lists hold up to 128 nicks."""
    folder = os.path.abspath(folder)
    os.makedirs(folder, exist_ok=True)
    motd_file = os.path.join(folder, "inspircd.motd")
    with open(motd_file, "w") as f:
        f.write("\n".join(motd) + "\n")
    conf = os.path.join(folder, "inspircd.conf")
    text = """<config format="xml">
<define name="folder" value="{folder}">
<path configdir="&folder;" datadir="&folder;" logdir="&folder;" runtimedir="&folder;"
      moduledir="/usr/lib/inspircd/modules">
<pid file="&folder;/inspircd.pid">
<server name="{name}" description="Varn test server" network="{network}">
<admin name="Varn test server" nick="Admin" email="nobody@example.invalid">
<bind address="127.0.0.1" port="{port}" type="clients">
<dns server="127.0.0.1" timeout="1">
<connect name="main" allow="*" timeout="60" pingfreq="120" hardsendq="1M" softsendq="1M"
         recvq="64K" threshold="100000" commandrate="1000000" fakelag="no" localmax="1000"
         globalmax="1000" resolvehostnames="no" useident="no" limit="5000" maxchans="100"
         uniqueusername="no">
<files motd="{motd}">
<channels users="100" opers="100">
<options prefixquit="" syntaxhints="no" announcets="yes" hostintopic="yes" pingwarning="15"
         splitwhois="no" exemptchanops="">
<security hideserver="" userstats="Pu" customversion="" flatlinks="no" hidesplits="no"
          hideulines="no" hidebans="no" maxtargets="20">
<performance quietbursts="yes" softlimit="1024" somaxconn="128" netbuffersize="10240"
             clonesonconnect="no">
<limits maxnick="30" maxchan="64" maxmodes="20" maxident="11" maxhost="64" maxquit="255"
        maxtopic="307" maxkick="255" maxreal="128" maxaway="200">
<class name="Everything" commands="*" privs="*" usermodes="*" chanmodes="*" snomasks="*">
<type name="Admin" classes="Everything">
<oper name="peer" password="peerpass" host="*@*" type="Admin">
<log method="file" type="* -USERINPUT -USEROUTPUT" level="default" target="&folder;/ircd.log">

<module name="operprefix">
<operprefix prefix="!">
<module name="customprefix">
<customprefix name="founder" letter="q" prefix="~" rank="50000" ranktoset="50000">
<customprefix name="admin" letter="a" prefix="&amp;" rank="40000" ranktoset="50000">
<customprefix name="halfop" letter="h" prefix="%" rank="20000" ranktoset="30000">
<module name="watch">
<watch maxwatch="128">
<module name="banexception">
<module name="inviteexception">
""".format(folder=folder, name=name, network=network, port=int(port), motd=motd_file)
    with open(conf, "w") as f:
        f.write(text)
    return conf


class Inspircd(Ngircd):
    """A local InspIRCd on 127.0.0.1 with its own configuration in a temporary folder,
    running in the foreground until stop() (or the end of a with block)."""

    # What a client sends to become a server operator ("!" in every channel it is in).
    OPER_LINE = "OPER peer peerpass"

    def __init__(self, port=None, name=SERVER_NAME, network=NETWORK):
        self.port = port or free_port()
        self.name = name
        self.network = network
        self.folder = tempfile.mkdtemp(prefix="varn-inspircd-")
        self.conf = inspircd_config(self.folder, self.port, name, network, MOTD_LINES)
        self.log_path = os.path.join(self.folder, "inspircd.out")
        self.process = None

    def start(self, timeout=30):
        self._log = open(self.log_path, "w")
        command = [INSPIRCD, "--nofork", "--nopid", "--config=" + self.conf]
        # The server refuses to run as root unless told that it is meant.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            command.append("--runasroot")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT, cwd=self.folder)
        if not wait_for_port(self.port, timeout, self.process):
            with open(self.log_path, errors="replace") as f:
                output = f.read()
            self.stop()
            raise RuntimeError("inspircd did not start on port %d:\n%s" % (self.port, output))
        return self


# ---------------------------------------------------------------- a second client

class IrcClient:
    """A minimal IRC client: lines out with CR LF, lines in recorded; PINGs answered."""

    def __init__(self, port, host=HOST, timeout=10):
        self.log = LineLog()
        self.nick = None
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.settimeout(None)
        self._lock = threading.Lock()
        self._closed = False
        self._thread = threading.Thread(target=self._run, name="IrcClient", daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _run(self):
        splitter = _LineSplitter()
        while not self._closed:
            try:
                ready, _, _ = select.select([self.sock], [], [], 0.2)
                if not ready:
                    continue
                data = self.sock.recv(4096)
            except (OSError, ValueError):
                break
            if not data:
                break
            for raw in splitter.feed(data):
                if raw[:5].upper() == b"PING ":
                    self.send_raw(b"PONG " + raw[5:] + b"\r\n")
                self.log.add(raw, 1)
        self._closed = True
        with self.log.cond:
            self.log.cond.notify_all()

    @property
    def closed(self):
        return self._closed

    def send_raw(self, data):
        with self._lock:
            try:
                self.sock.sendall(data)
            except OSError:
                pass

    def send(self, line):
        """Sends one line; CR LF is added."""
        data = line.encode("latin-1") if isinstance(line, str) else line
        self.send_raw(data + b"\r\n")

    def register(self, nick, user="peer", realname="Peer Client", timeout=15):
        """NICK and USER, then waits for the end of the MOTD (376, or 422 when there is
        none). Returns self."""
        self.nick = nick
        self.send("NICK " + nick)
        self.send("USER %s 0 * :%s" % (user, realname))
        self.wait_for_line(lambda t: " 001 " in t, timeout)
        self.wait_for_line(lambda t: " 376 " in t or " 422 " in t, timeout)
        return self

    def wait_for_line(self, match, timeout=10, since=None):
        return self.log.wait_record(match, timeout, since).text

    def lines(self):
        return self.log.texts()

    def mark(self):
        return self.log.mark()

    def close(self, quit_message=None):
        if quit_message is not None and not self._closed:
            self.send("QUIT :" + quit_message)
        self._closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self._thread.join(5)


def main(argv):
    if len(argv) == 4 and argv[1] == "ngircd-config":
        print(ngircd_config(argv[2], int(argv[3])))
        return 0
    if len(argv) in (2, 3) and argv[1] == "free-port":
        print(free_port(int(argv[2]) if len(argv) == 3 else 0))
        return 0
    if len(argv) == 4 and argv[1] == "wait-port":
        return 0 if wait_for_port(int(argv[2]), float(argv[3])) else 1
    sys.stderr.write("usage: irc_peers.py ngircd-config FOLDER PORT | free-port [PREFERRED]"
                     " | wait-port PORT SECONDS\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
