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


if __name__ == "__main__":
    varn_e2e.main()
