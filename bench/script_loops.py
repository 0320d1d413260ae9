"""Script loops benchmark: the cost of one step of the interpreter. Each workload is a loop of
N iterations run inside the program; the figure is microseconds per iteration, the loop's own
counting included:

  empty     while (%i < N) { inc %i }
  len       $len of a 20-character text and a concatenation
  hadd      /hadd of N different keys
  hget      $hget of those N keys
  tokens    a text of 100 words split into tokens and counted
  regex     $regex on a text of 50 characters, a regular expression with two groups
  alias     an alias called as an identifier ($twice(%i), which returns its parameter)
  drawtext  /drawtext -n on a picture window

Varn's loops are timed with $ticks, which under Wine moves in steps of about 16 ms: each loop
is run again with more iterations until one run lasts at least --min-ms (500 ms by default),
and its figure is taken from that run. Every loop leaves a result that is checked (the final
counter, the table's size, the value found, the token count, the regular expression's group):
a loop that is fast because it went wrong fails the bench.

The resident memory of the program is read before and after the loops (it stays flat when a
running loop keeps nothing).

The same loops (without the alias and the picture) run in the yardsticks, each timed inside by
its own fine clock and checked the same way: KVIrc (its own scripting language, in a scratch
home whose configuration the bench writes, on a display of its own), irssi (Perl) and HexChat
(Python, as the unprivileged user "benchuser", a configuration of its own, on a display of its
own). bench/setup installs KVIrc, HexChat with its Python plug-in and makes the user. A peer
that is asked for (--only, or all by default) and cannot run is named and the bench exits
non-zero. At the end, Varn's ratios to each.

Usage: python3 bench/script_loops.py [--runs N] [--iterations N] [--min-ms MS]
                                     [--only varn,kvirc,irssi,hexchat]
--iterations is the first try of each Varn loop and the count of the yardsticks' loops;
--min-ms 0 runs each loop once with --iterations (the short form the tests run).
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE); run it
after scripts/build. Prints each run's figures and the medians.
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
sys.path.insert(0, HERE)
import varn_e2e  # noqa: E402
from proc_status import find_pid, status_kb  # noqa: E402
from flood import HEXCHAT_CONF, HEXCHAT_USER, start_xvfb  # noqa: E402

WORKLOADS = ["empty", "len", "hadd", "hget", "tokens", "regex", "alias", "drawtext"]
PEERS = ["kvirc", "irssi", "hexchat"]
TEXT20 = "abcdefghijklmnopqrst"
TEXT50 = "the quick brown fox jumps over the lazy dog 0123456"
WORDS100 = " ".join("word%d" % i for i in range(100))
REGEX = r"/(\w+) (\d+)$/"


def expected(program, key, n):
    """What a loop of n iterations leaves behind, as the program reports it."""
    if key == "len":
        return "20" + TEXT20
    if key == "tokens":
        return "100"
    if key == "regex":
        # The count of matches and the first group; KVIrc's regular-expression match answers
        # only whether it matched.
        return "1" if program == "kvirc" else "1 dog"
    return str(n)   # the counter, the table's size, the last value found or returned


def check(program, key, n, got):
    want = expected(program, key, n)
    if got != want:
        raise RuntimeError("%s: the %s loop of %d iterations left %r, not %r"
                           % (program, key, n, got, want))


# Each loop sets %bench_ms to its time in milliseconds and %bench_check to its result. $1 is
# the number of iterations.
ALIASES = [
    "bench_empty { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i }"
    " | set %bench_ms $calc($ticks - %t) | set %bench_check %i }",
    "bench_len { var %i = 0 | var %n = $1 | var %s = " + TEXT20 + " | var %x | var %t = $ticks"
    " | while (%i < %n) { inc %i | var %x = $len(%s) $+ %s } | set %bench_ms $calc($ticks - %t)"
    " | set %bench_check %x }",
    "bench_hadd { if ($hget(bench)) hfree bench | hmake bench 1000 | var %i = 0 | var %n = $1 | var %t = $ticks"
    " | while (%i < %n) { inc %i | hadd bench k $+ %i %i }"
    " | set %bench_ms $calc($ticks - %t) | set %bench_check $hget(bench,0) }",
    "bench_hget { var %i = 0 | var %n = $1 | var %x | var %t = $ticks"
    " | while (%i < %n) { inc %i | var %x = $hget(bench,k $+ %i) }"
    " | set %bench_ms $calc($ticks - %t) | set %bench_check %x }",
    "bench_tokens { var %i = 0 | var %n = $1 | var %x | var %t = $ticks | while (%i < %n) { inc %i"
    " | tokenize 32 %bench_words | var %x = $0 } | set %bench_ms $calc($ticks - %t)"
    " | set %bench_check %x }",
    "bench_regex { var %i = 0 | var %n = $1 | var %s = " + TEXT50 + " | var %x | var %t = $ticks"
    " | while (%i < %n) { inc %i | var %x = $regex(%s," + REGEX + ") }"
    " | set %bench_ms $calc($ticks - %t) | set %bench_check %x $regml(1) }",
    "bench_alias { var %i = 0 | var %n = $1 | var %x | var %t = $ticks"
    " | while (%i < %n) { inc %i | var %x = $twice(%i) }"
    " | set %bench_ms $calc($ticks - %t) | set %bench_check %x }",
    "twice { return $1 }",
    "bench_drawtext { var %i = 0 | var %n = $1 | var %t = $ticks | while (%i < %n) { inc %i"
    " | drawtext -n @p 1 1 1 text } | set %bench_ms $calc($ticks - %t) | set %bench_check %i }",
]


def varn_loop(v, key, n):
    """Runs one loop of n iterations; its milliseconds, after checking its result."""
    if key == "hget":
        # The table holds exactly the keys looked up.
        varn_loop(v, "hadd", n)
    if v.cmd("/bench_%s %d" % (key, n)) != 1:
        raise RuntimeError("the loop failed: " + key)
    check("varn", key, n, v.eval("%bench_check")[1])
    return float(v.eval("%bench_ms")[1])


def run_varn(iterations, min_ms):
    v = varn_e2e.Varn("bench_script_loops")
    with open(os.path.join(v.folder, "aliases.ini"), "w", newline="\r\n") as f:
        f.write("[aliases]\n")
        for i, line in enumerate(ALIASES):
            f.write("n%d=%s\n" % (i, line))
    try:
        v.start()
        pid = find_pid(os.path.join(v.folder, "varn.exe"))
        for line in ("/set %bench_words " + WORDS100, "/window -p @p 0 0 200 100"):
            if v.cmd(line) != 1:
                raise RuntimeError("the command failed: " + line)
        before = status_kb(pid, "VmRSS")
        r = {}
        for key in WORKLOADS:
            n = iterations
            ms = varn_loop(v, key, n)
            # Longer runs until one lasts min_ms: $ticks moves in steps of about 16 ms.
            while ms < min_ms and n < 100000000:
                n = int(n * min(10.0, max(2.0, 1.2 * min_ms / max(ms, 16.0))))
                ms = varn_loop(v, key, n)
            r[key] = ms * 1000.0 / n
            r["n_" + key] = n
        # The empty loop again, after the others: memory taken by a loop shows as growth here.
        middle = status_kb(pid, "VmRSS")
        varn_loop(v, "empty", r["n_empty"])
        after = status_kb(pid, "VmRSS")
        r["rss_before"], r["rss_middle"], r["rss_after"] = before, middle, after
        v.close(120)
        return r
    finally:
        v.kill()


# ---- the yardsticks
# Each writes "key milliseconds result" lines and then "done" to OUT.

KVS = r"""
%t = $hptimestamp
%i = 0
while(%i < %n) { %i++; }
%out = "empty $($($hptimestamp - %t) * 1000) %i$lf"
%s = "abcdefghijklmnopqrst"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %x = $str.len(%s)%s; }
%out .= "len $($($hptimestamp - %t) * 1000) %x$lf"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %h{"k%i"} = %i; }
%out .= "hadd $($($hptimestamp - %t) * 1000) %h{}#$lf"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %x = %h{"k%i"}; }
%out .= "hget $($($hptimestamp - %t) * 1000) %x$lf"
%w = "WORDS"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %a = $str.split(" ",%w); %x = %a[]#; }
%out .= "tokens $($($hptimestamp - %t) * 1000) %x$lf"
%s = "TEXT50"
%i = 0
%t = $hptimestamp
while(%i < %n) { %i++; %x = $str.match("(\\w+) (\\d+)\$",%s,r); }
%out .= "regex $($($hptimestamp - %t) * 1000) %x$lf"
%out .= "done$lf"
file.write "OUT" %out
"""

PERL = r"""
use strict; use Time::HiRes qw(time);
my $n = N; my (%r, %c); my ($t, $i, $x, %h);
$t = time; for ($i = 0; $i < $n; ) { $i++ } $r{empty} = time - $t; $c{empty} = $i;
my $s = "abcdefghijklmnopqrst";
$t = time; for ($i = 0; $i < $n; ) { $i++; $x = length($s) . $s } $r{len} = time - $t; $c{len} = $x;
$t = time; for ($i = 0; $i < $n; ) { $i++; $h{"k$i"} = $i } $r{hadd} = time - $t; $c{hadd} = scalar(keys %h);
$t = time; for ($i = 0; $i < $n; ) { $i++; $x = $h{"k$i"} } $r{hget} = time - $t; $c{hget} = $x;
my $w = "WORDS";
$t = time; for ($i = 0; $i < $n; ) { $i++; my @a = split / /, $w; $x = scalar @a } $r{tokens} = time - $t; $c{tokens} = $x;
$s = "TEXT50"; my $g;
$t = time; for ($i = 0; $i < $n; ) { $i++; $x = ($s =~ /(\w+) (\d+)$/); $g = $1 } $r{regex} = time - $t; $c{regex} = ($x ? 1 : 0) . " $g";
open(my $f, ">", "OUT.part"); print $f "$_ " . ($r{$_} * 1000) . " $c{$_}\n" for keys %r; print $f "done\n"; close $f;
rename("OUT.part", "OUT");
"""

PYTHON = r"""
import os, re, time
n = N; r = {}; c = {}; h = {}
t = time.perf_counter(); i = 0
while i < n: i += 1
r["empty"] = time.perf_counter() - t; c["empty"] = i
s = "abcdefghijklmnopqrst"; t = time.perf_counter(); i = 0
while i < n: i += 1; x = str(len(s)) + s
r["len"] = time.perf_counter() - t; c["len"] = x
t = time.perf_counter(); i = 0
while i < n: i += 1; h["k%d" % i] = i
r["hadd"] = time.perf_counter() - t; c["hadd"] = len(h)
t = time.perf_counter(); i = 0
while i < n: i += 1; x = h.get("k%d" % i)
r["hget"] = time.perf_counter() - t; c["hget"] = x
w = "WORDS"; t = time.perf_counter(); i = 0
while i < n: i += 1; x = len(w.split(" "))
r["tokens"] = time.perf_counter() - t; c["tokens"] = x
s = "TEXT50"; t = time.perf_counter(); i = 0
while i < n: i += 1; x = re.search(r"(\w+) (\d+)$", s)
r["regex"] = time.perf_counter() - t; c["regex"] = "%d %s" % (1 if x else 0, x.group(1) if x else "")
with open("OUT.part", "w") as f:
    for k, v in r.items(): f.write("%s %f %s\n" % (k, v * 1000, c[k]))
    f.write("done\n")
