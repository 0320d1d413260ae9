"""Flood benchmark: a local server floods a joined channel and fills a channel of 10,000 nicks,
first against Varn (under Wine), then against irssi (in a pseudo-terminal), on 127.0.0.1.

For each client it reports:
  - the time to take the JOIN of a channel (the client makes its window for it),
  - the time to fill that channel's list with 10,000 nicks (NAMES replies and their end),
  - lines per second for 200,000 PRIVMSG lines to the joined channel, through read, parse
    and display,
  - the peak memory of the client's process,
  - for Varn, the longest round trip of WM_NULL sent to its frame every 10 ms through the JOIN,
    the fill and the flood (how long the program leaves other programs waiting),
and at the end the ratios of the two. Each measurement ends when the client answers a PING
sent after the last line: it has then handled every line before it.

Usage: python3 bench/flood.py [--lines N] [--nicks N] [--only varn|irssi] [--runs N]
With --runs N each client runs N times (taking turns) and every figure is the median.
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE).
"""
import argparse
import os
import pty
import queue
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import irc_peers  # noqa: E402

CHANNEL = "#flood"


class FloodServer:
    """Serves one client: registration, a forced JOIN with a big NAMES list, then the flood."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.lines = queue.Queue()
        self.conn = None

    def _reader(self):
        buffer = b""
        while True:
            try:
                data = self.conn.recv(65536)
            except OSError:
                break
            if not data:
                break
            buffer += data
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                self.lines.put(line.rstrip(b"\r").decode("latin-1"))
        self.lines.put(None)

    def wait_for(self, test, timeout):
        deadline = time.time() + timeout
        while True:
            left = deadline - time.time()
            if left <= 0:
                raise TimeoutError("the client did not answer in %d s" % timeout)
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise ConnectionError("the client closed the connection")
            if test(line):
                return line

    def accept(self, timeout=120):
        self.listener.settimeout(timeout)
        self.conn, _ = self.listener.accept()
        self.conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=self._reader, daemon=True).start()
        nick = None
        user = False
        while nick is None or not user:
            line = self.wait_for(lambda l: l.split(" ")[0].upper() in ("NICK", "USER", "CAP"),
                                 60)
            if line.upper().startswith("CAP LS"):
                # A client that negotiates capabilities is told there are none.
                self.conn.sendall(b":irc.test CAP * LS :\r\n")
            elif line.upper().startswith("NICK "):
                nick = line.split(" ", 1)[1].lstrip(":").split(" ")[0]
            elif line.upper().startswith("USER "):
                user = True
        self.nick = nick
        self.conn.sendall(irc_peers.welcome_burst(nick))
        self.ping_pong("registered", 60)

    def ping_pong(self, token, timeout):
        self.conn.sendall(("PING :%s\r\n" % token).encode())
        self.wait_for(lambda l: l.upper().startswith("PONG") and token in l, timeout)

    def names(self, count):
        nicks = []
        for i in range(count):
            prefix = "@" if i % 50 == 0 else ("+" if i % 20 == 0 else "")
            nicks.append("%sn%05d" % (prefix, i))
        # The JOIN first (the client makes its channel window), then the list is filled.
        start = time.time()
        self.conn.sendall((":%s!bench@127.0.0.1 JOIN :%s\r\n" % (self.nick, CHANNEL)).encode())
        self.ping_pong("joined", 120)
        join_time = time.time() - start
        lines = []
        chunk = []
        for n in nicks + [self.nick]:
            chunk.append(n)
            if len(" ".join(chunk)) > 400:
                lines.append(":irc.test 353 %s = %s :%s" % (self.nick, CHANNEL, " ".join(chunk)))
                chunk = []
        if chunk:
            lines.append(":irc.test 353 %s = %s :%s" % (self.nick, CHANNEL, " ".join(chunk)))
        lines.append(":irc.test 366 %s %s :End of /NAMES list." % (self.nick, CHANNEL))
        blob = ("\r\n".join(lines) + "\r\n").encode()
        start = time.time()
        self.conn.sendall(blob)
        self.ping_pong("names-done", 600)
        return join_time, time.time() - start

    def flood(self, count):
        lines = [":n%05d!user@10.0.%d.%d PRIVMSG %s :flood line %d with some ordinary chat text"
                 % (i % 10000, (i // 250) % 250, i % 250, CHANNEL, i) for i in range(count)]
        blob = ("\r\n".join(lines) + "\r\n").encode()
        start = time.time()
        self.conn.sendall(blob)
        self.ping_pong("flood-done", 1800)
        return count / (time.time() - start)

    def close(self):
        for s in (self.conn, self.listener):
            try:
                if s:
                    s.close()
            except OSError:
                pass


def peak_memory_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def find_pid(fragment):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode("latin-1")
        except OSError:
            continue
        if fragment in cmdline and "varnctl" not in cmdline and "python" not in cmdline:
            return int(entry)
    return 0


def run_varn(nicks, lines):
    import varn_e2e
    server = FloodServer()
    v = varn_e2e.Varn("bench_flood")
    stop = os.path.join(tempfile.mkdtemp(prefix="varn_bench_ping_"), "stop")
    pinger = None
    try:
        v.start(["-s", "127.0.0.1:%d" % server.port])
        server.accept()
        pinger = subprocess.Popen(["wine", varn_e2e.VARNCTL_EXE, "ping", "Z:" + stop.replace("/", "\\")],
                                  env=varn_e2e.wine_env(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(2)   # the pinger's first round trips are made before the JOIN
        join_time, fill_time = server.names(nicks)
        rate = server.flood(lines)
        pid = find_pid(os.path.join("bench_flood", "varn.exe"))
        peak = peak_memory_kb(pid) if pid else 0
        open(stop, "w").close()
        report = pinger.communicate(timeout=120)[0].decode("latin-1")
        pinger = None
        worst = float(report.split("worst ")[1].split(" ")[0]) if "worst " in report else -1.0
        return join_time, fill_time, rate, peak, worst
    finally:
        if pinger:
            pinger.kill()
        shutil.rmtree(os.path.dirname(stop), ignore_errors=True)
        server.close()
        v.kill()


def run_irssi(nicks, lines):
    server = FloodServer()
    home = tempfile.mkdtemp(prefix="varn_bench_irssi_")
    with open(os.path.join(home, "config"), "w") as f:
        f.write('settings = { core = { real_name = "Bench"; user_name = "bench"; '
                'nick = "IrssiBench"; }; };\n')
    master, slave = pty.openpty()
    env = dict(os.environ, TERM="xterm", COLUMNS="120", LINES="40")
    proc = subprocess.Popen(["irssi", "--home=" + home, "-c", "127.0.0.1", "-p",
                             str(server.port), "-n", "IrssiBench"],
                            stdin=slave, stdout=slave, stderr=slave, env=env,
                            close_fds=True, start_new_session=True)
    os.close(slave)
    stop = threading.Event()

    def drain():   # the terminal must be read or the client blocks on its output
        while not stop.is_set():
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    return

    threading.Thread(target=drain, daemon=True).start()
    try:
        server.accept()
        join_time, fill_time = server.names(nicks)
        rate = server.flood(lines)
        peak = peak_memory_kb(proc.pid)
        return join_time, fill_time, rate, peak, None
    finally:
        stop.set()
        server.close()
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        os.close(master)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lines", type=int, default=200000)
    parser.add_argument("--nicks", type=int, default=10000)
    parser.add_argument("--only", choices=["varn", "irssi"])
    parser.add_argument("--runs", type=int, default=1,
                        help="runs of each client (alternating); each figure is the median")
    args = parser.parse_args()
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    runs = {}
    for _ in range(max(1, args.runs)):
        if args.only in (None, "varn"):
            runs.setdefault("Varn", []).append(run_varn(args.nicks, args.lines))
        if args.only in (None, "irssi"):
            if shutil.which("irssi"):
                runs.setdefault("irssi", []).append(run_irssi(args.nicks, args.lines))
            elif not runs.get("irssi"):
                print("irssi is not installed: no comparison")
                runs["irssi"] = []

    def median(values):
        values = sorted(v for v in values if v is not None)
        return values[len(values) // 2] if values else None
    results = {}
    for name, each in runs.items():
        if each:
            results[name] = tuple(median([r[k] for r in each]) for k in range(5))
    if args.runs > 1:
        for name, each in runs.items():
            for k, r in enumerate(each):
                print("run %d %-6s join %.3f fill %.3f lines/s %.0f peak %.1f MB worst %s"
                      % (k + 1, name, r[0], r[1], r[2], r[3] / 1024.0,
                         "-" if r[4] is None else "%.1f ms" % r[4]))
    print("load average before the run: %s" % load)
    print("%-8s %10s %22s %18s %11s %20s" % ("client", "join (s)", "fill of %d nicks (s)" % args.nicks,
                                               "lines per second", "peak (MB)", "worst WM_NULL (ms)"))
    for name, (join_time, fill_time, rate, peak, worst) in results.items():
        print("%-8s %10.3f %22.3f %18.0f %11.1f %20s"
              % (name, join_time, fill_time, rate, peak / 1024.0,
                 "-" if worst is None else "%.1f" % worst))
    if "Varn" in results and "irssi" in results:
        v, i = results["Varn"], results["irssi"]

        def ratio(a, b):
            return a / b if b else 0.0
        print("ratios (above 1: Varn is better): fill %.2f, lines %.2f, memory %.2f, join %.2f"
              % (ratio(i[1], v[1]), ratio(v[2], i[2]), ratio(i[3], v[3]), ratio(i[0], v[0])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
