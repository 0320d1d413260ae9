"""Runs the unit tests (one GoogleTest program under Wine) in a few processes, a shard each.

  unit_shards.py plan --exe varn_tests.exe --out DIR --shards N
      lists the tests, groups them by suite and deals the suites out to N shards so that the
      shards take about the same time (by the suites' times of the last run, or their number
      of tests before any run); writes DIR/plan.json.
  unit_shards.py run --exe varn_tests.exe --out DIR --shard K [--timeout S]
      runs shard K's suites in one process and reports every failed test by name. A test that
      ends its process (a crash) or hangs for S seconds is named, and the shard's remaining
      tests go on in a new process. The suites' times go to DIR/times-K.json for the next
      plan; the full output to DIR/shard-K.log; the failed tests' names to DIR/failed-K.txt.
  unit_shards.py run --exe varn_tests.exe --out DIR --filter PATTERN
      runs the tests a GoogleTest filter selects, in the same way (one shard of its own).

Exit code: 0 when every test passed (or was skipped), 1 otherwise.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import time

# The marks are looked for anywhere in a line: Wine's messages (a sound library's among them)
# share the output and may end without a line break, in front of a mark.
RUN = re.compile(r"\[ RUN      \] (\S+)")
# A parameterised test's name is followed by ", where GetParam() = ..." before its time.
OK = re.compile(r"\[       OK \] ([^\s,]+).* \((\d+) ms\)")
FAILED = re.compile(r"\[  FAILED  \] ([^\s,]+).* \((\d+) ms\)")
SKIPPED = re.compile(r"\[  SKIPPED \] ([^\s,]+).* \((\d+) ms\)")
# Each process's start (the program's own set-up under Wine), counted against a shard's time.
START_MS = 1500
# Starts of a test process tried again before the shard reports that it cannot start.
START_RETRIES = 5
# The Windows command line holds at most 32,767 characters: a longer filter is cut in parts.
FILTER_MAX = 24000


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def wine_command(exe):
    """The program under the project's Wine settings (scripts/env.sh), in this process id."""
    return ["bash", "-c", 'source "$0/scripts/env.sh" && exec wine "$@"', ROOT, exe]


