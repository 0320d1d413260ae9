"""$line and $fline read back what was printed into the Status window."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

ECHOED = ["peers line one", "\x02peers\x02 line two", "\x0304peers line\x03 three"]


class LinesTest(varn_e2e.VarnTest):
    def count(self, v):
        n, text = v.eval("$line(Status Window,0)")
        self.assertEqual(n, 1)
        self.assertTrue(text.isdigit(), text)
        return int(text)

    def test_status_window_lines_read_back(self):
        v = self.launch()
        before = self.count(v)
        for text in ECHOED:
            self.assertEqual(v.cmd("/echo -s " + text), 1, text)
        after = self.count(v)
        self.assertGreaterEqual(after, before + len(ECHOED))

        # Every line can be read; the echoed ones come in order, codes kept.
        lines = [v.eval("$line(Status Window,%d)" % i) for i in range(1, after + 1)]
        self.assertTrue(all(n == 1 for n, _ in lines), lines)
        texts = [t for _, t in lines]
        found = [i for i, t in enumerate(texts) if "peers" in t]
        self.assertEqual([texts[i] for i in found][-3:], ECHOED)
        self.assertEqual(v.eval("$line(Status Window,%d)" % (after + 1)), (1, ""))
        self.assertEqual(v.eval("$line(#nowhere,1)"), (1, ""))
        self.assertEqual(v.eval("$line(Status Window,0,1)"), (1, "0"))

        # $fline matches with the codes removed and gives line numbers.
        self.assertEqual(v.eval("$fline(Status Window,*peers line *,0)"), (1, "3"))
        n, number = v.eval("$fline(Status Window,*peers line two,1)")
        self.assertEqual(n, 1)
        self.assertEqual(v.eval("$line(Status Window,%s)" % number), (1, ECHOED[1]))
        self.assertEqual(v.eval("$fline(Status Window,*peers line three,1)"),
                         (1, str(found[-1] + 1)))
        self.assertEqual(v.eval("$fline(Status Window,*no such line*,1)"), (1, ""))
        self.assertEqual(v.close(), 0)

    def test_a_separator_longer_than_a_line_stands_once_between_status_lines(self):
        # The separator is kept in its line cut to 949 characters; that line still counts as
        # the separator, so that Status lines have one between them, never two in a row.
        separator = "=" * 990
        v = self.launch(ini={"text": {"linesep": separator}})
        for command in ("/linesep", "/linesep", "/remote on", "/remote on"):
            self.assertEqual(v.cmd(command), 1, command)
        texts = [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, self.count(v) + 1)]
        self.assertEqual([t[:12] for t in texts],
                         ["=" * 12, "*** Remote i", "=" * 12, "*** Remote i", "=" * 12], texts)
        self.assertEqual(texts[0], separator[:949])
        self.assertEqual(v.close(), 0)
        # The setting itself is kept whole.
        self.assertEqual(varn_e2e.read_ini(v.ini)["text"]["linesep"], separator)


if __name__ == "__main__":
    varn_e2e.main()
