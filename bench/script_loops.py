"""Script loops benchmark: the cost of one step of the interpreter. Each workload is a loop of
N iterations run inside the program and timed there with $ticks; the figure is microseconds
per iteration, the loop's own counting included:

  empty     while (%i < N) { inc %i }
  len       $len of a 20-character text and a concatenation
  hadd      /hadd of N different keys
  hget      $hget of those N keys
  tokens    a text of 100 words split into tokens and counted
  regex     $regex on a text of 50 characters
  alias     an alias called as an identifier ($twice(%i), which returns its parameter)
  drawtext  /drawtext -n on a picture window

The resident memory of the program is read before and after the loops (it stays flat when a
running loop keeps nothing).

When they are installed, the same loops run in KVIrc (its own scripting language, run with
`kvirc -f -n RC -e "parse FILE"`), in irssi (Perl) and in HexChat (Python, as the unprivileged
user "benchuser" that bench/flood.py uses), each timed inside by its own clock; a client that
is not installed is skipped. At the end, Varn's ratios to each.

Usage: python3 bench/script_loops.py [--runs N] [--iterations N] [--only varn|kvirc|irssi|hexchat]
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE); run it
after scripts/build (a display is started when none is set). Prints each run's figures and
the medians.
"""
import argparse
import os
import pty
import pwd
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import varn_e2e  # noqa: E402
from proc_status import find_pid, status_kb  # noqa: E402

WORKLOADS = ["empty", "len", "hadd", "hget", "tokens", "regex", "alias", "drawtext"]
TEXT20 = "abcdefghijklmnopqrst"
TEXT50 = "the quick brown fox jumps over the lazy dog 0123456"
WORDS100 = " ".join("word%d" % i for i in range(100))
REGEX = r"/(\w+) (\d+)$/"

# Each loop sets %bench_ms to its time in milliseconds. $1 is the number of iterations.
ALIASES = [
    "bench_empty { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i }"
    " | set %bench_ms $calc($ticks - %t) }",
    "bench_len { var %i = 0 | var %n = $1 | var %s = " + TEXT20 + " | var %t = $ticks"
    " | while (%i < %n) { inc %i | var %x = $len(%s) $+ %s } | set %bench_ms $calc($ticks - %t) }",
    "bench_hadd { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i | hadd bench k $+ %i %i }"
    " | set %bench_ms $calc($ticks - %t) }",
    "bench_hget { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i | var %x = $hget(bench,k $+ %i) }"
    " | set %bench_ms $calc($ticks - %t) }",
    "bench_tokens { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i | tokenize 32 %bench_words"
    " | var %x = $0 } | set %bench_ms $calc($ticks - %t) }",
    "bench_regex { var %i = 0 | var %n = $1 | var %s = " + TEXT50 + " | var %t = $ticks"
    " | while (%i < %n) { inc %i | var %x = $regex(%s," + REGEX + ") }"
    " | set %bench_ms $calc($ticks - %t) }",
    "bench_alias { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i | var %x = $twice(%i) }"
    " | set %bench_ms $calc($ticks - %t) }",
    "twice { return $1 }",
    "bench_drawtext { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i"
    " | drawtext -n @p 1 1 1 text } | set %bench_ms $calc($ticks - %t) }",
]


def run_varn(iterations):
    v = varn_e2e.Varn("bench_script_loops")
    with open(os.path.join(v.folder, "aliases.ini"), "w", newline="\r\n") as f:
        f.write("[aliases]\n")
        for i, line in enumerate(ALIASES):
            f.write("n%d=%s\n" % (i, line))
    try:
        v.start()
        pid = find_pid(os.path.join(v.folder, "varn.exe"))
        for line in ("/set %bench_words " + WORDS100, "/hmake bench 1000",
                     "/window -p @p 0 0 200 100"):
            if v.cmd(line) != 1:
                raise RuntimeError("the command failed: " + line)
        before = status_kb(pid, "VmRSS")
        r = {}
        for key in WORKLOADS:
            if v.cmd("/bench_%s %d" % (key, iterations)) != 1:
                raise RuntimeError("the loop failed: " + key)
            n, ms = v.eval("%bench_ms")
            r[key] = float(ms) * 1000.0 / iterations
        # The empty loop again, after the others: memory taken by a loop shows as growth here.
        middle = status_kb(pid, "VmRSS")
        v.cmd("/bench_empty %d" % (iterations * 5))
        after = status_kb(pid, "VmRSS")
        r["rss_before"], r["rss_middle"], r["rss_after"] = before, middle, after
        if v.eval("$hget(bench,0)") != (1, str(iterations)):
            raise RuntimeError("the table did not fill: %r" % (v.eval("$hget(bench,0)"),))
        v.close(120)
        return r
    finally:
        v.kill()