os.rename("OUT.part", "OUT")
"""


def fill(template, iterations, out):
    return (template.replace("WORDS", WORDS100).replace("TEXT50", TEXT50)
            .replace("OUT", out).replace("N;", "%d;" % iterations))


def read_figures(program, path, iterations):
    """The "key milliseconds result" lines as microseconds per iteration, each result
    checked."""
    r = {}
    with open(path) as f:
        lines = f.read().splitlines()
    if "done" not in lines:
        raise RuntimeError("%s: its loops did not finish: %r" % (program, lines))
    for line in lines:
        words = line.split(" ", 2)
        if len(words) == 3:
            check(program, words[0], iterations, words[2])
            r[words[0]] = float(words[1]) * 1000.0 / iterations
    if set(r) != set(WORKLOADS[:6]):
        raise RuntimeError("%s: figures for %s only" % (program, ", ".join(sorted(r))))
    return r


def wait_for(program, path, proc, limit):
    """Waits until the file ends with "done"; fails when the program ends or the time runs
    out first."""
    end = time.time() + limit
    while time.time() < end:
        try:
            with open(path) as f:
                if f.read().endswith("done\n"):
                    return
        except OSError:
            pass
        if proc.poll() is not None:
            raise RuntimeError("%s ended (exit code %s) before its loops finished"
                               % (program, proc.returncode))
        time.sleep(0.2)
    raise RuntimeError("%s did not finish its loops in %d s" % (program, limit))


def stop(proc):
    """Ends a yardstick this bench started (KVIrc ignores SIGTERM)."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, 9)
        except OSError:
            proc.kill()
    proc.wait()


