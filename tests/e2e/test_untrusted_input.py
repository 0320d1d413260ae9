"""Input the program does not control, end to end: patterns and texts from scripts and from
another program over DDE that backtrack deeply, files holding a Ctrl-Z, and file names that
name devices."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

TOOLS = os.path.dirname(varn_e2e.VARNCTL_EXE)
DDEPEER = os.path.join(TOOLS, "ddepeer.exe")
STATUS = "Status Window"
CTRL_Z = b"\x1a"


def dde_request(topic, item):
    """One DDE request to the running program by the tests' own client: its answer or None."""
    r = subprocess.run(["wine", DDEPEER, "request", "Varn", topic, item], env=varn_e2e.wine_env(),
                       capture_output=True, text=True, timeout=120, errors="replace")
    for line in r.stdout.replace("\r", "").split("\n"):
        if line.startswith("answer"):
            return line[len("answer "):]
    return None


class UntrustedInputTest(varn_e2e.VarnTest):
    def count(self, v, mask, window=STATUS):
        n, text = v.eval("$fline(%s,%s,0)" % (window, mask))
        return int(text) if n == 1 and text.isdigit() else 0

    def value(self, v, text):
        n, value = v.eval(text)
        self.assertEqual(n, 1, text)
        return value

    def test_deep_backtracking_gives_a_number_typed_and_over_dde(self):
        v = self.launch()
        # Nested groups repeated over a long text: the machine code answers; a pattern the
        # interpreter matches alone ("(*" in it) stops at its limit with the library's error
        # for it (-21) where the stack would end.
        rows = [
            ("$regex($str(a,850),/((((a))))*/)", "1"),
            ("$regex($str(a,949),/(((((((((((a)))))))))))*$/)", "1"),
            ("$regsub($str(a,940),/((((a))))*/,<$1>,%x)", "1"),
            ("%x", "<a>"),
            ("$regex($str(a,949),/(*UTF8)(((((((((((a)))))))))))*/)", "-21"),
            ("$regex($str(a,20),/^(a?){25}a{25}$/)", "0"),
        ]
        for line, expected in rows:
            self.assertEqual(self.value(v, line), expected, line)
        # From another program: the same items asked over DDE.
        for line, expected in rows[:2] + rows[4:5]:
            self.assertEqual(dde_request("EVALUATE", line), expected, line)
        self.assertTrue(v.alive())
        self.assertEqual(self.value(v, "$calc(2+3)"), "5")
        self.assertEqual(v.close(), 0)

    def test_a_ctrl_z_in_a_script_or_the_variables_cuts_nothing(self):
        v = self.launch()
        # A script whose second line holds a Ctrl-Z: every line of it is loaded.
        with open(os.path.join(v.folder, "cut.vrn"), "wb") as f:
            f.write(b"alias first return one\r\nalias second return t" + CTRL_Z +
                    b"wo\r\nalias third return three\r\n")
        self.assertEqual(v.cmd("/load -rs cut.vrn"), 1)
        self.assertEqual(self.value(v, "$third"), "three")
        self.assertEqual(self.value(v, "$len($second)"), "4")
        # A variable holding one, saved: the variables after it come back at the next start,
        # and the file keeps them after another save.
        self.assertEqual(v.cmd("//set %b2 x $+ $chr(26) $+ y"), 1)
        self.assertEqual(v.cmd("/set %c3 z"), 1)
        self.assertEqual(v.cmd("/saveini"), 1)
        self.assertEqual(v.close(), 0)
        for start in range(2):
            v.log = open(os.path.join(varn_e2e.OUT, v.name + ".log"), "a")
            v.start()
            self.assertEqual(self.value(v, "%c3"), "z", "start %d" % start)
            self.assertEqual(self.value(v, "$asc($mid(%b2,2,1)) $len(%b2)"), "26 3")
            self.assertEqual(self.value(v, "$third"), "three")
            self.assertEqual(v.cmd("/saveini"), 1)
            self.assertEqual(v.close(), 0)
        with open(os.path.join(v.folder, "remote.ini"), "rb") as f:
            saved = f.read()
        self.assertIn(b"%b2 x" + CTRL_Z + b"y", saved)
        self.assertIn(b"%c3 z", saved)
        with open(os.path.join(v.folder, "cut.vrn"), "rb") as f:
            self.assertIn(b"alias third return three", f.read())

    def test_device_names_are_refused_by_drawsave_and_write(self):
        v = self.launch()
        self.assertEqual(v.cmd("/window -p @pic 0 0 200 100"), 1)
        before = set(os.listdir(v.folder))
        # Ports, printers and the like, also with an extension, blanks or a superscript
        # digit (185, 178 and 179 in the code page): refused as no file, nothing written.
        lines = [
            "/drawsave @pic COM1",
            "/drawsave @pic aux.log",
            "/drawsave @pic COM1 .txt",
            "//drawsave @pic LPT $+ $chr(178)",
            "//write COM $+ $chr(185) x",
            "//write lpt $+ $chr(179) $+ .txt x",
        ]
        for number, line in enumerate(lines, 1):
            self.assertEqual(v.cmd(line), 0, line)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.count(v, "*is a device*") >= number, 15), line)
        self.assertEqual(set(os.listdir(v.folder)), before)
        # A file of its own is still written.
        self.assertEqual(v.cmd("/drawsave @pic picture"), 1)
        self.assertTrue(os.path.exists(os.path.join(v.folder, "picture.bmp")))
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
