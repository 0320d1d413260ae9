"""Runs one of the benches built as a program (build/bench/varn_bench_*.exe) under Wine, in a
Wine prefix and on a display of its own as the end-to-end tests run the program, and ends with
its exit code.
Usage: python3 bench/run_program.py PROGRAM [ARGUMENTS...]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import varn_e2e  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    varn_e2e.isolate()
    try:
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        run = subprocess.run(["wine", sys.argv[1]] + sys.argv[2:], env=varn_e2e.wine_env(),
                             stdin=subprocess.DEVNULL, timeout=600)
        if run.returncode:
            print("%s ended with exit code %d" % (os.path.basename(sys.argv[1]), run.returncode))
        return run.returncode
    finally:
        varn_e2e.release()


if __name__ == "__main__":
    sys.exit(main())
