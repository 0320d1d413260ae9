"""Custom script dialogs in the running program: a loaded script file holds dialog tables;
/dialog -m opens one with the table's controls, clicks on its buttons raise the DIALOG event,
/did changes a list that $did reads back, a modal $dialog returns its result, and the
refusals are printed as the user sees them. Pictures, text controls and links as the screen
shows them and the mouse finds them."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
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
    # Two pictures against opposite corners of their controls, a text and a link.
    "dialog pics {",
    "  title \"Pictures\"",
    "  option pixels",
    "  size -1 -1 300 200",
    "  icon \"red.bmp\", 1, 10 10 80 80, noborder left top",
    "  icon \"green.bmp\", 2, 110 10 80 80, noborder right bottom",
    "  text \"Click this text\", 3, 10 120 120 20",
    "  link \"A link to follow\", 4, 150 120 120 20",
    "  button \"OK\", 5, 200 160 60 24, ok",
    "}",
    "on *:dialog:pics:sclick:*:set %clicks %clicks $did",
    # Edit fields that /filter writes to.
    "dialog lines {",
    "  title \"Filtered lines\"",
    "  size -1 -1 200 120",
    "  edit \"\", 1, 5 5 150 60, multi",
    "  edit \"first\", 2, 5 70 150 12",
    "  list 3, 160 5 35 60",
    "  button \"OK\", 4, 120 90 40 12, ok",
    "}",
]
RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)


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

    def x_window_box(self, title):
        """The screen box of a top-level window's X window, found by its title."""
        found = varn_e2e.wait_until(lambda: input_keys.xdotool(
            "search", "--onlyvisible", "--name", "^%s$" % title).split("\n")[0], 20)
        self.assertTrue(found, "no X window %r" % title)
        out = subprocess.run(["xwininfo", "-id", found], capture_output=True, text=True,
                             timeout=20).stdout
        values = dict(line.strip().partition(":")[::2] for line in out.split("\n") if ":" in line)
        left = int(values["Absolute upper-left X"])
        top = int(values["Absolute upper-left Y"])
        return left, top, left + int(values["Width"]), top + int(values["Height"])

    def test_pictures_text_clicks_and_links_as_the_mouse_finds_them(self):
        v = self.start()
        for name, colour in (("red.bmp", RED), ("green.bmp", GREEN)):
            chrome_screen.write_bmp(os.path.join(v.folder, name), 20, 20, lambda x, y: colour)
        self.assertEqual(1, v.cmd("/dialog -m pics pics"))
        self.assertEqual(0, v.ctl("dialog", "Pictures", "wait").returncode)
        whole = self.x_window_box("Pictures")
        screen = chrome_screen.grab("pictures")
        red = chrome_screen.bounds(screen.points(RED, whole))
        green = chrome_screen.bounds(screen.points(GREEN, whole))
        self.assertIsNotNone(red)
        self.assertIsNotNone(green)
        # Each picture at its size, the red one in the upper left corner of its control and
        # the green one in the lower right corner of its own.
        self.assertEqual((red[2] - red[0], red[3] - red[1]), (20, 20))
        self.assertEqual((green[2] - green[0], green[3] - green[1]), (20, 20))
        self.assertEqual((green[0] - red[0], green[1] - red[1]), (170 - 10, 70 - 10))
        left, top = red[0] - 10, red[1] - 10   # the dialog's client area

        # A click on the text is a click on the text control.
        chrome_screen.click(left + 30, top + 128)
        self.value(v, "%clicks", "3")

        # The link is underlined while the mouse is over it.
        link = (left + 150, top + 120, left + 270, top + 140)

        def blue():
            return len(chrome_screen.grab("link").points(BLUE, link))
        input_keys.xdotool("mousemove", "--sync", left + 250, top + 60)
        plain = blue()
        self.assertGreater(plain, 0)
        input_keys.xdotool("mousemove", "--sync", left + 160, top + 128)
        self.assertTrue(varn_e2e.wait_until(lambda: blue() > plain + 20, 20))
        input_keys.xdotool("mousemove", "--sync", left + 250, top + 60)
        self.assertTrue(varn_e2e.wait_until(lambda: blue() == plain, 20))
        self.assertEqual(v.eval("%clicks"), (1, "3"))
        self.assertEqual(1, v.cmd("/dialog -x pics"))
        self.assertEqual(v.close(), 0)

    def test_filter_writes_into_edit_fields(self):
        v = self.start()
        with open(os.path.join(v.folder, "source.txt"), "w", newline="\r\n") as f:
            f.write("keep one\ndrop this\nkeep two\n")
        self.assertEqual(1, v.cmd("/dialog -m lines lines"))
        self.assertEqual("", self.drive_titled(v, "Filtered lines", "gettext", 6001))
        rows = [
            # the command, the control, its lines afterwards
            ("/filter -fo source.txt lines 1 keep*", 1, ["keep one", "keep two"]),
            ("/filter -fo source.txt lines 1 *two", 1, ["keep one", "keep two", "keep two"]),
            ("/filter -foc source.txt lines 1 drop*", 1, ["drop this"]),
            ("/filter -fon source.txt lines 2 keep*", 2, ["first 1 keep one 3 keep two"]),
            ("/filter -foxc source.txt lines 2 keep*", 2, ["drop this"]),
        ]
        for command, control, lines in rows:
            self.assertEqual(1, v.cmd(command), command)
            self.assertEqual(lines, self.edit_lines(v, control), command)
        self.assertEqual("1", v.eval("$filtered")[1])
        # A list box still takes the lines as items, and an edit field is a source too.
        self.assertEqual(1, v.cmd("/filter -io lines 1 lines 3 *"))
        self.assertEqual("1 drop this", v.eval("$did(lines,3).lines $did(lines,3,1)")[1])
        self.assertEqual(1, v.cmd("/dialog -x lines"))

    def drive_titled(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(0, r.returncode, r.stderr)
        return r.stdout.replace("\r", "").strip()

    def edit_lines(self, v, control):
        """The lines of an edit field of the lines dialog, as the field counts them."""
        count = int(v.eval("$did(lines,%d).lines" % control)[1])
        return [v.eval("$did(lines,%d,%d)" % (control, n))[1] for n in range(1, count + 1)]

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
