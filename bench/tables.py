"""Script tables and timers benchmark. A script loads a file of 300,000 items into a hash
table made with /hmake t 10, looks items up by name in that table and in a table of 1,000
items, walks the big table by number and saves it again; then 500 timers of one second each
run for ten ticks. Each step is one command sent to the program, which answers when the step
is done: a step's time is its round trip less that of a command that does nothing. The
look-up loops are set beside the same loop with a trivial identifier ($len), before and after
them, since the interpreter's work for each step is most of a step. The ticks are
timed from outside: another program sends WM_NULL to the frame every 10 ms while the timers
run, and the longest wait is the longest tick (with no timers, the same wait is the floor).

Usage: python3 bench/tables.py [--runs N] [--items N] [--lookups N] [--timers N] [--ticks N]
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE); run it
after scripts/build (a display is started when none is set). Prints each run's figures and
the medians.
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
import varn_e2e  # noqa: E402

# The first item of the file is filed first, and so stands last in its chain: the farthest
# for a walk along the chain.
ALIASES = [
    "bench_loop_len { var %i = 0 | while (%i < $1) { !inc %i | !set %x $len(item1) } }",
    "bench_loop_small { var %i = 0 | while (%i < $1) { !inc %i | !set %x $hget(s,item1) } }",
    "bench_loop_big { var %i = 0 | while (%i < $1) { !inc %i | !set %x $hget(t,item1) } }",
    "bench_loop_walk { var %i = 0 | while (%i < $1) { !inc %i | !set %x $hget(t,%i).item } }",
    "bench_small { var %i = 0 | while (%i < 1000) { !inc %i | !hadd s item $+ %i x } }",
    "bench_timers {",
    "  var %i = 1",
    "  while (%i <= $1) { .timer $+ %i 0 1 bench_tick_work | !inc %i }",
    "}",
    "bench_tick_work { !inc %fired }",
]


def prepare(folder, items):
    with open(os.path.join(folder, "aliases.ini"), "w", newline="\r\n") as f:
        f.write("[aliases]\n")
        for i, line in enumerate(ALIASES):
            f.write("n%d=%s\n" % (i, line))
    with open(os.path.join(folder, "big.txt"), "w", newline="\n") as f:
        for i in range(1, items + 1):
            f.write("item%d\nvalue of item %d\n" % (i, i))


def timed(v, line):
    """The round trip of one command, in seconds."""
    start = time.time()
    if v.cmd(line) != 1:
        raise RuntimeError("the command failed: " + line)
    return time.time() - start


def longest_wait(v, seconds):
    """The longest WM_NULL round trip to the frame over `seconds`, in milliseconds."""
    stop = os.path.join(tempfile.mkdtemp(prefix="varn_bench_ping_"), "stop")
    pinger = subprocess.Popen(["wine", varn_e2e.VARNCTL_EXE, "ping", "Z:" + stop.replace("/", "\\")],
                              env=varn_e2e.wine_env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        time.sleep(seconds)
        open(stop, "w").close()
        report = pinger.communicate(timeout=120)[0].decode("latin-1")
        pinger = None
    finally:
        if pinger:
            pinger.kill()
    return float(report.split("worst ")[1].split(" ")[0]) if "worst " in report else -1.0


def run_once(items, lookups, timers, ticks):
    v = varn_e2e.Varn("bench_tables")
    prepare(v.folder, items)
    try:
        v.start()
        nothing = min(timed(v, "/set %x 1") for _ in range(3))
        r = {}
        timed(v, "/hmake t 10")
        r["load"] = timed(v, "/hload t big.txt") - nothing
        if v.eval("$hget(t,0)") != (1, str(items)) or v.eval("$hget(t,item1)") != (1, "value of item 1"):
            raise RuntimeError("the table did not load")
        timed(v, "/hmake s 10")
        timed(v, "/bench_small")
        us = 1e6 / lookups
        for key in ("len", "small", "big", "walk", "len2"):
            r[key] = (timed(v, "/bench_loop_%s %d" % (key.rstrip("2"), lookups)) - nothing) * us
        r["save"] = timed(v, "/hsave -o t saved.txt") - nothing
        timed(v, "/hfree t")
        timed(v, "/hfree s")
        r["floor"] = longest_wait(v, ticks)
        timed(v, "/bench_timers %d" % timers)
        r["tick"] = longest_wait(v, ticks)
        fired = int(v.eval("%fired")[1] or 0)
        if fired < timers:
            raise RuntimeError("the timers did not run: %d firings" % fired)
        timed(v, "/timers off")
        v.close(120)
        return r
    finally:
        v.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--items", type=int, default=300000)
    parser.add_argument("--lookups", type=int, default=20000)
    parser.add_argument("--timers", type=int, default=500)
    parser.add_argument("--ticks", type=int, default=10)
    args = parser.parse_args()
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    varn_e2e.isolate()
    print("load average before: %.2f" % os.getloadavg()[0], flush=True)
    try:
        runs = []
        for n in range(args.runs):
            r = run_once(args.items, args.lookups, args.timers, args.ticks)
            runs.append(r)
            print("run %d: /hload of %d items %.3f s; a loop step with $len %.1f us (again %.1f), "
                  "with $hget by name %.1f us in a table of 1,000, %.1f us in the table of %d, "
                  "with $hget(t,N) %.1f us; /hsave %.3f s; longest wait of the frame %.1f ms "
                  "with %d timers, %.1f ms without"
                  % (n + 1, args.items, r["load"], r["len"], r["len2"], r["small"], r["big"],
                     args.items, r["walk"], r["save"], r["tick"], args.timers, r["floor"]),
                  flush=True)
        for key in ("load", "len", "len2", "small", "big", "walk", "save", "tick", "floor"):
            print("median %s: %.3f" % (key, statistics.median(r[key] for r in runs)))
    finally:
        varn_e2e.release()
    return 0


if __name__ == "__main__":
    sys.exit(main())
