"""Custom script dialogs in the running program: a loaded script file holds dialog tables;
/dialog -m opens one with the table's controls, clicks on its buttons raise the DIALOG event,
/did changes a list that $did reads back, a modal $dialog returns its result, and the
refusals are printed as the user sees them."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

TITLE = "Dialog test"

SCRIPT = [
    "dialog demo {",
    "  title \"" + TITLE + "\"",
    "  size -1 -1 170 110",
    "  text \"Pick one:\", 1, 5 5 100 10",
    "  list 2, 5 18 100 40, size",
    "  edit \"start\", 3, 5 62 100 12, result",
    "  check \"&Keep\", 4, 110 5 50 10",
    "  button \"OK\", 5, 120 90 40 12, ok default",
    "  button \"Cancel\", 6, 70 90 40 12, cancel",
    "}",
    "dialog nosize {",
    "  button \"OK\", 1, 1 1 10 10, ok",
    "}",
    "on *:dialog:demo:sclick:*:set %log %log $devent $+ / $+ $did",
]


def write_lines(path, lines, section=None):
    with open(path, "w", newline="\r\n") as f:
        if section:
            f.write(section + "\n")
        for line in lines:
            f.write(line + "\n")


class ScriptDialogsTest(varn_e2e.VarnTest):
    def start(self):
        ini = {"options": {"n0": "0", "n2": "0,0", "n7": "0"},
               "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "dialogs.vrn"},
               "warn": {"script": "off"}}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        write_lines(os.path.join(v.folder, "dialogs.vrn"), SCRIPT)
        write_lines(os.path.join(v.folder, "remote.ini"), [], "[users]")
        return v.start()

    def drive(self, v, *args):
        r = v.ctl("dialog", TITLE, *args)
        self.assertEqual(0, r.returncode, r.stderr)
        return r.stdout.replace("\r", "").strip()

    def value(self, v, text, expected, timeout=30):
        varn_e2e.wait_until(lambda: v.eval(text)[1] == expected, timeout)
        self.assertEqual(expected, v.eval(text)[1], text)

    def status_lines(self, v):
        n, text = v.eval("$line(Status Window,0)")
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, count + 1)]

    def test_the_table_opens_and_clicks_raise_dialog_events(self):
        v = self.start()
        self.assertEqual(1, v.cmd("/dialog -m demo demo"))
        self.drive(v, "wait")
        # The controls carry the table's texts under the table's ids plus 6000.
        self.assertEqual("Pick one:", self.drive(v, "gettext", 6001))
        self.assertEqual("start", self.drive(v, "gettext", 6003))
        self.assertEqual("OK", self.drive(v, "gettext", 6005))
        self.assertEqual("1", self.drive(v, "visible", 6002))

        self.drive(v, "click", 6004)
        self.value(v, "%log", "sclick/4")
        self.assertEqual("1", v.eval("$did(demo,4).state")[1])

        self.assertEqual(1, v.cmd("/did -a demo 2 alpha"))
        self.assertEqual(1, v.cmd("/did -a demo 2 beta"))
        self.assertEqual("2", v.eval("$did(demo,2).lines")[1])
        self.assertEqual("beta", v.eval("$did(demo,2,2)")[1])
        self.assertEqual(1, v.cmd("/did -c demo 2 2"))
        self.assertEqual("beta", v.eval("$did(demo,2).seltext")[1])
        self.assertEqual("1", v.eval("$dialog(0)")[1])

        # OK runs its event, then ends the dialog.
        self.drive(v, "click", 6005)
        self.drive(v, "gone")
        self.value(v, "%log", "sclick/4 sclick/5")
        self.assertEqual("0", v.eval("$dialog(0)")[1])
        self.assertTrue(v.alive())

    def test_a_modal_dialog_returns_its_result(self):
        v = self.start()
        # $dialog runs until the dialog ends: the request waits while the test uses it.
        asked = subprocess.Popen(["wine", varn_e2e.VARNCTL_EXE, "eval", "< $dialog(m,demo) >"],
                                 env=varn_e2e.wine_env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, errors="replace")
        try:
            r = v.ctl("dialog", TITLE, "wait")
            if r.returncode != 0:
                asked.kill()
                out, err = asked.communicate()
                self.fail("no modal dialog: %s %s %s" % (r.stderr, out, err))
            self.drive(v, "settext", 6003, "picked")
            self.drive(v, "click", 6005)
            out, err = asked.communicate(timeout=60 * varn_e2e.PATIENCE)
        finally:
            if asked.poll() is None:
                asked.kill()
        self.assertEqual(0, asked.returncode, err)
        self.assertIn("< picked >", out)
        self.assertEqual("0", v.eval("$dialog(0)")[1])

    def test_refusals_are_printed_as_worded(self):
        v = self.start()
        self.assertEqual(1, v.cmd("/dialog -m demo demo"))
        self.assertEqual(0, v.cmd("/dialog -m demo demo"))
        self.assertEqual(0, v.cmd("/dialog -m other nosize"))
        expected = ["* /dialog: 'demo' name in use",
                    "* $dialog: 'other' invalid table, no size specified, in 'nosize'"]
        varn_e2e.wait_until(lambda: all(e in self.status_lines(v) for e in expected), 30)
        lines = self.status_lines(v)
        for e in expected:
            self.assertIn(e, lines)
        self.assertEqual("1", v.eval("$dialog(0)")[1])
        self.assertEqual(1, v.cmd("/dialog -x demo"))
        self.drive(v, "gone")


if __name__ == "__main__":
    varn_e2e.main()