# ---- the other clients, when installed

KVS = r"""
%t = $hptimestamp
%i = 0
while(%i < %n) { %i++; }
%r{empty} = $($hptimestamp - %t)
%s = "abcdefghijklmnopqrst"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %x = $str.len(%s)%s; }
%r{len} = $($hptimestamp - %t)
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %h{"k%i"} = %i; }
%r{hadd} = $($hptimestamp - %t)
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %x = %h{"k%i"}; }
%r{hget} = $($hptimestamp - %t)
%w = "WORDS"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %a = $str.split(" ",%w); %x = %a[]#; }
%r{tokens} = $($hptimestamp - %t)
%s = "TEXT50"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %x = $str.match("*fox*",%s); }
%r{regex} = $($hptimestamp - %t)
%out = ""
foreach(%k,$keys(%r)) { %out = "%out%k %r{%k}$lf"; }
file.write -a "OUT" %out
quit -f
"""

PERL = r"""
use strict; use Time::HiRes qw(time);
my $n = N; my %r; my ($t, $i, $x, %h);
$t = time; for ($i = 0; $i < $n; ) { $i++ } $r{empty} = time - $t;
my $s = "abcdefghijklmnopqrst";
$t = time; for ($i = 0; $i < $n; ) { $i++; $x = length($s) . $s } $r{len} = time - $t;
$t = time; for ($i = 0; $i < $n; ) { $i++; $h{"k$i"} = $i } $r{hadd} = time - $t;
$t = time; for ($i = 0; $i < $n; ) { $i++; $x = $h{"k$i"} } $r{hget} = time - $t;
my $w = "WORDS";
$t = time; for ($i = 0; $i < $n; ) { $i++; my @a = split / /, $w; $x = scalar @a } $r{tokens} = time - $t;
$s = "TEXT50";
$t = time; for ($i = 0; $i < $n; ) { $i++; $x = ($s =~ /(\w+) (\d+)$/) } $r{regex} = time - $t;
open(my $f, ">", "OUT"); print $f "$_ " . ($r{$_} * 1000) . "\n" for keys %r; close $f;
"""

PYTHON = r"""
import re, time
n = N; r = {}; h = {}
t = time.perf_counter(); i = 0
while i < n: i += 1
r["empty"] = time.perf_counter() - t
s = "abcdefghijklmnopqrst"; t = time.perf_counter(); i = 0
while i < n: i += 1; x = str(len(s)) + s
r["len"] = time.perf_counter() - t
t = time.perf_counter(); i = 0
while i < n: i += 1; h["k%d" % i] = i
r["hadd"] = time.perf_counter() - t
t = time.perf_counter(); i = 0
while i < n: i += 1; x = h.get("k%d" % i)
r["hget"] = time.perf_counter() - t
w = "WORDS"; t = time.perf_counter(); i = 0
while i < n: i += 1; x = len(w.split(" "))
r["tokens"] = time.perf_counter() - t
s = "TEXT50"; t = time.perf_counter(); i = 0
while i < n: i += 1; x = re.search(r"(\w+) (\d+)$", s)
r["regex"] = time.perf_counter() - t
with open("OUT", "w") as f:
    for k, v in r.items(): f.write("%s %f\n" % (k, v * 1000))
"""


def fill(template, iterations, out):
    return (template.replace("WORDS", WORDS100).replace("TEXT50", TEXT50)
            .replace("OUT", out).replace("N;", "%d;" % iterations))


def read_figures(path, iterations, scale=1.0):
    """`key milliseconds` lines as microseconds per iteration."""
    r = {}
    try:
        with open(path) as f:
            for line in f:
                words = line.split()
                if len(words) == 2:
                    r[words[0]] = float(words[1]) * scale * 1000.0 / iterations
    except OSError:
        return None
    return r or None


def wait_for(path, proc, limit):
    end = time.time() + limit
    while time.time() < end and proc.poll() is None:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            return True
        time.sleep(0.2)
    return os.path.exists(path)


