"""DCC transfer benchmark on 127.0.0.1, through a local ngircd: a file (200 MB by default)
sent from Varn (under Wine) to irssi, from irssi to Varn, and from one irssi to another as
the yardstick. Each transfer is timed from the command that offers it to the moment the
receiver holds every byte and, for Varn, its FILESENT or FILERCVD event ran; the received
files are compared with the sent one.

Varn sends once in each mode --send-mode names: "pump" (/fsend on and /pdcc on: up to
500,000 unacknowledged bytes in flight), "fast" (/fsend on, /pdcc off: up to ten packets in
flight) and "ack" (/fsend off: every packet waits for the acknowledgement of the one
before); all three by default. The packet size is Varn's default (8192) unless --packet
says otherwise. Every run starts the server, Varn and both irssi afresh; with --runs N the table
gives the median of the N runs and the figures of each.

Usage: python3 bench/dcc_transfer.py [--mb N] [--runs N] [--send-mode pump,fast,ack]
                                     [--packet N]
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE); a
display is started when none is set.
"""
import argparse
import filecmp
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402

# Varn's send modes: the commands that set one up, the name of its row, what it means.
MODES = {
    "pump": (["/fsend on", "/pdcc on"], "Varn to irssi, fast send + pump",
             "fast send with the pump amount on (/fsend on, /pdcc on: 500,000 bytes in flight)"),
    "fast": (["/fsend on", "/pdcc off"], "Varn to irssi, fast send",
             "fast send (/fsend on, /pdcc off: ten packets in flight)"),
    "ack": (["/fsend off", "/pdcc off"], "Varn to irssi, each ack awaited",
            "every packet waiting for the acknowledgement of the one before (/fsend off)"),
}


def wait_for(check, timeout, what, interval=0.02):
    end = time.time() + timeout
    while time.time() < end:
        if check():
            return
        time.sleep(interval)
    raise RuntimeError("timed out: " + what)


def size_is(path, size):
    return lambda: os.path.exists(path) and os.path.getsize(path) == size


def make_file(path, size):
    block = bytes((i * 31 + (i >> 8)) & 255 for i in range(1 << 20))
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(block[:min(left, len(block))])
            left -= len(block)


def remove(path):
    try:
        os.remove(path)
    except OSError:
        pass


def one_run(args, modes, size, work):
    """One session: the transfers in order, {name: seconds}."""
    timeout = max(120, args.mb * 3)
    results = {}
    v = None
    peers = []
    try:
        with irc_peers.Ngircd() as server:
            # An empty packet-size field leaves Varn's own default.
            v = dcc_peers.launch_dcc("bench_dcc", server.port, dcc_fields={0: args.packet or ""})
            wait_for(lambda: any("End of MOTD" in line
                                 for line in dcc_peers.window_lines(v, dcc_peers.STATUS)),
                     30, "Varn's welcome", 0.2)
            for command in dcc_peers.READY:
                v.cmd(command)
            a = dcc_peers.IrssiPeer(server.port, "IrssiA", os.path.join(work, "a"),
                                    dcc_peers.free_ports(20))
            peers.append(a)
            b = dcc_peers.IrssiPeer(server.port, "IrssiB", os.path.join(work, "b"),
                                    dcc_peers.free_ports(20))
            peers.append(b)
            a.wait_screen("End of MOTD", 30)
            b.wait_screen("End of MOTD", 30)

            source = os.path.join(v.folder, "bench.bin")
            if not os.path.exists(source):
                make_file(source, size)
            at_irssi = os.path.join(a.download, "bench.bin")

            for mode in modes:
                commands, name, _ = MODES[mode]
                for command in commands:
                    v.cmd(command)
                v.cmd("/unset %sent")
                remove(at_irssi)   # else irssi would resume the file it holds
                start = time.time()
                v.cmd("/dcc send IrssiA %s" % dcc_peers.wine_path(source))
                wait_for(size_is(at_irssi, size), timeout, name)
                wait_for(lambda: v.eval("%sent")[1].startswith("IrssiA bench.bin"), timeout,
                         "Varn's FILESENT", 0.05)
                results[name] = time.time() - start
                assert filecmp.cmp(source, at_irssi, shallow=False), name

            # irssi to Varn.
            got = os.path.join(v.folder, "download", "bench.bin")
            start = time.time()
            a.type("/dcc send VarnTest %s" % source)
            wait_for(size_is(got, size), timeout, "irssi to Varn")
            wait_for(lambda: v.eval("%rcvd")[1].startswith("IrssiA bench.bin"), timeout,
                     "Varn's FILERCVD", 0.05)
            results["irssi to Varn"] = time.time() - start
            assert filecmp.cmp(source, got, shallow=False)

            # irssi to irssi.
            start = time.time()
            a.type("/dcc send IrssiB %s" % source)
            try:
                wait_for(size_is(os.path.join(b.download, "bench.bin"), size), timeout,
                         "irssi to irssi")
            except RuntimeError:
                print(a.screen()[-1500:], b.screen()[-1500:])
                raise
            b.wait_screen("DCC received file", timeout)
            results["irssi to irssi"] = time.time() - start
            assert filecmp.cmp(source, os.path.join(b.download, "bench.bin"), shallow=False)
            v.close()
    finally:
        for peer in peers:
            peer.close()
        if v:
            v.kill()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--send-mode", default="pump,fast,ack",
                        help="Varn's send modes, in order, separated by commas: "
                             + "; ".join("%s: %s" % (m, MODES[m][2]) for m in MODES))
    parser.add_argument("--packet", type=int, default=0,
                        help="Varn's packet size (512 to 8192; default: Varn's default, 8192)")
    args = parser.parse_args()
    modes = [m for m in args.send_mode.split(",") if m]
    for mode in modes:
        if mode not in MODES:
            parser.error("no send mode %r (%s)" % (mode, ", ".join(MODES)))
    size = args.mb * 1024 * 1024
    print("load average before the run: %.2f %.2f %.2f" % os.getloadavg())
    print("%d MB, %d run(s); Varn's packet size %s" % (args.mb, args.runs,
                                                       args.packet or "8192 (default)"))
    for mode in modes:
        print("  %s: %s" % (MODES[mode][1], MODES[mode][2]))
    runs = []
    import varn_e2e
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    varn_e2e.isolate()
    try:
        for _ in range(args.runs):
            work = tempfile.mkdtemp(prefix="varn_bench_dcc_")
            try:
                runs.append(one_run(args, modes, size, work))
            finally:
                shutil.rmtree(work, ignore_errors=True)
            print("  run %d: %s" % (len(runs), ", ".join("%s %.2f s" % item for item in runs[-1].items())),
                  flush=True)
    finally:
        varn_e2e.release()

    median = {name: statistics.median(r[name] for r in runs) for name in runs[0]}
    print("%-34s %10s %10s   %s" % ("transfer (median)", "seconds", "MB/s", "MB/s of each run"))
    for name, seconds in median.items():
        print("%-34s %10.2f %10.1f   %s" % (name, seconds, args.mb / seconds,
                                            " ".join("%.1f" % (args.mb / r[name]) for r in runs)))
    yardstick = median.get("irssi to irssi")
    for name in median:
        if yardstick and name != "irssi to irssi":
            print("%s against irssi to irssi: %.2f (1 or more: as fast or faster)"
                  % (name, yardstick / median[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