def run_kvirc(iterations):
    """KVIrc in a scratch home: the configuration file names a local folder that the bench
    makes, with the nickname set, so that no first-run wizard asks anything; the loops are
    parsed at start-up (-e), on a display of its own."""
    home = tempfile.mkdtemp(prefix="bench_kvirc_")
    local = os.path.join(home, "kvirc")
    os.makedirs(os.path.join(local, "config"))
    rc = os.path.join(home, "kvirc.rc")
    with open(rc, "w") as f:
        f.write("# KVIrc configuration file\n[Main]\nLocalKvircDirectory=%s\nSourcesDate=%s\n"
                % (local, KVIRC_SOURCES_DATE))
    with open(os.path.join(local, "config", "main.kvc"), "w") as f:
        f.write("[User]\nstringNickname1=KvBench\n")
    out = os.path.join(home, "out.txt")
    script = os.path.join(home, "loops.kvs")
    with open(script, "w") as f:
        f.write("%n = " + str(iterations) + "\n" + fill(KVS, iterations, out))
    xvfb, display = start_xvfb()
    env = dict(os.environ, HOME=home, DISPLAY=display, XDG_CONFIG_HOME=home,
               XDG_DATA_HOME=home, XDG_CACHE_HOME=home, XDG_RUNTIME_DIR=home,
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    proc = subprocess.Popen(["kvirc", "-f", "-n", rc, "-e", "parse " + script], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for("kvirc", out, proc, 600)
        return read_figures("kvirc", out, iterations)
    finally:
        stop(proc)
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


# The build date KVIrc writes into its configuration file after its wizard; with another date
# it would ask again.
KVIRC_SOURCES_DATE = 538312962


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
        end = time.time() + 300
        while time.time() < end and not os.path.exists(out):
            # Its screen is read and dropped, so that it never waits on a full terminal.
            if select.select([fd], [], [], 0.2)[0]:
                try:
                    os.read(fd, 65536)
                except OSError:
                    break
        if not os.path.exists(out):
            raise RuntimeError("irssi did not finish its loops")
        return read_figures("irssi", out, iterations)
    finally:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        os.close(fd)
        shutil.rmtree(folder, ignore_errors=True)


def run_hexchat(iterations):
    """As bench/flood.py starts it: as the unprivileged user "benchuser", the configuration
    of its own, on a display of its own; its Python plug-in loads the loops at start-up."""
    user = pwd.getpwnam(HEXCHAT_USER)
    home = tempfile.mkdtemp(prefix="bench_hexchat_")
    config = os.path.join(home, "config")
    addons = os.path.join(config, "addons")
    os.makedirs(addons)
    with open(os.path.join(config, "hexchat.conf"), "w") as f:
        f.write(HEXCHAT_CONF)
    open(os.path.join(config, "sound.conf"), "w").close()
    out = os.path.join(home, "out.txt")
    with open(os.path.join(addons, "loops.py"), "w") as f:
        f.write('__module_name__ = "loops"\n__module_version__ = "1"\n'
                '__module_description__ = "loops"\n' + fill(PYTHON, iterations, out))
    for folder, _, files in os.walk(home):
        os.chown(folder, user.pw_uid, user.pw_gid)
        for name in files:
            os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)
    os.chmod(home, 0o700)
    xvfb, display = start_xvfb()
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": display,
           "LANG": "C.UTF-8", "XDG_CONFIG_HOME": home, "XDG_DATA_HOME": home,
           "XDG_CACHE_HOME": home, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1"}
    proc = subprocess.Popen(["runuser", "-u", HEXCHAT_USER, "--", "env"] +
                            ["%s=%s" % kv for kv in env.items()] +
                            ["hexchat", "-a", "-d", config], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        wait_for("hexchat", out, proc, 600)
        return read_figures("hexchat", out, iterations)
    finally:
        stop(proc)
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


HEXCHAT_PYTHON = "/usr/lib/x86_64-linux-gnu/hexchat/plugins/python.so"


def missing(peer):
    """Why a yardstick cannot run here; None when it can."""
    if peer == "kvirc":
        return None if shutil.which("kvirc") else "kvirc is not installed"
    if peer == "irssi":
        return None if shutil.which("irssi") else "irssi is not installed"
    if not shutil.which("hexchat"):
        return "hexchat is not installed"
    if not os.path.exists(HEXCHAT_PYTHON):
        return "HexChat's Python plug-in (%s) is not installed" % HEXCHAT_PYTHON
    try:
        pwd.getpwnam(HEXCHAT_USER)
    except KeyError:
        return "the user %s is missing" % HEXCHAT_USER
    return None


RUNNERS = {"kvirc": run_kvirc, "irssi": run_irssi, "hexchat": run_hexchat}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--iterations", type=int, default=100000)
    parser.add_argument("--min-ms", type=float, default=500.0,
                        help="Varn's loops run again with more iterations until one lasts this "
                             "long (0: each once, with --iterations)")
    parser.add_argument("--only", default="varn," + ",".join(PEERS),
                        help="the programs to run, separated by commas")
    args = parser.parse_args()
    chosen = [p for p in args.only.split(",") if p]
    for p in chosen:
        if p not in ["varn"] + PEERS:
            parser.error("no program %r (varn, %s)" % (p, ", ".join(PEERS)))
    cannot = [(p, missing(p)) for p in chosen if p in PEERS and missing(p)]
    for p, why in cannot:
        print("%s cannot run: %s (bench/setup installs the yardsticks)" % (p, why))
    if cannot:
        return 2
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    print("load average before: %.2f" % os.getloadavg()[0], flush=True)
    medians = {}
    if "varn" in chosen:
        varn_e2e.isolate()
        try:
            runs = []
            for n in range(args.runs):
                r = run_varn(args.iterations, args.min_ms)
                runs.append(r)
                print("varn run %d: " % (n + 1) + ", ".join(
                    "%s %.2f us (%d steps)" % (k, r[k], r["n_" + k]) for k in WORKLOADS) +
                    "; resident %d kB before, %d kB after the loops, %d kB after the empty loop"
                    " again" % (r["rss_before"], r["rss_middle"], r["rss_after"]), flush=True)
            medians["varn"] = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
        finally:
            varn_e2e.release()
    for name in PEERS:
        if name not in chosen:
            continue
        runs = []
        for n in range(args.runs):
            r = RUNNERS[name](args.iterations)
            runs.append(r)
            print("%s run %d: " % (name, n + 1) + ", ".join(
                "%s %.3f us" % (k, r[k]) for k in WORKLOADS if k in r), flush=True)
        medians[name] = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
    print("microseconds a step, the median of %d run(s):" % args.runs)
    print("%-8s" % "" + "".join("%10s" % k for k in WORKLOADS))
    for name, figures in medians.items():
        print("%-8s" % name + "".join("%10.3f" % figures[k] if k in figures else "%10s" % "-"
                                      for k in WORKLOADS))
    varn = medians.get("varn")
    if varn:
        for name, figures in medians.items():
            if name == "varn":
                continue
            print("varn / %s: " % name + ", ".join(
                "%s %.2f" % (k, varn[k] / figures[k]) for k in WORKLOADS
                if k in figures and figures[k] > 0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
