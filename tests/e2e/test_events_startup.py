"""Script files at start-up and by /load: START at start-up, LOAD then START for a loaded
script, UNLOAD, global variables kept in the variables file across a restart, and the
script warning that holds the initialization commands until "&Yes" is pressed."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

FIRST = ["on 1:LOAD:set %order %order load", "on 1:START:{", "  set %order %order start", "}"]
SECOND = ["on 1:START:set %second %second start", "on 1:LOAD:set %second %second load",
          "on 1:UNLOAD:set %gone $true"]
WARNING_TITLE = "Varn Script Warning"


def write_lines(path, lines):
    with open(path, "w", newline="\r\n") as f:
        for line in lines:
            f.write(line + "\n")


class EventsStartupTest(varn_e2e.VarnTest):
    def make(self, warn="off"):
        ini = {"rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "first.vrn"}}
        if warn:
            ini["warn"] = {"script": warn}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        write_lines(os.path.join(v.folder, "first.vrn"), FIRST)
        write_lines(os.path.join(v.folder, "second.vrn"), SECOND)
        return v

    def value(self, v, text, expected, timeout=30):
        varn_e2e.wait_until(lambda: v.eval(text)[1] == expected, timeout)
        self.assertEqual(expected, v.eval(text)[1], text)

    def status_has(self, v, text):
        n, count = v.eval("$line(Status Window,0)")
        lines = [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, int(count) + 1)]
        return any(text in line for line in lines)

    def test_start_at_start_up_and_globals_after_a_restart(self):
        v = self.make().start()
        # Files loaded at start-up run START only.
        self.value(v, "%order", "start")
        self.assertEqual(v.cmd("/set %kept a kept value"), 1)
        self.assertEqual(v.close(), 0)
        with open(os.path.join(v.folder, "remote.ini"), encoding="latin-1") as f:
            self.assertIn("%kept a kept value", f.read())

        v.log = open(os.path.join(varn_e2e.OUT, v.name + ".log"), "a")
        v.start()
        self.value(v, "%kept", "a kept value")
        self.value(v, "%order", "start start")
        self.assertEqual(v.close(), 0)

    def test_load_runs_load_then_start_and_unload_runs_unload(self):
        v = self.make().start()
        self.value(v, "%order", "start")
        self.assertEqual(v.cmd("/load -rs second.vrn"), 1)
        self.value(v, "%second", "load start")
        self.assertTrue(self.status_has(v, "*** Loaded script '"))
        self.assertEqual(v.eval("$group(0)")[1], "0")

        # Loaded again in its place: the initialization commands do not run again.
        self.assertEqual(v.cmd("/load -rs second.vrn"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.status_has(v, "*** Reloaded script '"), 10))
        time.sleep(1)
        self.value(v, "%second", "load start")

        self.assertEqual(v.cmd("/unload -rs second.vrn"), 1)
        self.value(v, "%gone", "$true")
        self.assertTrue(self.status_has(v, "*** Unloaded script '"))
        # An unknown switch and a missing file are reported.
        self.assertEqual(v.cmd("/load -x second.vrn"), 0)
        self.assertEqual(v.cmd("/load -rs nothere.vrn"), 0)
        self.assertTrue(self.status_has(v, "* /load: invalid switch"))
        self.assertTrue(self.status_has(v, "* /load: no such file"))
        self.assertEqual(v.close(), 0)

    def test_the_script_warning_waits_for_yes(self):
        v = self.make(warn=None).start()
        # START at start-up runs without asking.
        self.value(v, "%order", "start")
        self.assertEqual(v.cmd("/load -rs second.vrn"), 1)

        def warning_window():
            r = subprocess.run(["xdotool", "search", "--name", WARNING_TITLE],
                               capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None

        window = varn_e2e.wait_until(warning_window, 30)
        self.assertTrue(window, "the script warning did not appear")
        v.screenshot("warning")
        # While the question is open the LOAD commands wait.
        time.sleep(1)
        self.assertEqual(v.eval("%second")[1], "")

        def press_yes():
            subprocess.run(["xdotool", "windowfocus", "--sync", window],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+y"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            return varn_e2e.wait_until(lambda: v.eval("%second")[1] == "load start", 3)

        self.assertTrue(varn_e2e.wait_until(press_yes, 30), v.eval("%second")[1])
        self.assertIsNone(warning_window())
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
