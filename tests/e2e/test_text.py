"""Text windows show coloured, wrapped text."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402


class TextTest(varn_e2e.VarnTest):
    def test_coloured_wrapped_text_in_the_status_window(self):
        v = self.launch()
        # Control codes travel as bytes: 2 bold, 3 colour, 15 plain, 31 underline.
        lines = [
            "/echo 4 -s red text, then \x0312blue\x03 and \x02bold\x02",
            "/echo 3 -st a green line",
            "/echo -s \x030,1 white on black \x0f plain again \x1funderlined",
            "/echo 2 -s " + " ".join("word%d" % i for i in range(60)),
        ]
        for line in lines:
            self.assertEqual(v.cmd(line), 1, line)
        for i in range(40):
            self.assertEqual(v.cmd("/echo %d -s line %d of a scrolling window" % (i % 16, i)), 1)
        self.assertTrue(os.path.exists(v.screenshot("text")))
        self.assertEqual(v.close(), 0)

    def test_a_long_timestamp_takes_nothing_from_the_line(self):
        # A timestamp of 102 characters before a line of 909: the whole line is kept, as it
        # was printed and after the window was made narrower (its lines wrapped again).
        v = self.launch(ini={"text": {"timestamp": "[" + "x" * 100 + "]"}})
        text = "".join("w%03d " % i for i in range(188))[:900] + "THE-END"
        for command in ("/timestamp on", "/window @t 10 10 600 400", "/echo -t @t " + text):
            self.assertEqual(v.cmd(command), 1, command)

        def saved(name):
            self.assertEqual(v.cmd("/savebuf @t " + name), 1)
            with open(os.path.join(v.folder, name), encoding="latin-1") as f:
                return f.read().split("\n")[0]
        stamp = "[" + "x" * 100 + "] "
        self.assertEqual(saved("printed.txt"), stamp + text)
        self.assertEqual(v.cmd("/window @t 10 10 300 400"), 1)
        v.screenshot("narrower")
        self.assertEqual(saved("rewrapped.txt"), stamp + text)
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
