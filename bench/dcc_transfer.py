"""DCC transfer benchmark on 127.0.0.1, through a local ngircd: a file (200 MB by default)
sent from Varn (under Wine) to irssi, from irssi to Varn, and from one irssi to another as
the yardstick. Each transfer is timed from the command that offers it to the moment the
receiver holds every byte (and, for Varn, its FILESENT or FILERCVD event ran); the received
files are compared with the sent one.

Usage: python3 bench/dcc_transfer.py [--mb N]
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE).
"""
import argparse
import filecmp
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402


def wait_for(check, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        if check():
            return
        time.sleep(0.05)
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--mb", type=int, default=200)
    args = parser.parse_args()
    size = args.mb * 1024 * 1024
    timeout = max(120, args.mb * 3)
    work = tempfile.mkdtemp(prefix="varn_bench_dcc_")
    results = {}
    v = None
    peers = []
    try:
        with irc_peers.Ngircd() as server:
            v = dcc_peers.launch_dcc("bench_dcc", server.port)
            wait_for(lambda: any("End of MOTD" in line
                                 for line in dcc_peers.window_lines(v, dcc_peers.STATUS)),
                     30, "Varn's welcome")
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
            make_file(source, size)

            # Varn to irssi.
            start = time.time()
            v.cmd("/dcc send IrssiA %s" % dcc_peers.wine_path(source))
            wait_for(size_is(os.path.join(a.download, "bench.bin"), size), timeout, "Varn to irssi")
            wait_for(lambda: v.eval("%sent")[1].startswith("IrssiA bench.bin"), timeout,
                     "Varn's FILESENT")
            results["Varn to irssi"] = time.time() - start
            assert filecmp.cmp(source, os.path.join(a.download, "bench.bin"), shallow=False)

            # irssi to Varn.
            start = time.time()
            a.type("/dcc send VarnTest %s" % source)
            got = os.path.join(v.folder, "download", "bench.bin")
            wait_for(lambda: v.eval("%rcvd")[1].startswith("IrssiA bench.bin"), timeout,
                     "irssi to Varn")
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
        shutil.rmtree(work, ignore_errors=True)

    print("%-16s %10s %10s" % ("transfer", "seconds", "MB/s"))
    for name, seconds in results.items():
        print("%-16s %10.2f %10.1f" % (name, seconds, args.mb / seconds))
    yardstick = results.get("irssi to irssi")
    if yardstick:
        for name in ("Varn to irssi", "irssi to Varn"):
            if name in results:
                print("%s against irssi to irssi: %.2f (1 or more: as fast or faster)"
                      % (name, yardstick / results[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
