"""Channels List benchmark: a local scripted server answers LIST with 50,000 channels.

Reports, as the median of --runs runs:
  - the time from the last reply (323) leaving the server until the program answers a PING
    sent after it (every reply read, filtered, shown and written to the list file),
  - the time to show the saved list again through the List Channels dialog's Apply (the file
    read, filtered, sorted and put in the window),
  - the longest round trip of WM_NULL sent to the frame every 10 ms through the listing and
    the showing again,
  - the peak memory of the program's process.

Usage: python3 bench/channels_list.py [--channels N] [--runs N]
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
from proc_status import find_pid, status_kb  # noqa: E402


class Pinger:
    """varnctl sending WM_NULL to the frame every 10 ms until stopped."""

    def __init__(self):
        self.stop_file = os.path.join(tempfile.gettempdir(), "varn-bench-stop-%d" % os.getpid())
        if os.path.exists(self.stop_file):
            os.remove(self.stop_file)
        self.process = subprocess.Popen(
            ["wine", varn_e2e.VARNCTL_EXE, "ping", "Z:" + self.stop_file.replace("/", "\\")],
            env=varn_e2e.wine_env(), stdout=subprocess.PIPE, text=True)
        time.sleep(2)   # the pinger's first round trips are made before the measurement

    def stop(self):
        open(self.stop_file, "w").close()
        report = self.process.communicate(timeout=60)[0].strip()
        os.remove(self.stop_file)
        return report


def one_run(count, number):
    with irc_peers.ScriptedServer() as server:
        v = varn_e2e.Varn("bench-channels-list-%d" % number,
                          {"options": {"n0": "0", "n1": "1,0,1", "n7": "0"}})
        v.start()
        try:
            v.cmd("/server 127.0.0.1:%d" % server.port)
            server.wait_for_connection(30)
            nick = server.register()
            # A /list typed before the welcome is read would not be sent.
            varn_e2e.wait_until(
                lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 60)
            v.cmd("/list")
            server.wait_for_line("LIST", 30)
            pinger = Pinger()
            lines = [":bench 321 %s Channel :Users Name" % nick]
            lines += [":bench 322 %s #channel%d %d :topic of channel %d about things" % (nick, i, i % 500, i)
                      for i in range(count)]
            server.send("".join(l + "\r\n" for l in lines).encode("latin-1"))
            server.send((":bench 323 %s :End of /LIST\r\nPING :bench-done\r\n" % nick).encode("latin-1"))
            sent = time.time()
            server.wait_for_line("PONG", 600)
            listed = time.time() - sent
            listing_pings = pinger.stop()
            # Shown again from the saved file, sorted by name, without the channels of no
            # users (a minimum of 1): from the Apply click until a look at the window (each
            # look is a varnctl start under Wine) finds exactly the rows left.
            expected = count - (count + 499) // 500
            varn_e2e.open_from_menu(v, 106, "List Channels")
            v.ctl("dialog", "List Channels", "settext", 103, "1")
            pinger = Pinger()
            start = time.time()
            v.ctl("dialog", "List Channels", "click", 111)
            varn_e2e.wait_until(lambda: v.eval("$line(Channels List,0,1)")[1] == str(expected), 120,
                                interval=0.01)
            refill = time.time() - start
            shown = v.eval("$line(Channels List,0,1)")[1]
            # (The dialog's closing is left out: under Xvfb, Wine's X driver waits up to two
            # seconds for the dialog's window to be unmapped, whatever the program does.)
            refill_pings = pinger.stop()
            v.ctl("dialog", "List Channels", "click", 1)
            v.ctl("dialog", "List Channels", "gone")
            peak = status_kb(find_pid("bench-channels-list-%d" % number, also="varn.exe"), "VmHWM")
            return listed, refill, listing_pings + "; again: " + refill_pings, shown, peak
        finally:
            v.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--channels", type=int, default=50000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    varn_e2e.isolate()
    try:
        results = [one_run(args.channels, n) for n in range(args.runs)]
    finally:
        varn_e2e.release()
    for listed, refill, pings, shown, peak in results:
        print("listed %.2f s after the 323, shown again in %.2f s, %s lines, peak %.1f MB; %s"
              % (listed, refill, shown, peak / 1024.0, pings))
    print("median: listed %.2f s, shown again %.2f s" % (statistics.median(r[0] for r in results),
                                                       statistics.median(r[1] for r in results)))


if __name__ == "__main__":
    main()
