"""Script data in the running program: timed hash table items, /timer and /timers, $regsub
on a window's line, /filter from a window into a file and the folder search."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

STATUS = "Status Window"

# The timers' commands: aliases, so that they are evaluated when they run.
ALIASES = [
    "tick echo -s tick $ticks",
    "tock echo -s tock $ticks",
    "quiet return",
]


class DataTest(varn_e2e.VarnTest):
    def launch_with_aliases(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "aliases.ini"), "w", newline="\r\n") as f:
            f.write("[aliases]\n")
            for i, line in enumerate(ALIASES):
                f.write("n%d=%s\n" % (i, line))
        return v.start()

    def value(self, v, text):
        n, result = v.eval(text)
        self.assertEqual(n, 1, text)
        return result

    def status_lines(self, v):
        count = int(self.value(v, "$line(%s,0)" % STATUS))
        return [self.value(v, "$line(%s,%d)" % (STATUS, i)) for i in range(1, count + 1)]

    def test_timed_hash_item_expires(self):
        v = self.launch()
        self.assertEqual(v.cmd("/hmake -s cache 20"), 1)
        self.assertIn("* Made hash table 'cache' (20)", self.status_lines(v))
        self.assertEqual(v.cmd("/hadd cache other stays"), 1)
        # Read back at once (in the same line): the item is there ...
        self.assertEqual(v.cmd("//hadd -u2 cache item short lived | echo -s = $hget(cache,item) /"
                               " $hget(cache).size"), 1)
        self.assertEqual(self.status_lines(v)[-1], "= short lived / 20")
        # ... and gone once its two seconds are over.
        gone = varn_e2e.wait_until(lambda: self.value(v, "$hget(cache,0)") == "1", 10)
        self.assertTrue(gone, "the item outlived its two seconds")
        self.assertEqual(self.value(v, "$hget(cache,item)"), "")
        self.assertEqual(self.value(v, "$hget(cache,other)"), "stays")
        self.assertEqual(v.close(), 0)

    def test_timer_prints_three_lines_a_second_apart(self):
        v = self.launch_with_aliases()
        self.assertEqual(v.cmd("/timer 3 1 tick"), 1)

        def ticks():
            return [int(line.split()[1]) for line in self.status_lines(v)
                    if line.startswith("tick ")]
        self.assertTrue(varn_e2e.wait_until(lambda: len(ticks()) >= 3, 15), self.status_lines(v))
        time.sleep(1.5)
        found = ticks()
        self.assertEqual(len(found), 3, found)
        for first, second in zip(found, found[1:]):
            self.assertGreaterEqual(second - first, 900, found)
            self.assertLessEqual(second - first, 2100, found)
        lines = self.status_lines(v)
        self.assertIn("* Timer 1 activated", lines)
        self.assertIn("* Timer 1 halted", lines)
        self.assertEqual(self.value(v, "$timer(0)"), "0")
        v.screenshot("timer")
        self.assertEqual(v.close(), 0)

    def test_millisecond_and_high_resolution_timers(self):
        v = self.launch_with_aliases()
        for line in ("/timerslow -m 1 60000 tick", "/timerhslow -h 1 60000 tock"):
            self.assertEqual(v.cmd(line), 1, line)
        self.assertEqual(self.value(v, "$timer(hslow).mmt $timer(slow).mmt"), "$true $false")
        self.assertEqual(v.cmd("/timer*slow off"), 1)
        started = int(self.value(v, "$ticks"))
        self.assertEqual(v.cmd("/timerhigh -h 4 300 tock"), 1)
        self.assertEqual(v.cmd("/timer -m 4 200 tick"), 1)

        def times(word):
            return [int(line.split()[1]) for line in self.status_lines(v)
                    if line.startswith(word + " ")]
        self.assertTrue(varn_e2e.wait_until(
            lambda: len(times("tick")) >= 4 and len(times("tock")) >= 4, 20), self.status_lines(v))
        time.sleep(1)
        for word, delay in (("tick", 200), ("tock", 300)):
            found = times(word)
            self.assertEqual(len(found), 4, (word, found))
            # Each run is counted from when the one before was due: a late run is followed
            # by an earlier one, and the whole keeps the pace. A loaded machine makes runs
            # late, never early: the fourth is not due before four delays from the start.
            self.assertGreaterEqual(found[-1] - started, 4 * delay - 60, (word, found, started))
            self.assertTrue(all(b > a for a, b in zip(found, found[1:])), (word, found))
        self.assertEqual(self.value(v, "$timer(0)"), "0")
        self.assertEqual(v.close(), 0)

    def test_timers_listed_and_stopped_by_wildcard(self):
        v = self.launch_with_aliases()
        for line in ("/timerab1 0 100 quiet", "/timerab2 5 200 quiet", "/timerc 0 100 quiet",
                     "/timer -m 0 500 quiet"):
            self.assertEqual(v.cmd(line), 1, line)
        self.assertEqual(v.cmd("/timers"), 1)
        lines = self.status_lines(v)
        listing = lines[lines.index("* Active timers:"):]
        self.assertEqual([line for line in listing if line != "-"],
                         ["* Active timers:", "* Timer ab1 100s delay quiet",
                          "* Timer ab2 5 time(s) 200s delay quiet", "* Timer c 100s delay quiet",
                          "* Timer 1 500ms delay quiet"])
        self.assertEqual(self.value(v, "$timer(ab2).reps $timer(ab2).type $timer(ab2).com"),
                         "5 offline quiet")
        self.assertEqual(v.cmd("/timerab* off"), 1)
        self.assertIn("* 2 timer(s) matching ab* halted", self.status_lines(v))
        self.assertEqual(self.value(v, "$timer(0) $timer(1) $timer(2)"), "2 c 1")
        self.assertEqual(v.cmd("/timers off"), 1)
        self.assertEqual(self.value(v, "$timer(0)"), "0")
        self.assertEqual(v.close(), 0)

    def test_regsub_on_a_window_line(self):
        v = self.launch()
        self.assertEqual(v.cmd("/echo -s mail bob@example.net and amy@example.org today"), 1)
        n = int(self.value(v, "$line(%s,0)" % STATUS))
        line = self.value(v, "$line(%s,%d)" % (STATUS, n))
        self.assertEqual(line, "mail bob@example.net and amy@example.org today")
        # The variable is a local of the typed line; the last echo runs after $regsub set it.
        self.assertEqual(v.cmd("//var %%x = none | echo -s = $regsub(mails,$line(%s,%d),"
                               "/(\\w+)@(\\w+)/g,\\2:\\1,%%x) | echo -s = %%x" % (STATUS, n)), 1)
        lines = self.status_lines(v)
        self.assertEqual(lines[-2:], ["= 2", "= mail example:bob.net and example:amy.org today"])
        self.assertEqual(self.value(v, "$regml(mails,0) $regml(mails,3) $regml(mails,3).pos"),
                         "4 amy 26")
        self.assertEqual(self.value(v, "$regex($line(%s,%d),/BOB/i)" % (STATUS, n)), "1")
        self.assertEqual(v.close(), 0)

    def test_filter_from_a_window_into_a_file(self):
        v = self.launch()
        wanted = ["keep the first", "keep " + "x" * 300 + " long", "keep the last"]
        for text in ["drop this", wanted[0], "drop that", wanted[1], wanted[2]]:
            self.assertEqual(v.cmd("/echo -s " + text), 1)
        self.assertEqual(v.cmd("/filter -sfc filtered.txt keep*"), 1)
        self.assertEqual(self.value(v, "$filtered"), "3")
        with open(os.path.join(v.folder, "filtered.txt"), "rb") as f:
            self.assertEqual(f.read().decode("latin-1"), "".join(w + "\r\n" for w in wanted))
        # Numbered and sorted in reverse, into a file read back with $read.
        self.assertEqual(v.cmd("/filter -sfcne filtered.txt keep*"), 1)
        first = self.value(v, "$read(filtered.txt,n,1)")
        self.assertTrue(first.endswith("x long"), first)
        self.assertTrue(self.value(v, "$read(filtered.txt,n,3)").endswith(" keep the first"))
        self.assertEqual(v.close(), 0)

    def test_read_takes_any_whole_number_first_line_as_the_count(self):
        v = self.launch()
        files = {"plus.txt": ["3", "one", "two", "three"], "minus.txt": ["-3", "one", "two"],
                 "zero.txt": ["0", "one", "two"], "words.txt": ["one", "two"]}
        for name, lines in files.items():
            with open(os.path.join(v.folder, name), "w", newline="\r\n") as f:
                f.write("".join(line + "\n" for line in lines))
        rows = [
            # line 0 is the count, line 1 the first line after it
            ("$read(plus.txt,0) $read(plus.txt,1) $read(plus.txt,3)", "3 one three"),
            ("$read(minus.txt,0) $read(minus.txt,1) $read(minus.txt,2)", "-3 one two"),
            # A count of 0 or less picks the first line after it.
            ("$read(minus.txt) $read(zero.txt)", "one one"),
            ("$read(minus.txt,t,1)", "-3"),
            ("$len($read(words.txt,0)) $read(words.txt,1)", "0 one"),
        ]
        for text, expected in rows:
            self.assertEqual(self.value(v, text), expected, text)
        self.assertEqual(v.close(), 0)

    def test_folder_search_ends_in_a_link_loop(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        top = os.path.join(v.folder, "tree")
        os.makedirs(os.path.join(top, "sub"))
        for name in ("a.txt", os.path.join("sub", "b.txt")):
            with open(os.path.join(top, name), "w") as f:
                f.write("x")
        # A link from deep inside back to the top: a walk that followed it would not end.
        os.symlink(top, os.path.join(top, "sub", "back"))
        v.start()
        started = time.time()
        n, count = v.eval("$findfile(tree,*.txt,0)")
        self.assertEqual(n, 1)
        self.assertLess(time.time() - started, 60)
        self.assertIn(count, ("2", "64"))  # the link skipped, or the walk cut at 64 levels
        self.assertEqual(self.value(v, "$findfile(tree,*.txt,0,1)"), "1")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
