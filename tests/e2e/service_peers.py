"""Peers of the side services for the end-to-end tests: SOCKS and HTTP proxies (danted,
microsocks, tinyproxy), a finger server (in.fingerd under socat), a scripted proxy whose
replies a test writes byte by byte, and small clients for the program's finger and ident
servers. Everything listens and connects on 127.0.0.1 on ports above 1024.

    with Danted() as socks:                      # SOCKS 4 and 5, no authentication
        ... /firewall on 5 127.0.0.1 socks.port
    with Microsocks("user", "secret") as socks:  # SOCKS 5 with user name and password
    with Tinyproxy(auth=("user", "secret")) as proxy:   # HTTP CONNECT, Basic authentication
    with Fingerd() as finger:                    # finger answers on finger.port
    with ScriptedProxy() as proxy:               # proxy.expect(n) -> bytes; proxy.send(b"...")

Each process runs with a configuration of its own in a temporary folder and is stopped at
the end of its with block.

Run as a program it starts one proxy in the foreground until Ctrl-C, for trying the program
by hand next to scripts/run (whose ngircd listens on 127.0.0.1:6667):
    python3 service_peers.py danted                      -> SOCKS 4 and 5
    python3 service_peers.py microsocks USER PASSWORD    -> SOCKS 5 with a password
    python3 service_peers.py tinyproxy [USER PASSWORD]   -> HTTP CONNECT
In the program: "/firewall on 5 127.0.0.1 PORT" (4 for SOCKS 4, p for HTTP), then
"/server 127.0.0.1:6667"; a user name and password go into [socks] "userid" and "password"
of ~/.varn/varn.ini before the start (the password is stored scrambled from then on).
"""
import sys
import os
import signal
import socket
import subprocess
import tempfile
import time

from irc_peers import HOST, Ngircd, free_port, wait_for_port