def run_kvirc(iterations):
    folder = tempfile.mkdtemp(prefix="bench_kvirc_")
    out = os.path.join(folder, "out.txt")
    script = os.path.join(folder, "loops.kvs")
    with open(script, "w") as f:
        f.write("%n = " + str(iterations) + "\n" + fill(KVS, iterations, out))
    proc = subprocess.Popen(["kvirc", "-f", "-n", os.path.join(folder, "rc"), "-e",
                             "parse " + script], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        wait_for(out, proc, 600)
        time.sleep(0.5)
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    # $hptimestamp counts seconds.
    figures = read_figures(out, iterations, 1000.0)
    shutil.rmtree(folder, ignore_errors=True)
    return figures


def run_irssi(iterations):
    folder = tempfile.mkdtemp(prefix="bench_irssi_")
    out = os.path.join(folder, "out.txt")
    # A script in scripts/autorun is loaded at start-up; it runs the loops as it loads.
    os.makedirs(os.path.join(folder, "scripts", "autorun"))
    with open(os.path.join(folder, "scripts", "autorun", "loops.pl"), "w") as f:
        f.write(fill(PERL, iterations, out))
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("irssi", ["irssi", "--home=" + folder, "-n", "bench", "--noconnect"])
    try:
        end = time.time() + 120
        while time.time() < end and not (os.path.exists(out) and os.path.getsize(out)):
            # Its screen is read and dropped, so that it never waits on a full terminal.
            if select.select([fd], [], [], 0.2)[0]:
                try:
                    os.read(fd, 65536)
                except OSError:
                    break
    finally:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    figures = read_figures(out, iterations)
    shutil.rmtree(folder, ignore_errors=True)
    return figures


def run_hexchat(iterations):
    """As bench/flood.py starts it: as the unprivileged user "benchuser", a config folder of
    its own, the Python plug-in loading the loops at start-up."""
    try:
        user = pwd.getpwnam("benchuser")
    except KeyError:
        return None
    home = tempfile.mkdtemp(prefix="bench_hexchat_")
    config = os.path.join(home, "config")
    addons = os.path.join(config, "addons")
    os.makedirs(addons)
    out = os.path.join(home, "out.txt")
    with open(os.path.join(addons, "loops.py"), "w") as f:
        f.write('__module_name__ = "loops"\n__module_version__ = "1"\n'
                '__module_description__ = "loops"\n' + fill(PYTHON, iterations, out))
    for folder, _, files in os.walk(home):
        os.chown(folder, user.pw_uid, user.pw_gid)
        for name in files:
            os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": os.environ.get("DISPLAY", ":0"),
           "LANG": "C.UTF-8", "XDG_CONFIG_HOME": home, "XDG_DATA_HOME": home,
           "XDG_CACHE_HOME": home, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1"}
    proc = subprocess.Popen(["runuser", "-u", "benchuser", "--", "env"] +
                            ["%s=%s" % kv for kv in env.items()] +
                            ["hexchat", "-a", "-d", config], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        wait_for(out, proc, 600)
        time.sleep(0.5)
    finally:
        if proc.poll() is None:
            proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    figures = read_figures(out, iterations)
    shutil.rmtree(home, ignore_errors=True)
    return figures


OTHERS = [("kvirc", "kvirc", run_kvirc), ("irssi", "irssi", run_irssi),
          ("hexchat", "hexchat", run_hexchat)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--iterations", type=int, default=100000)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    print("load average before: %.2f" % os.getloadavg()[0], flush=True)
    medians = {}
    if args.only in ("", "varn"):
        varn_e2e.isolate()
        try:
            runs = []
            for n in range(args.runs):
                r = run_varn(args.iterations)
                runs.append(r)
                print("varn run %d: " % (n + 1) + ", ".join(
                    "%s %.2f us" % (k, r[k]) for k in WORKLOADS) +
                    "; resident %d kB before, %d kB after the loops, %d kB after 5N more steps"
                    % (r["rss_before"], r["rss_middle"], r["rss_after"]), flush=True)
            medians["varn"] = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
        finally:
            varn_e2e.release()
    for name, program, runner in OTHERS:
        if args.only not in ("", name):
            continue
        if not shutil.which(program):
            print("%s: not installed, skipped" % name)
            continue
        runs = [r for r in (runner(args.iterations) for _ in range(args.runs)) if r]
        if not runs:
            print("%s: gave no figures, skipped" % name)
            continue
        medians[name] = {k: statistics.median(r[k] for r in runs if k in r)
                         for k in runs[0]}
    for name, figures in medians.items():
        print("median %s: " % name + ", ".join(
            "%s %.3f" % (k, figures[k]) for k in WORKLOADS if k in figures))
    varn = medians.get("varn")
    if varn:
        for name, figures in medians.items():
            if name == "varn":
                continue
            print("varn / %s: " % name + ", ".join(
                "%s %.1f" % (k, varn[k] / figures[k]) for k in WORKLOADS
                if k in figures and figures[k] > 0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
