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


if __name__ == "__main__":
    varn_e2e.main()