class _Process(Ngircd):
    """A peer program in the foreground with its output in a log of its folder; it stops as
    ngircd does (terminate, then kill; the folder goes)."""

    name = "peer"

    def __init__(self):  # noqa: the ngircd configuration is not wanted here
        self.port = free_port()
        self.folder = tempfile.mkdtemp(prefix="varn-%s-" % self.name)
        self.log_path = os.path.join(self.folder, "output.log")
        self.process = None

    def command(self):
        raise NotImplementedError

    def start(self, timeout=15):
        self._log = open(self.log_path, "w")
        self.process = subprocess.Popen(self.command(), stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT,
                                        cwd=self.folder)
        if not wait_for_port(self.port, timeout, self.process):
            output = self.output()
            self.stop()
            raise RuntimeError("%s did not start on port %d:\n%s" % (self.name, self.port, output))
        return self

    def output(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""


class Danted(_Process):
    """dante's SOCKS server: SOCKS 4 and SOCKS 5 without authentication, loopback only."""

    name = "danted"

    def command(self):
        conf = os.path.join(self.folder, "danted.conf")
        with open(conf, "w") as f:
            f.write("""logoutput: stderr
internal: 127.0.0.1 port = {port}
external: 127.0.0.1
clientmethod: none
socksmethod: none
user.privileged: root
user.unprivileged: root
client pass {{
    from: 127.0.0.0/8 to: 127.0.0.0/8
}}
socks pass {{
    from: 127.0.0.0/8 to: 127.0.0.0/8
    protocol: tcp
    command: connect
}}
""".format(port=self.port))
        return ["/usr/sbin/danted", "-f", conf, "-p", os.path.join(self.folder, "danted.pid")]


class Microsocks(_Process):
    """microsocks: SOCKS 5 that asks for a user name and password."""

    name = "microsocks"

    def __init__(self, user, password):
        super().__init__()
        self.user = user
        self.password = password

    def command(self):
        return ["/usr/bin/microsocks", "-i", HOST, "-p", str(self.port), "-u", self.user,
                "-P", self.password]


class Tinyproxy(_Process):
    """tinyproxy: HTTP CONNECT to loopback ports, with Basic authentication when asked."""

    name = "tinyproxy"

    def __init__(self, auth=None):
        super().__init__()
        self.auth = auth

    def command(self):
        conf = os.path.join(self.folder, "tinyproxy.conf")
        lines = [
            "Port %d" % self.port,
            "Listen %s" % HOST,
            "Timeout 120",
            "MaxClients 20",
            "Allow 127.0.0.1",
            "LogLevel Info",
            "ConnectPort 0",
        ]
        # ConnectPort 0 is not a port: the CONNECT method may reach any port.
        lines = [l for l in lines if l != "ConnectPort 0"]
        if self.auth:
            lines.append("BasicAuth %s %s" % self.auth)
        with open(conf, "w") as f:
            f.write("\n".join(lines) + "\n")
        return ["/usr/bin/tinyproxy", "-d", "-c", conf]


class Fingerd(_Process):
    """The system's finger server under socat, one in.fingerd per connection."""

    name = "fingerd"

    def command(self):
        return ["/usr/bin/socat", "TCP-LISTEN:%d,bind=%s,reuseaddr,fork" % (self.port, HOST),
                "EXEC:/usr/sbin/in.fingerd,nofork"]


class ScriptedProxy:
    """A listening socket that accepts one client at a time; the test reads the client's
    bytes exactly and sends the bytes it chooses."""

    def __init__(self):
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind((HOST, 0))
        self._listener.listen(4)
        self.port = self._listener.getsockname()[1]
        self.client = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def accept(self, timeout=30):
        self._listener.settimeout(timeout)
        self.client, _ = self._listener.accept()
        self.client.settimeout(timeout)
        return self.client

    def expect(self, count, timeout=30):
        """Exactly count bytes from the client."""
        data = b""
        self.client.settimeout(timeout)
        while len(data) < count:
            chunk = self.client.recv(count - len(data))
            if not chunk:
                raise AssertionError("the client closed after %r" % data)
            data += chunk
        return data

    def expect_until(self, end, timeout=30):
        """The client's bytes up to and including `end`."""
        data = b""
        self.client.settimeout(timeout)
        while not data.endswith(end):
            chunk = self.client.recv(1)
            if not chunk:
                raise AssertionError("the client closed after %r" % data)
            data += chunk
        return data

    def send(self, data, pause=0.0):
        """Sends the bytes; with a pause, one byte at a time."""
        if pause:
            for i in range(len(data)):
                self.client.sendall(data[i:i + 1])
                time.sleep(pause)
        else:
            self.client.sendall(data)

    def close_client(self):
        if self.client is not None:
            try:
                self.client.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.client.close()
            self.client = None

    def close(self):
        self.close_client()
        self._listener.close()


def ask(port, text, timeout=10):
    """Connects to 127.0.0.1:port, sends the text and returns everything the other side
    sent until it closed."""
    with socket.create_connection((HOST, port), timeout=timeout) as s:
        s.sendall(text if isinstance(text, bytes) else text.encode("latin-1"))
        data = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                chunk = s.recv(4096)
            except socket.timeout:
                break
            if not chunk:
                break
            data += chunk
        return data


# ---------------------------------------------------------------- reading the program

def window_lines(v, window="Status Window"):
    """Every line of a window of the running program."""
    n, text = v.eval("$line(%s,0)" % window)
    count = int(text) if n == 1 and text.isdigit() else 0
    return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]


def window_count(v, mask, window="Status Window"):
    n, text = v.eval("$fline(%s,%s,0)" % (window, mask))
    return int(text) if n == 1 and text.isdigit() else 0


def wait_window(test, v, mask, timeout=20, window="Status Window", count=1):
    """Waits for `count` lines matching the wildcard mask in the window; fails the test
    with the window's lines when they do not come."""
    from varn_e2e import wait_until
    if not wait_until(lambda: window_count(v, mask, window) >= count, timeout):
        test.fail("no line like %r in %s; it holds:\n%s"
                  % (mask, window, "\n".join(window_lines(v, window))))


def options_line(values, count):
    """An [options] line of `count` fields: the given {position: value}, 0 elsewhere (the
    defaults of the fields a test does not care about are not needed)."""
    return ",".join(str(values.get(i, 0)) for i in range(count))


def main(argv):
    kinds = {"danted": (Danted, 0), "microsocks": (Microsocks, 2), "tinyproxy": (Tinyproxy, -1)}
    if len(argv) < 2 or argv[1] not in kinds:
        sys.stderr.write(__doc__)
        return 2
    cls, count = kinds[argv[1]]
    words = argv[2:]
    if cls is Microsocks:
        if len(words) != 2:
            sys.stderr.write("usage: service_peers.py microsocks USER PASSWORD\n")
            return 2
        peer = cls(*words)
    elif cls is Tinyproxy:
        peer = cls(auth=tuple(words) if len(words) == 2 else None)
    else:
        peer = cls()
    def stop(*_):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop)
    with peer:
        print("%s listening on %s:%d (Ctrl-C stops it)" % (argv[1], HOST, peer.port), flush=True)
        try:
            while peer.process.poll() is None:
                time.sleep(0.5)
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