def list_tests(exe):
    """The tests in run order, as (suite, test) pairs."""
    for attempt in range(3):
        result = subprocess.run(wine_command(exe) + ["--gtest_list_tests"], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
        text = result.stdout.decode("utf-8", "replace")
        tests = []
        suite = None
        for line in text.splitlines():
            if not line.strip():
                continue
            if not line.startswith(" "):
                suite = line.split()[0].rstrip(".")
            elif suite:
                tests.append((suite, line.split()[0]))
        if tests:
            return tests
        time.sleep(1)   # Wine now and then fails to start a program under load
    raise RuntimeError("the unit test program listed no tests (exit code %d)" % result.returncode)


def read_times(out):
    """The suites' times in ms: the kept table updated with the last run's shard files."""
    path = os.path.join(out, "times.json")
    times = {}
    try:
        with open(path) as f:
            times = json.load(f)
    except (OSError, ValueError):
        pass
    for name in sorted(os.listdir(out)) if os.path.isdir(out) else []:
        if name.startswith("times-") and name.endswith(".json"):
            try:
                with open(os.path.join(out, name)) as f:
                    times.update(json.load(f))
            except (OSError, ValueError):
                pass
            os.remove(os.path.join(out, name))
    with open(path, "w") as f:
        json.dump(times, f, indent=0, sort_keys=True)
    return times


def plan(args):
    os.makedirs(args.out, exist_ok=True)
    tests = list_tests(args.exe)
    suites = {}
    for suite, test in tests:
        suites.setdefault(suite, []).append(test)
    times = read_times(args.out)
    known = [times[s] / len(t) for s, t in suites.items() if s in times and t]
    per_test = sorted(known)[len(known) // 2] if known else 100
    cost = {s: times.get(s, per_test * len(t)) for s, t in suites.items()}
    # The longest suites first, each to the shard with the least time so far.
    shards = [{"suites": [], "ms": 0} for _ in range(args.shards)]
    for suite in sorted(suites, key=lambda s: (-cost[s], s)):
        least = min(shards, key=lambda s: s["ms"])
        least["suites"].append(suite)
        least["ms"] += cost[suite]
    # Within a shard the suites keep the program's own order.
    order = {s: i for i, s in enumerate(suites)}
    for shard in shards:
        shard["suites"].sort(key=order.get)
        shard["tests"] = ["%s.%s" % (s, t) for s in shard["suites"] for t in suites[s]]
    with open(os.path.join(args.out, "plan.json"), "w") as f:
        json.dump({"shards": shards}, f, indent=1)
    for k, shard in enumerate(shards, 1):
        print("shard %d: %d suites, %d tests, about %.1f s"
              % (k, len(shard["suites"]), len(shard["tests"]), shard["ms"] / 1000.0))
    return 0


def filters_for(names, suites=None):
    """GoogleTest filters that select the names (whole suites where all of a suite is asked),
    each short enough for one command line."""
    patterns = [s + ".*" for s in suites] if suites is not None else list(names)
    parts, part = [], []
    for p in patterns:
        if part and len(":".join(part + [p])) > FILTER_MAX:
            parts.append(":".join(part))
            part = []
        part.append(p)
    if part:
        parts.append(":".join(part))
    return parts


class Results:
    def __init__(self):
        self.passed, self.skipped, self.failed = [], [], []
        self.crashed = {}      # test -> what happened to its process
        self.blocks = {}       # test -> its output, kept for failed tests
        self.suite_ms = {}
        self.process_errors = []

    def done(self):
        return set(self.passed) | set(self.skipped) | set(self.failed) | set(self.crashed)


def run_process(exe, filter_text, log, results, timeout, cwd):
    """Runs one process over the filter; returns the test it died or hung in (or None) and
    whether any test began. Output goes through a file: a background process that
    Wine starts on the way inherits the program's handles and would hold a pipe open."""
    out_path = os.path.join(cwd, "output.txt")
    with open(out_path, "wb") as out:
        proc = subprocess.Popen(wine_command(exe) + ["--gtest_filter=" + filter_text],
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                cwd=cwd)
    current, block, offset, pending = None, [], 0, b""
    last_progress = time.monotonic()
    hung = False
    ran_any = False

    def consume(data):
        nonlocal current, block, last_progress, ran_any
        for raw in data.split(b"\n"):
            line = raw.decode("utf-8", "replace").rstrip("\r")
            log.write(line + "\n")
            m = RUN.search(line)
            if m:
                ran_any = True
                current, block = m.group(1), [line]
                last_progress = time.monotonic()
                continue
            if current:
                block.append(line)
            for pattern, kind in ((OK, "passed"), (FAILED, "failed"), (SKIPPED, "skipped")):
                m = pattern.search(line)
                if m and m.group(1) == current:
                    getattr(results, kind).append(current)
                    if kind == "failed":
                        results.blocks[current] = "\n".join(block)
                    suite = current.split(".")[0]
                    results.suite_ms[suite] = results.suite_ms.get(suite, 0) + int(m.group(2))
                    current, block = None, []
                    last_progress = time.monotonic()
                    break

    while True:
        finished = proc.poll() is not None
        with open(out_path, "rb") as f:
            f.seek(offset)
            data = f.read()
        offset += len(data)
        data = pending + data
        lines, _, pending = data.rpartition(b"\n")
        if lines or _:
            consume(lines)
        if finished:
            if pending:
                consume(pending)
            break
        if current and time.monotonic() - last_progress > timeout:
            hung = True
            proc.kill()
            proc.wait()
            continue
        time.sleep(0.2)
    log.flush()
    if current:
        if hung:
            what = "hung for %d s and was ended" % timeout
        elif proc.returncode < 0:
            what = "ended the process (killed by signal %d)" % -proc.returncode
        else:
            what = "ended the process (exit code %s)" % hex(proc.returncode & 0xffffffff)
        results.crashed[current] = what
        results.blocks[current] = "\n".join(block)
        suite = current.split(".")[0]
        results.suite_ms[suite] = results.suite_ms.get(suite, 0) + timeout * 1000
    return current, ran_any, proc.returncode


class Isolation:
    """A Wine prefix and a display of the shard's own, so that shards running at the same time
    share no keyboard focus, pointer, clipboard or foreground window. The prefix is a copy of
    the project's: its files are hard links (nothing changes them in place) but for the
    registry, which the Wine server rewrites."""

    def __init__(self, out, tag):
        self.prefix = os.path.join(out, "wine-" + tag)
        self.xvfb = None
        self.env = dict(os.environ)

    def __enter__(self):
        template = self.env.get("WINEPREFIX") or os.path.join(ROOT, ".wine")
        subprocess.run(["rm", "-rf", self.prefix], check=True)
        if subprocess.run(["cp", "-al", template, self.prefix]).returncode != 0:
            # Hard links need one file system: a plain copy otherwise.
            subprocess.run(["rm", "-rf", self.prefix], check=True)
            subprocess.run(["cp", "-a", template, self.prefix], check=True)
        for name in os.listdir(template):
            if name.endswith(".reg"):
                os.remove(os.path.join(self.prefix, name))
                subprocess.run(["cp", "-p", os.path.join(template, name), self.prefix], check=True)
        for name in ("wineserver",):
            try:
                os.remove(os.path.join(self.prefix, name))
            except OSError:
                pass
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number or self.xvfb.poll() is not None:
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        os.environ["WINEPREFIX"] = self.prefix
        # A test process that can make no window stops before its first test (exit code 3).
        os.environ["VARN_TESTS_DISPLAY_CHECK"] = "1"
        # The shard's Wine server, kept running between its processes.
        subprocess.run(["bash", "-c", 'source "$0/scripts/env.sh" && wineserver -p', ROOT],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        subprocess.run(["bash", "-c", 'source "$0/scripts/env.sh" && wineserver -k', ROOT],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        os.environ.clear()
        os.environ.update(self.env)
        subprocess.run(["rm", "-rf", self.prefix])
        return False


def run(args):
    # ctest ends a test that outlives its bound with SIGTERM: the shard's server, display and
    # prefix go all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if args.shared:
        return run_tests(args)
    tag = "filter" if args.filter else str(args.shard)
    os.makedirs(args.out, exist_ok=True)
    with Isolation(args.out, tag):
        return run_tests(args)


def run_tests(args):
    os.makedirs(args.out, exist_ok=True)
    if args.filter:
        tag = "filter"
        names = [s + "." + t for s, t in list_tests(args.exe)
                 if fnmatch_filter(s + "." + t, args.filter)]
        suites = None
    else:
        tag = str(args.shard)
        with open(os.path.join(args.out, "plan.json")) as f:
            shard = json.load(f)["shards"][args.shard - 1]
        names, suites = shard["tests"], shard["suites"]
    cwd = os.path.join(args.out, "shard-" + tag)
    os.makedirs(cwd, exist_ok=True)
    results = Results()
    start = time.monotonic()
    with open(os.path.join(args.out, "shard-%s.log" % tag), "w") as log:
        todo = filters_for(names, suites)
        start_failures = 0
        while todo:
            filter_text = todo.pop(0)
            failed_before = len(results.failed)
            died_in, ran_any, code = run_process(args.exe, filter_text, log, results,
                                                 args.timeout, cwd)
            part = [n for n in names if fnmatch_filter(n, filter_text)]
            if not ran_any and code != 0:
                # Wine now and then fails to start a program under load, or gives up waiting
                # for the desktop's first start (exit code 3, from the test program's display
                # check): tried again a few times, waiting longer each time.
                start_failures += 1
                if start_failures <= START_RETRIES:
                    todo.insert(0, filter_text)
                    time.sleep(2 * start_failures)
                else:
                    results.process_errors.append(
                        "the program did not start (exit code %s); see the whole output"
                        % hex(code & 0xffffffff))
                continue
            start_failures = 0
            if died_in:
                # The rest of this part goes on in a new process, by name.
                left = [n for n in part if n not in results.done()]
                todo = filters_for(left) + todo
            elif code != 0 and len(results.failed) == failed_before:
                results.process_errors.append(
                    "the process ended with exit code %s after its last test"
                    % hex(code & 0xffffffff))
    elapsed = time.monotonic() - start
    missing = [n for n in names if n not in results.done()]
    if not args.filter:
        with open(os.path.join(args.out, "times-%s.json" % tag), "w") as f:
            json.dump({s: ms + START_MS for s, ms in results.suite_ms.items()}, f)
    bad = results.failed + list(results.crashed) + missing
    failed_run = bool(bad or results.process_errors)
    with open(os.path.join(args.out, "failed-%s.txt" % tag), "w") as f:
        f.write("".join(n + "\n" for n in bad))
    for name in results.failed + list(results.crashed):
        print(results.blocks.get(name, ""))
        print()
    print("unit tests%s: %d run in %.1f s, %d passed, %d skipped, %d failed"
          % ("" if args.filter else " of shard %s" % tag, len(results.done()), elapsed,
             len(results.passed), len(results.skipped), len(bad)))
    for name in results.failed:
        print("FAILED   %s" % name)
    for name, what in results.crashed.items():
        print("CRASHED  %s: it %s; the tests after it ran in a new process" % (name, what))
    for name in missing:
        print("NOT RUN  %s" % name)
    for error in results.process_errors:
        print("ERROR    %s" % error)
    if failed_run:
        print("The whole output: %s" % os.path.join(args.out, "shard-%s.log" % tag))
    if bad:
        print("One test again: source scripts/env.sh && source scripts/display.sh && "
              "wine build/tests/varn_tests.exe --gtest_filter='%s'" % bad[0])
    return 1 if failed_run else 0


def fnmatch_filter(name, filter_text):
    """Whether GoogleTest's filter (patterns with * and ?, ':' between them, '-' before the
    negative ones) selects the name."""
    import fnmatch
    positive, _, negative = filter_text.partition("-")
    pos = [p for p in positive.split(":") if p] or ["*"]
    neg = [p for p in negative.split(":") if p]
    return (any(fnmatch.fnmatchcase(name, p) for p in pos)
            and not any(fnmatch.fnmatchcase(name, p) for p in neg))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("action", choices=["plan", "run"])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--shards", type=int, default=8)
    parser.add_argument("--shard", type=int)
    parser.add_argument("--filter")
    parser.add_argument("--shared", action="store_true",
                        help="run in the environment's Wine prefix and display")
    parser.add_argument("--timeout", type=int, default=120,
                        help="seconds a test may run before its process is ended")
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    args.out = os.path.abspath(args.out)
    return plan(args) if args.action == "plan" else run(args)


if __name__ == "__main__":
    sys.exit(main())
