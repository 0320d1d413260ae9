"""Flood benchmark: a local server floods a joined channel and fills a channel of 10,000 nicks,
against Varn (under Wine), irssi (in a pseudo-terminal) and HexChat (GTK, on a display of its
own), in turn, on 127.0.0.1.

For each client it reports:
  - the time to take the JOIN of a channel (the client makes its window for it),
  - the time to fill that channel's list with 10,000 nicks (NAMES replies and their end),
  - the CPU time of that fill, with the paints it leaves for the next half second (for Varn,
    its own threads' and its Wine server's, where its requests are served), which a loaded
    machine disturbs less than the time,
  - lines per second for 200,000 PRIVMSG lines to the joined channel, through read, parse
    and display, each line from one of the channel's members (the first 10,000 of them, in
    turn) with a new address,
  - the CPU time of the client's own process a flood line (user and system), which a loaded
    machine disturbs less than the rate (for Varn, Wine's server is another process and is
    not counted),
  - the peak memory of the client's process,
  - for Varn, the longest round trip of WM_NULL sent to its frame every 10 ms through the JOIN,
    the fill and the flood (how long the program leaves other programs waiting),
  - for Varn, the time to make an empty MDI child window (/window @name, timed with $ticks in
    the program): the floor under Wine for any window, the JOIN's included,
and at the end Varn's ratios to the others.

HexChat (Debian's hexchat; a yardstick only, never needed by the tests) runs with a config
folder of its own, no plugins, logging, scrollback replay and sounds off, the network list
skipped, its default 5,000-line buffer (Varn's is 5,000 too), as the unprivileged user
"benchuser" (it refuses to run as root; `useradd -m benchuser` makes one), on an Xvfb display
of its own. Each measurement ends when the client answers a PING
sent after the last line: it has then handled every line before it.

Usage: python3 bench/flood.py [--lines N] [--nicks N] [--channels N]
                              [--only varn,irssi,hexchat] [--runs N] [--addresses new|same]
--only names the clients to run, separated by commas (all three by default); a client that is
asked for and cannot run here is named and the bench exits non-zero (bench/setup installs
HexChat and makes its user). Varn's run ends with a check that its channel window shows the
flood's last line.
With --runs N each client runs N times (taking turns) and every figure is the median.
With --channels 5 the client joins five channels of --nicks nicks each (the flood's channel
first, then "#flood2" to "#flood5" with nicks of their own), filled one after the other,
before the flood goes to the first: the longest WM_NULL then covers five big nick lists. The
JOIN and fill columns stay the first channel's; each channel's fill is printed apart.
--nicks 10 gives the small channel that the rate on 10,000 nicks is weighed against.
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
from proc_status import find_pid, status_kb  # noqa: E402

CHANNEL = "#flood"
# The flood's addresses: "new" gives every line's speaker a new user@host, "same" keeps one
# for each speaker (--addresses).
FLOOD_ADDRESSES = "new"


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

    def names(self, count, channel=CHANNEL, stem="n", pids=()):
        """The JOIN of a channel and its NAMES replies: (seconds to the JOIN's PING answer,
        seconds from the first 353 to the answer of the PING after the 366, CPU seconds of the
        processes `pids` over the fill and the paints it leaves, None without pids)."""
        nicks = []
        for i in range(count):
            prefix = "@" if i % 50 == 0 else ("+" if i % 20 == 0 else "")
            nicks.append("%s%s%05d" % (prefix, stem, i))
        # The JOIN first (the client makes its channel window), then the list is filled.
        start = time.time()
        self.conn.sendall((":%s!bench@127.0.0.1 JOIN :%s\r\n" % (self.nick, channel)).encode())
        self.ping_pong("joined", 120)
        join_time = time.time() - start
        lines = []
        chunk = []
        for n in nicks + [self.nick]:
            chunk.append(n)
            if len(" ".join(chunk)) > 400:
                lines.append(":irc.test 353 %s = %s :%s" % (self.nick, channel, " ".join(chunk)))
                chunk = []
        if chunk:
            lines.append(":irc.test 353 %s = %s :%s" % (self.nick, channel, " ".join(chunk)))
        lines.append(":irc.test 366 %s %s :End of /NAMES list." % (self.nick, channel))
        blob = ("\r\n".join(lines) + "\r\n").encode()
        if pids:
            time.sleep(FILL_SETTLE)   # the JOIN's window painted before the fill is counted
        cpu = threads_cpu(pids)
        start = time.time()
        self.conn.sendall(blob)
        self.ping_pong("names-done", 600)
        fill_time = time.time() - start
        if cpu is not None:
            # The paints that the fill leaves for later belong to its cost.
            time.sleep(FILL_SETTLE)
            cpu = threads_cpu_since(cpu, pids)
        return join_time, fill_time, cpu

    def channels(self, count, channels, pids=()):
        """Joins and fills `channels` channels of `count` nicks, one after the other: the
        flood's channel first, then "#flood2" ... with nicks of their own ("c2n00000" ...).
        Returns the first channel's JOIN and fill times, the fill time of each channel and the
        CPU time of the first channel's fill (see names)."""
        join_time, fill_time, cpu = self.names(count, pids=pids)
        fills = [fill_time]
        for k in range(2, channels + 1):
            fills.append(self.names(count, "%s%d" % (CHANNEL, k), "c%dn" % k)[1])
        return join_time, fill_time, fills, cpu

    def flood(self, count, speakers, pid):
        """Lines per second, and the client's CPU time a line (user and system, microseconds;
        None when its process is not known). The speakers are the channel's first members
        (n00000, n00001 ...), each line with a new address (with --addresses same, each
        speaker keeps one address throughout)."""
        if FLOOD_ADDRESSES == "same":
            hosts = [(i % speakers // 250 % 250, i % speakers % 250) for i in range(count)]
        else:
            hosts = [((i // 250) % 250, i % 250) for i in range(count)]
        lines = [":n%05d!user@10.0.%d.%d PRIVMSG %s :flood line %d with some ordinary chat text"
                 % (i % speakers, hosts[i][0], hosts[i][1], CHANNEL, i) for i in range(count)]
        blob = ("\r\n".join(lines) + "\r\n").encode()
        cpu = cpu_seconds(pid)
        start = time.time()
        self.conn.sendall(blob)
        self.ping_pong("flood-done", 1800)
        rate = count / (time.time() - start)
        after = cpu_seconds(pid)
        per_line = (after - cpu) * 1e6 / count if cpu is not None and after is not None else None
        return rate, per_line

    def close(self):
        for s in (self.conn, self.listener):
            try:
                if s:
                    s.close()
            except OSError:
                pass


def cpu_seconds(pid):
    """User and system CPU time of a process so far, in seconds; None when it is gone."""
    if not pid:
        return None
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


# Seconds left for paints before and after a fill whose CPU time is counted.
FILL_SETTLE = 0.5


def threads_cpu(pids):
    """The CPU time so far of every thread of the processes, in nanoseconds by thread, from
    the scheduler's figures (exact for a thread that is not running); None without pids or
    when a process is gone."""
    if not pids:
        return None
    times = {}
    try:
        for pid in pids:
            for task in os.listdir("/proc/%d/task" % pid):
                try:
                    with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                        times[task] = int(f.read().split()[0])
                except OSError:
                    continue   # the thread ended meanwhile
    except (OSError, IndexError, ValueError):
        return None
    return times


def threads_cpu_since(before, pids):
    """Seconds of CPU of the processes' threads since `before` (threads_cpu): threads that
    began meanwhile count whole; threads that ended meanwhile are not counted."""
    after = threads_cpu(pids)
    if before is None or after is None:
        return None
    return sum(ns - before.get(task, 0) for task, ns in after.items()) / 1e9


def wineserver_pid():
    """The Wine server of the environment's prefix (it works in a folder named after the
    prefix's device and inode), 0 when not found."""
    try:
        st = os.stat(os.environ.get("WINEPREFIX", os.path.join(ROOT, ".wine")))
    except OSError:
        return 0
    folder = "server-%x-%x" % (st.st_dev, st.st_ino)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.basename(os.readlink("/proc/%s/cwd" % entry)) == folder:
                with open("/proc/%s/comm" % entry) as f:
                    if f.read().startswith("wineserver"):
                        return int(entry)
        except OSError:
            continue
    return 0


def run_varn(nicks, lines, channels=1):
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
        empty = empty_window_time(v)
        pid = find_pid(os.path.join(v.folder, "varn.exe"))  # this run's own, not another checkout's
        # The fill's CPU time: the program's and its Wine server's (where its requests go).
        pids = [p for p in (pid, wineserver_pid()) if p]
        join_time, fill_time, fills, fill_cpu = server.channels(nicks, channels, pids)
        rate, cpu = server.flood(lines, min(nicks, 10000), pid)
        peak = status_kb(pid, "VmHWM") if pid else 0
        # The channel window ends with the flood's last line.
        last = v.eval("$line(%s,$line(%s,0))" % (CHANNEL, CHANNEL))[1]
        if "flood line %d " % (lines - 1) not in last:
            raise RuntimeError("the channel's last line is not the flood's last: %r" % last)
        open(stop, "w").close()
        report = pinger.communicate(timeout=120)[0].decode("latin-1")
        pinger = None
        worst = float(report.split("worst ")[1].split(" ")[0]) if "worst " in report else -1.0
        return join_time, fill_time, rate, peak, worst, empty, cpu, fills, fill_cpu
    finally:
        if pinger:
            pinger.kill()
        shutil.rmtree(os.path.dirname(stop), ignore_errors=True)
        server.close()
        v.kill()


def empty_window_time(v):
    """Seconds to make an empty MDI child window, timed inside the program (the median of
    five windows)."""
    times = []
    for i in range(5):
        v.cmd("//set %%bench.t $ticks | window @empty%d | set %%bench.t $calc($ticks - %%bench.t)" % i)
        n, value = v.eval("%bench.t")
        times.append(float(value) / 1000.0)
        v.cmd("/window -c @empty%d" % i)
    return sorted(times)[len(times) // 2]


def start_xvfb():
    """An Xvfb display of its own: (process, display name)."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 30)
        if not ready:
            break
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.decode().strip()


HEXCHAT_USER = "benchuser"
HEXCHAT_CONF = """version = 2.16.1
irc_nick1 = HexBench
irc_nick2 = HexBench_
irc_nick3 = HexBench__
irc_user_name = hexbench
irc_real_name = Bench
irc_logging = 0
text_replay = 0
text_max_lines = 5000
gui_slist_skip = 1
gui_join_dialog = 0
gui_quit_dialog = 0
gui_tray = 0
input_beep_chans = 0
input_beep_hilight = 0
input_beep_msg = 0
input_flash_chans = 0
input_flash_hilight = 0
input_flash_priv = 0
dcc_auto_chat = 0
dcc_auto_recv = 0
url_logging = 0
"""


def run_hexchat(nicks, lines, channels=1):
    import pwd
    user = pwd.getpwnam(HEXCHAT_USER)
    server = FloodServer()
    home = tempfile.mkdtemp(prefix="varn_bench_hexchat_")
    config = os.path.join(home, "config")
    os.makedirs(config)
    with open(os.path.join(config, "hexchat.conf"), "w") as f:
        f.write(HEXCHAT_CONF)
    # No text event plays a sound.
    open(os.path.join(config, "sound.conf"), "w").close()
    for folder, _, files in os.walk(home):
        os.chown(folder, user.pw_uid, user.pw_gid)
        for name in files:
            os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)
    os.chmod(home, 0o700)
    xvfb, display = start_xvfb()
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": display, "LANG": "C.UTF-8",
           "XDG_CONFIG_HOME": home, "XDG_DATA_HOME": home, "XDG_CACHE_HOME": home,
           "DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1"}
    proc = subprocess.Popen(["runuser", "-u", HEXCHAT_USER, "--", "env"] +
                            ["%s=%s" % kv for kv in env.items()] +
                            ["hexchat", "-n", "-a", "-d", config,
                             "irc://127.0.0.1:%d/" % server.port],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        server.accept()
        pid = find_pid("hexchat -n -a -d " + config, "hexchat ")
        join_time, fill_time, fills, fill_cpu = server.channels(nicks, channels,
                                                                [pid] if pid else [])
        rate, cpu = server.flood(lines, min(nicks, 10000), pid)
        peak = status_kb(pid, "VmHWM") if pid else 0
        return join_time, fill_time, rate, peak, None, None, cpu, fills, fill_cpu
    finally:
        server.close()
        pid = find_pid("hexchat -n -a -d " + config, "hexchat ")
        if pid:
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            if pid:
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass
            proc.wait(10)
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def run_irssi(nicks, lines, channels=1):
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
        join_time, fill_time, fills, fill_cpu = server.channels(nicks, channels, [proc.pid])
        rate, cpu = server.flood(lines, min(nicks, 10000), proc.pid)
        peak = status_kb(proc.pid, "VmHWM")
        return join_time, fill_time, rate, peak, None, None, cpu, fills, fill_cpu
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
    parser.add_argument("--only", default="varn,irssi,hexchat",
                        help="the clients to run, separated by commas")
    parser.add_argument("--channels", type=int, default=1,
                        help="channels of --nicks nicks each joined and filled one after the "
                             "other before the flood (the flood goes to the first)")
    parser.add_argument("--runs", type=int, default=1,
                        help="runs of each client (alternating); each figure is the median")
    parser.add_argument("--addresses", choices=["new", "same"], default="new",
                        help="a new user@host for every flood line (the default) or one for "
                             "each speaker throughout")
    args = parser.parse_args()
    chosen = [c for c in args.only.split(",") if c]
    for c in chosen:
        if c not in ("varn", "irssi", "hexchat"):
            parser.error("no client %r (varn, irssi, hexchat)" % c)
    cannot = []
    if "irssi" in chosen and not shutil.which("irssi"):
        cannot.append("irssi is not installed")
    if "hexchat" in chosen and not (shutil.which("hexchat") and hexchat_user()):
        cannot.append("hexchat or the user %s is missing (bench/setup installs and makes them)"
                      % HEXCHAT_USER)
    for why in cannot:
        print("cannot run: " + why)
    if cannot:
        return 2
    global FLOOD_ADDRESSES
    FLOOD_ADDRESSES = args.addresses
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    runs = {}
    import varn_e2e
    if "varn" in chosen:
        os.makedirs(varn_e2e.OUT, exist_ok=True)
        varn_e2e.isolate()
    try:
        for _ in range(max(1, args.runs)):
            if "varn" in chosen:
                runs.setdefault("Varn", []).append(run_varn(args.nicks, args.lines, args.channels))
            if "irssi" in chosen:
                runs.setdefault("irssi", []).append(run_irssi(args.nicks, args.lines, args.channels))
            if "hexchat" in chosen:
                runs.setdefault("HexChat", []).append(run_hexchat(args.nicks, args.lines, args.channels))
    finally:
        if "varn" in chosen:
            varn_e2e.release()

    def median(values):
        values = sorted(v for v in values if v is not None)
        return values[len(values) // 2] if values else None
    results = {}
    for name, each in runs.items():
        if each:
            results[name] = tuple(median([r[k] for r in each]) for k in (0, 1, 2, 3, 4, 5, 6, 8))
    if args.channels > 1:
        for name, each in runs.items():
            for k, r in enumerate(each):
                print("run %d %-7s fill of each of %d channels: %s"
                      % (k + 1, name, args.channels, ", ".join("%.3f s" % f for f in r[7])))
    if args.runs > 1:
        for name, each in runs.items():
            for k, r in enumerate(each):
                print("run %d %-7s join %.3f fill %.3f (CPU %s) lines/s %.0f cpu/line %s "
                      "peak %.1f MB worst %s empty window %s"
                      % (k + 1, name, r[0], r[1], "-" if r[8] is None else "%.1f ms" % (r[8] * 1e3),
                         r[2],
                         "-" if r[6] is None else "%.2f us" % r[6], r[3] / 1024.0,
                         "-" if r[4] is None else "%.1f ms" % r[4],
                         "-" if r[5] is None else "%.3f s" % r[5]))
    with open("/proc/loadavg") as f:
        load_after = " ".join(f.read().split()[:3])
    print("load average before the run: %s, after: %s" % (load, load_after))
    print("%-8s %10s %22s %15s %18s %16s %11s %20s"
          % ("client", "join (s)", "fill of %d nicks (s)" % args.nicks, "fill CPU (ms)",
             "lines per second", "CPU a line (us)", "peak (MB)", "worst WM_NULL (ms)"))
    for name, (join_time, fill_time, rate, peak, worst, empty, cpu, fill_cpu) in results.items():
        print("%-8s %10.3f %22.3f %15s %18.0f %16s %11.1f %20s"
              % (name, join_time, fill_time, "-" if fill_cpu is None else "%.1f" % (fill_cpu * 1e3),
                 rate, "-" if cpu is None else "%.2f" % cpu, peak / 1024.0,
                 "-" if worst is None else "%.1f" % worst))
        if empty is not None:
            print("%-8s %10.3f   (an empty MDI child window, /window @name)" % (name, empty))

    def ratio(a, b):
        return a / b if b else 0.0
    for other in ("irssi", "HexChat"):
        if "Varn" in results and other in results:
            v, o = results["Varn"], results[other]
            print("Varn against %s (above 1: Varn is better): fill %.2f, lines %.2f, memory %.2f, "
                  "join %.2f" % (other, ratio(o[1], v[1]), ratio(v[2], o[2]), ratio(o[3], v[3]),
                                 ratio(o[0], v[0])))
    if "Varn" in results and results["Varn"][5]:
        print("Varn's JOIN against its empty window: %.2f times"
              % ratio(results["Varn"][0], results["Varn"][5]))
    return 0


def hexchat_user():
    import pwd
    try:
        pwd.getpwnam(HEXCHAT_USER)
        return True
    except KeyError:
        return False


if __name__ == "__main__":
    sys.exit(main())
