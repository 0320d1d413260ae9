"""Picture-window benchmark: a script draws into a shown picture window of 400 x 300 pixels
100,000 dots, 10,000 lines and 10,000 control-code texts (coloured lines of 100 characters,
/drawtext -p), each command showing what it changed on the screen, and times each part with
$ticks inside the script. The texts loop is timed again without the drawing, to show what the
script's own loop costs a line. --with-text runs bench_text after each run, so that the
picture and the text window are measured side by side. The loops are script loops, so the figures include the
interpreter's work for each command line, as a script's drawing does.

Usage: python3 bench/picture.py [--runs N] [--dots N] [--lines N] [--texts N] [--with-text]
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE); run it
after scripts/build (a display is started when none is set). Prints each run's rates and the
medians.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import varn_e2e  # noqa: E402

# The 100-character line: nick colours, a background, bold and underline, as text windows
# show them.
TEXT = ("$chr(3) $+ 4<nick> $+ $chr(15) hello $chr(2) $+ bold $+ $chr(2) $chr(3) $+ 12,1inverse"
        " $+ $chr(3) $chr(31) $+ under $+ $chr(31) and some plain words to fill the line up")

ALIASES = [
    "bench_run {",
    "  window -p @bench 0 0 420 340",
    "  var %t = $ticks, %i = 0",
    "  while (%i < $1) {",
    "    drawdot SWITCHES@bench $calc(%i % 16) 1 $calc(%i % 400) $calc((%i / 400) % 300)",
    "    !inc %i",
    "  }",
    "  var %dots = $calc($ticks - %t), %t = $ticks, %i = 0",
    "  while (%i < $2) {",
    "    drawline SWITCHES@bench $calc(%i % 16) 1 $calc(%i % 400) 0 $calc(399 - %i % 400) 299",
    "    !inc %i",
    "  }",
    "  var %lines = $calc($ticks - %t), %text = " + TEXT + ", %y = 0, %t = $ticks, %i = 0",
    "  while (%i < $3) {",
    "    drawtext -pSWITCHES @bench 1 Arial 9 0 %y %text",
    "    !inc %y 14",
    "    if (%y > 280) var %y = 0",
    "    !inc %i",
    "  }",
    "  var %texts = $calc($ticks - %t), %t = $ticks, %i = 0, %y = 0",
    "  while (%i < $3) {",
    "    !inc %y 14",
    "    if (%y > 280) var %y = 0",
    "    !inc %i",
    "  }",
    "  var %empty = $calc($ticks - %t)",
    "  write -c bench_result.txt %dots %lines %texts %empty",
    "}",
]


def alias_file(folder, switches):
    with open(os.path.join(folder, "aliases.ini"), "w", newline="\r\n") as f:
        f.write("[aliases]\n")
        for i, line in enumerate(ALIASES):
            f.write("n%d=%s\n" % (i, line.replace("SWITCHES@", ("-%s @" % switches) if switches else "@")
                                     .replace("SWITCHES", switches)))


def run_once(dots, lines, texts, switches, timeout=1800):
    v = varn_e2e.Varn("bench_picture")
    alias_file(v.folder, switches)
    result_path = os.path.join(v.folder, "bench_result.txt")
    try:
        v.start()
        # A timer runs the script, so that the request returns at once.
        r = v.ctl("cmd", "/timer 1 0 bench_run %d %d %d" % (dots, lines, texts), 0)
        if r.returncode != 0:
            raise RuntimeError("varnctl: " + r.stderr)
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(result_path):
                with open(result_path) as f:
                    words = f.read().split()
                if len(words) == 4:
                    break
            time.sleep(1)
        else:
            raise RuntimeError("the bench did not finish")
        ms = [int(w) for w in words]
        v.close(120)
        return {"dots": dots * 1000.0 / max(ms[0], 1), "lines": lines * 1000.0 / max(ms[1], 1),
                "texts": texts * 1000.0 / max(ms[2], 1),
                # The same loop without the drawing: what the script itself costs a line.
                "loop": texts * 1000.0 / max(ms[3], 1)}
    finally:
        v.kill()


def text_window_rate():
    """Lines per second that bench_text prints and paints into a shown text window."""
    exe = os.environ.get("VARN_BENCH_TEXT_EXE", os.path.join(ROOT, "build", "bench", "varn_bench_text.exe"))
    out = subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), exe], capture_output=True,
                         text=True, timeout=1800).stdout
    for line in out.splitlines():
        if line.startswith("lines per second:"):
            return float(line.split(":")[1])
    raise RuntimeError("bench_text printed no rate: " + out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dots", type=int, default=100000)
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--texts", type=int, default=10000)
    parser.add_argument("--with-text", action="store_true",
                        help="after each run, run bench_text (a shown text window) for its lines per second")
    parser.add_argument("--no-update", action="store_true",
                        help='draw with the switch "n": the screen is not updated')
    args = parser.parse_args()
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    varn_e2e.isolate()
    try:
        runs = []
        switches = "n" if args.no_update else ""
        for n in range(args.runs):
            r = run_once(args.dots, args.lines, args.texts, switches)
            runs.append(r)
            print("run %d: %.0f dots/s, %.0f lines/s, %.0f texts/s (the loop alone %.0f/s)"
                  % (n + 1, r["dots"], r["lines"], r["texts"], r["loop"]), flush=True)
            if args.with_text:
                r["text window"] = text_window_rate()
                print("run %d: text window %.0f lines/s" % (n + 1, r["text window"]), flush=True)
        keys = ["dots", "lines", "texts", "loop"] + (["text window"] if args.with_text else [])
        for key in keys:
            print("median %s per second: %.0f" % (key, statistics.median(r[key] for r in runs)))
    finally:
        varn_e2e.release()


if __name__ == "__main__":
    main()
