"""Custom windows and their lines, the on/off commands, file commands, timestamps and
stripping, and marking text with the mouse, in the running program."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

STATUS = "Status Window"


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=os.environ, check=True,
                   timeout=30)


def clipboard():
    """The text the program put on the clipboard, read through the display."""
    r = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=os.environ,
                       capture_output=True, timeout=30)
    return r.stdout.decode("latin-1")


class WindsTest(varn_e2e.VarnTest):
    def lines(self, v, window):
        count = int(v.eval("$line(%s,0)" % window)[1] or 0)
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def status_tail(self, v, count=4):
        """The last lines of the Status window, read with one evaluation."""
        total = int(v.eval("$line(%s,0)" % STATUS)[1])
        numbers = range(max(1, total - count + 1), total + 1)
        text = v.eval("$chr(7)".join("$line(%s,%d)" % (STATUS, i) for i in numbers))[1]
        return text.split("\x07")

    def test_custom_window_lines(self):
        # A buffer option below the floor of 200 lines keeps 200.
        v = self.launch(ini={"options": {"n3": "50"}})
        self.assertEqual(v.cmd("/window -e @w"), 1)
        self.assertEqual(v.cmd("//var %i = 1 | while (%i <= 300) { aline @w line %i | inc %i }"), 1)
        self.assertEqual(v.eval("$line(@w,0)"), (1, "200"))
        self.assertEqual(v.eval("$line(@w,1)"), (1, "line 101"))
        self.assertEqual(v.eval("$line(@w,200)"), (1, "line 300"))

        # Colours, activity and a listbox; errors stop the line.
        self.assertEqual(v.cmd("/window -l12 @list"), 1)
        for line in ("/aline -c4h @list red line", "/aline 12 @list blue line",
                     "/aline -lsh @list item one", "/aline -la @list item two",
                     "/aline -ln @list item one"):
            self.assertEqual(v.cmd(line), 1, line)
        self.assertEqual(self.lines(v, "@list"), ["red line", "blue line"])
        self.assertEqual(v.eval("$line(@list,0,1)"), (1, "2"))
        self.assertEqual(v.cmd("/aline @nosuch text"), 0)
        self.assertEqual(v.cmd("/aline @list"), 0)
        self.assertEqual(v.cmd("/dline @list 9"), 0)

        # /dline ranges, /iline, /rline, /cline.
        self.assertEqual(v.cmd("/window @d"), 1)
        for i in range(1, 8):
            v.cmd("/aline @d d%d" % i)
        self.assertEqual(v.cmd("/dline @d 2-3"), 1)
        self.assertEqual(self.lines(v, "@d"), ["d1", "d4", "d5", "d6", "d7"])
        self.assertEqual(v.cmd("/dline @d 4-99"), 1)
        self.assertEqual(self.lines(v, "@d"), ["d1", "d4", "d5"])
        self.assertEqual(v.cmd("/dline @d 1"), 1)
        self.assertEqual(v.cmd("/iline @d 1 first"), 1)
        self.assertEqual(v.cmd("/rline @d 2 second"), 1)
        self.assertEqual(v.cmd("/cline 3 @d 3"), 1)
        self.assertEqual(self.lines(v, "@d"), ["first", "second", "d5"])
        self.assertEqual(v.cmd("/rline @d x text"), 0)

        # /sline selects a listbox item; /renwin renames, refusing a name in use.
        self.assertEqual(v.cmd("/sline @list 2"), 1)
        self.assertEqual(v.cmd("/sline @list 5"), 0)
        self.assertEqual(v.cmd("/renwin @d @list"), 0)
        self.assertEqual(v.cmd("/renwin @d @renamed a topic"), 1)
        self.assertEqual(v.eval("$line(@d,0)"), (1, ""))
        self.assertEqual(self.lines(v, "@renamed"), ["first", "second", "d5"])
        self.assertEqual(v.cmd("/renwin @renamed plain"), 0)
        v.screenshot("custom")
        # /clear empties the text, -l only the listbox.
        self.assertEqual(v.cmd("/clear -l @list"), 1)
        self.assertEqual(v.eval("$line(@list,0,1)"), (1, "0"))
        self.assertEqual(v.eval("$line(@list,0)"), (1, "2"))
        self.assertEqual(v.cmd("/clear @renamed"), 1)
        self.assertEqual(v.eval("$line(@renamed,0)"), (1, "0"))
        self.assertEqual(v.cmd("/clear @nosuch"), 0)
        self.assertEqual(v.close(), 0)

    def test_buffers_round_trip(self):
        v = self.launch()
        v.cmd("/window @b")
        texts = ["plain", "\x034coloured\x03 and \x02bold\x02", "x" * 300]
        for text in texts:
            self.assertEqual(v.cmd("/aline @b " + text), 1)
        self.assertEqual(v.cmd("/savebuf @b saved.txt"), 1)
        with open(os.path.join(v.folder, "saved.txt"), encoding="latin-1") as f:
            self.assertEqual(f.read().splitlines(), texts)
        self.assertEqual(v.cmd("/savebuf -a 1 @b saved.txt"), 1)
        v.cmd("/window @c")
        self.assertEqual(v.cmd("/loadbuf -p @c saved.txt"), 1)
        self.assertEqual(v.cmd("/savebuf @c again.txt"), 1)
        with open(os.path.join(v.folder, "again.txt"), encoding="latin-1") as f:
            self.assertEqual(f.read().splitlines(), texts + texts[-1:])
        # Without -p the codes go; -r replaces; the last N lines; a missing file fails.
        self.assertEqual(v.cmd("/loadbuf 3 -r @c saved.txt"), 1)
        self.assertEqual(self.lines(v, "@c")[0], "coloured and bold")
        self.assertEqual(v.cmd("/loadbuf @c missing.txt"), 0)
        self.assertEqual(v.cmd("/savebuf =nobody x.txt"), 0)
        self.assertEqual(v.close(), 0)

    def test_on_off_texts(self):
        v = self.launch()
        table = [
            ("/ajinvite on", "* Auto-join on invite is ON"),
            ("/ajinvite maybe", "* Auto-join on invite is ON"),
            ("/ajinvite off", "* Auto-join on invite is OFF"),
            ("/ebeeps off", "* Event beeps are OFF"),
            ("/ebeeps on", "* Event beeps are ON"),
            ("/debug on", "*** Output to debug.log is ON"),
            ("/debug maybe", "*** Output to debug.log is OFF"),
            ("/fsend on", "*** Fast Send is ON"),
            ("/fsend", "*** Fast Send is ON"),
            ("/pdcc 900000", "* Pdcc is ON"),
            ("/pdcc -5", "* Pdcc is OFF"),
            ("/perform on", "* Perform is ON"),
            ("/perform off", "* Perform is OFF"),
            ("/creq auto +m", "*** DCC Chat requests are auto-accepted"),
            ("/creq ignore", "*** DCC Chat requests are ignored"),
            ("/sreq ask", "*** DCC Send requests pop up a dialog"),
            ("/timestamp on", "* Global timestamp is ON"),
            ("/timestamp off", "* Global timestamp is OFF"),
            ("/timestamp -s on", "* Timestamp for Status Window is ON"),
            ("/timestamp -f HH:nn:ss", "* Timestamp format: HH:nn:ss"),
            ("/timestamp -f", "* Timestamp format: HH:nn:ss"),
            ("/strip +bu", "*** Stripping: Bold, Underline"),
            ("/strip -u", "*** Stripping: Bold"),
            ("/strip +rc", "*** Stripping: Bold, Reverse, Color"),
            ("/strip -", "*** Stripping is OFF"),
            ("/emailaddr me@example.invalid", "* Email address: me@example.invalid"),
            ("/username other words", "* User name: other"),
        ]
        for command, text in table:
            self.assertEqual(v.cmd(command), 1, command)
            self.assertIn(text, self.status_tail(v), command)
        # The "." prefix keeps a switch silent, and the setting still changes.
        before = self.status_tail(v, 8)
        for command in ("/.ajinvite on", "/.strip +b", "/.strip", "/.dqwindow on", "/.dqwindow"):
            self.assertEqual(v.cmd(command), 1, command)
            self.assertEqual(self.status_tail(v, 8), before, command)
        self.assertEqual(v.cmd("/strip"), 1)
        self.assertIn("*** Stripping: Bold", self.status_tail(v), "/strip")
        self.assertEqual(v.cmd("/dqwindow"), 1)
        self.assertIn("* Dedicated query window is ON", self.status_tail(v), "/dqwindow")
        self.assertEqual(v.cmd("/.dqwindow off"), 1)
        self.assertEqual(v.close(), 0)
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini.get("text", "timestamp"), "HH:nn:ss")
        self.assertEqual(ini.get("timestamp", "timestamp"), "off")
        self.assertEqual(ini.get("varn", "email"), "other@example.invalid")
        options = ini.get("options", "n1").split(",")
        self.assertEqual(options[3], "1")

    def test_file_commands(self):
        v = self.launch()
        folder = v.folder

        def write(name, text):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)

        def read(name):
            with open(os.path.join(folder, name)) as f:
                return f.read()

        write("a.txt", "first\n")
        write("b.txt", "old\n")
        self.assertEqual(v.cmd("/copy a.txt b.txt"), 1)
        self.assertEqual(read("b.txt"), "old\n")
        self.assertTrue(any(line.startswith("* /copy: file exists '") and
                            line.endswith("b.txt'") for line in self.status_tail(v)))
        self.assertEqual(v.cmd("/copy -o a.txt b.txt"), 1)
        self.assertEqual(read("b.txt"), "first\n")
        self.assertEqual(v.cmd("/copy -a a.txt b.txt"), 1)
        self.assertEqual(read("b.txt"), "first\nfirst\n")
        # A copy onto itself leaves the file whole.
        self.assertEqual(v.cmd("/copy -o a.txt a.txt"), 1)
        self.assertEqual(read("a.txt"), "first\n")
        self.assertTrue(any("/copy: unable to copy" in line for line in self.status_tail(v)))
        # Wildcards copy into a folder, never over a file without -o.
        self.assertEqual(v.cmd("/mkdir sub"), 1)
        write("sub/a.txt", "kept\n")
        self.assertEqual(v.cmd("/copy *.txt sub"), 1)
        self.assertEqual(read("sub/a.txt"), "kept\n")
        self.assertEqual(read("sub/b.txt"), "first\nfirst\n")
        self.assertEqual(v.cmd("/copy missing*.txt sub"), 0)

        self.assertEqual(v.cmd("/remove nothing.txt"), 1)
        self.assertTrue(any(line.startswith("*** /remove: no such file '") and
                            line.endswith("nothing.txt'") for line in self.status_tail(v)))
        self.assertEqual(v.cmd("/remove b.txt"), 1)
        self.assertFalse(os.path.exists(os.path.join(folder, "b.txt")))
        self.assertEqual(v.cmd("/rename a.txt c.txt"), 1)
        self.assertEqual(read("c.txt"), "first\n")
        self.assertEqual(v.cmd("/rename a.txt d.txt"), 0)
        self.assertEqual(v.cmd("/rmdir sub"), 1)
        self.assertTrue(any("/rmdir: unable to remove" in line for line in self.status_tail(v)))
        self.assertEqual(v.close(), 0)

    def test_errors_show_with_the_quiet_prefix_and_confirmations_do_not(self):
        v = self.launch()
        rows = [
            ("/.notify zed a note", None),
            ("/.notify zed", "* /notify: zed is already in list"),
            ("/.notify -r zed", None),
            ("/.notify -r zed", "* /notify: zed not in list"),
        ]
        for command, shown in rows:
            self.assertEqual(v.cmd("/clear -s"), 1)
            self.assertEqual(v.cmd(command), 1, command)
            self.assertEqual([line for line in self.lines(v, STATUS) if line not in ("", "-")],
                             [shown] if shown else [], command)
        # Lookups past the 32 that may wait are refused, each with its error.
        self.assertEqual(v.cmd("/clear -s"), 1)
        self.assertEqual(
            v.cmd("//var %i = 1 | while (%i <= 34) { .dns h $+ %i $+ .invalid | inc %i }"), 1)
        refused = [line for line in self.lines(v, STATUS) if line.startswith("* /dns:")]
        self.assertEqual(refused, ["* /dns: too many lookups waiting, h%d.invalid not looked up"
                                   % i for i in (33, 34)])

    def test_close_picks_the_nth_window_by_a_number_joined_or_apart(self):
        v = self.launch()

        def open_windows():
            return [name for name in ("@c1", "@c2", "@c3", "@c4")
                    if v.eval("$window(%s)" % name)[1] == name]
        for name in ("@c1", "@c2", "@c3", "@c4"):
            self.assertEqual(v.cmd("/window %s" % name), 1)
        self.assertEqual(open_windows(), ["@c1", "@c2", "@c3", "@c4"])
        # The N-th of the matching windows (in the order they were opened), however N is
        # written; a name limits the windows; an N past the matches closes nothing.
        rows = [
            ("/close -@ 2", "@c2"),
            ("/close -@1", "@c1"),
            ("/close -@ @c4", "@c4"),
            ("/close -@ 5", None),
        ]
        left = ["@c1", "@c2", "@c3", "@c4"]
        for command, closed in rows:
            self.assertEqual(v.cmd(command), 1, command)
            if closed:
                left.remove(closed)
            self.assertEqual(open_windows(), sorted(left), command)

    def test_marking_copies_to_the_clipboard(self):
        v = self.launch()
        self.assertEqual(v.cmd("/window -a @mark 20 20 600 300"), 1)
        self.assertEqual(v.cmd("/aline @mark first \x034red\x03 line"), 1)
        self.assertEqual(v.cmd("/aline @mark second \x02bold\x02 line"), 1)
        time.sleep(1)
        _, children, _ = v.info()
        rect = next(c["rect"] for c in children if c["title"] == "@mark")
        left, top, right, bottom = rect

        def drag(ctrl):
            # From below the end of the last line to the window's left edge high above the
            # first line: the whole of both lines. The pointer stays over the window, so
            # that the key goes to it.
            xdotool("mousemove", right - 60, bottom - 8)
            xdotool("mousedown", "1")
            xdotool("mousemove", (left + right) // 2, (top + bottom) // 2)
            xdotool("mousemove", left + 1, top + 60)
            if ctrl:
                xdotool("keydown", "ctrl")
                time.sleep(0.5)
            xdotool("mouseup", "1")
            if ctrl:
                xdotool("keyup", "ctrl")
            time.sleep(1)

        # The display's clipboard gives the line break as a line feed alone.
        drag(False)
        self.assertEqual(varn_e2e.wait_until(
            lambda: clipboard() == "first red line\nsecond bold line", 10), True,
            repr(clipboard()))
        drag(True)
        self.assertEqual(varn_e2e.wait_until(
            lambda: clipboard() == "first \x034red\x03 line\nsecond \x02bold\x02 line", 10), True,
            repr(clipboard()))
        v.screenshot("marked")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
