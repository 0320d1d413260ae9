"""Paths, mode texts, activity and the pointer, end to end: a script and an alias file loaded
from a folder without a drive are kept under their full path ($script, $alias, $isalias().fname,
$scriptdir); a channel's mode text gives the key and the limit in the order of their letters,
from the server's 324 reply and from a MODE line; /aline -h marks a window's switchbar button and
the frame of a minimised window as a message; and with links only under Shift the hand goes
when Shift is let go."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
import x_cursor  # noqa: E402

NO_EXIT_QUESTION = {"options": {"n0": "0", "n2": "0,0", "n7": "0"}}
NICK = "VarnTest"
# The activity colours of the switchbar (n5 fields 22 to 24: event, message, highlight): events
# green (palette 9), messages red (palette 4).
ACTIVITY_COLOURS = {"n5": "1,0,0,0,0,0,0,1,0,0,1,1,1,0,1,0,0,0,0,0,24,120,10,5,4,0,0,0,0"}
RED = (255, 0, 0)
GREEN = (0, 252, 0)


class LooksMendsTest(varn_e2e.VarnTest):
    def value(self, v, expression):
        return v.eval(expression)[1]

    def test_a_file_loaded_from_a_folder_without_a_drive_keeps_its_full_path(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], NO_EXIT_QUESTION)
        self.addCleanup(v.kill)
        sub = os.path.join(v.folder, "sub")
        os.makedirs(sub)
        with open(os.path.join(sub, "w.vrn"), "w") as f:
            f.write("alias wfile return $script\n"
                    "alias wdir return $scriptdir\n")
        with open(os.path.join(sub, "a.ini"), "w") as f:
            f.write("[aliases]\nn0=/afile return $script\n")
        v.start()
        folder = self.value(v, "$varndir").lower()
        self.assertRegex(folder, r"^[a-z]:\\.*\\$")
        script = folder + "sub\\w.vrn"

        self.assertEqual(v.cmd("/load -rs sub\\w.vrn"), 1)
        self.assertEqual(self.value(v, "$script(w.vrn)"), script)
        count = int(self.value(v, "$script(0)"))
        self.assertIn(script, [self.value(v, "$script(%d)" % i) for i in range(1, count + 1)])
        self.assertEqual(self.value(v, "$isalias(wfile).fname"), script)
        self.assertEqual(self.value(v, "$wfile"), script)
        self.assertEqual(self.value(v, "$wdir"), folder + "sub\\")
        # A path that climbs out of a folder is kept in its plain form.
        self.assertEqual(v.cmd("/load -rs sub\\..\\sub\\w.vrn"), 1)
        self.assertEqual(self.value(v, "$script(0)"), str(count))

        self.assertEqual(v.cmd("/load -a sub\\a.ini"), 1)
        aliases = int(self.value(v, "$alias(0)"))
        self.assertIn(folder + "sub\\a.ini",
                      [self.value(v, "$alias(%d)" % i).lower() for i in range(1, aliases + 1)])
        self.assertEqual(self.value(v, "$isalias(afile).fname").lower(), folder + "sub\\a.ini")

        # Unloaded by the same relative name.
        self.assertEqual(v.cmd("/unload -rs sub\\w.vrn"), 1)
        self.assertEqual(self.value(v, "$script(w.vrn)"), "")
        self.assertEqual(v.close(), 0)

    def test_the_mode_text_gives_key_and_limit_in_the_order_of_their_letters(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection()
            server.register(NICK)
            self.assertEqual(v.cmd("/join #c"), 1)
            server.wait_for_line("JOIN #c")
            mark = server.mark()
            server.send_line(":%s!u@h JOIN :#c" % NICK)
            server.send_line(":irc.test 353 %s = #c :@%s op" % (NICK, NICK))
            server.send_line(":irc.test 366 %s #c :End of /NAMES list." % NICK)
            server.wait_for_line("MODE #c", since=mark)
            server.send_line(":irc.test 324 %s #c +ntkl sekrit 50" % NICK)
            if not varn_e2e.wait_until(lambda: self.value(v, "$chan(#c).limit") == "50", 20):
                self.fail("the 324 reply did not arrive: %r" % self.value(v, "$chan(#c).mode"))
            self.assertEqual(self.value(v, "$chan(#c).mode"), "+ntkl sekrit 50")
            self.assertEqual(self.value(v, "$chan(#c).key"), "sekrit")

            # A MODE line changing both again.
            server.send_line(":op!u@h MODE #c -kl+lk sekrit 60 other")
            if not varn_e2e.wait_until(lambda: self.value(v, "$chan(#c).limit") == "60", 20):
                self.fail("the MODE line did not arrive: %r" % self.value(v, "$chan(#c).mode"))
            self.assertEqual(self.value(v, "$chan(#c).mode"), "+ntlk 60 other")
            titles = [c["title"] for c in v.info()[1] if c["title"].startswith("#c ")]
            self.assertEqual(len(titles), 1)
            self.assertIn("[+ntlk 60 other]", titles[0])
            # The text set back on the channel sets the same key and limit.
            mark = server.mark()
            self.assertEqual(v.cmd("/mode #c $chan(#c).mode"), 1)
            sent = server.wait_for_line(lambda t: t.upper().startswith("MODE #C "), since=mark)
            self.assertEqual(sent.split(" ", 2)[2], "+ntlk 60 other")
            self.assertEqual(v.close(), 0)


    def colours_in(self, box):
        screen = chrome_screen.grab(self.id().split(".")[-1])
        return len(screen.points(RED, box)), len(screen.points(GREEN, box))

    def test_aline_h_marks_a_message_and_the_frame_of_a_minimised_window(self):
        v = self.launch(ini={"options": dict(NO_EXIT_QUESTION["options"], **ACTIVITY_COLOURS)})
        for name in ("@other", "@min", "@open"):
            self.assertEqual(v.cmd("/window %s" % name), 1)
        self.assertEqual(v.cmd("/window -n @min"), 1)
        self.assertEqual(v.cmd("/window -a @open"), 1)
        # The active window is not marked.
        self.assertEqual(self.value(v, "$active"), "@open")
        self.assertEqual(v.cmd("/aline -h @open a line"), 1)
        self.assertEqual(v.cmd("/aline -h @min a line"), 1)
        self.assertEqual(v.cmd("/window -a @other"), 1)
        self.assertEqual(self.value(v, "$active"), "@other")
        minimised = [c["rect"] for c in v.info()[1] if c["title"] == "@min"][0]
        # The buttons in the order the windows were made, the Status window's first.
        buttons = {"@min": chrome_screen.switchbar_button(v, 2),
                   "@open": chrome_screen.switchbar_button(v, 3)}
        red, green = self.colours_in(minimised)
        v.screenshot("activity")
        self.assertGreater(red, 20, "no red frame round @min (green %d)" % green)
        self.assertEqual(green, 0)
        self.assertGreater(self.colours_in(buttons["@min"])[0], 5, "@min's label is not red")
        self.assertEqual(self.colours_in(buttons["@open"]), (0, 0))
        self.assertEqual(v.close(), 0)

    def test_with_links_only_under_shift_the_hand_goes_with_shift(self):
        # n4 field 11 off: links only while Shift is down.
        n4 = "1,1000,0,0,1,0,0,0,0,0,0,0,1,1,0,0,1,0,0,1,0"
        v = self.launch(ini={"options": dict(NO_EXIT_QUESTION["options"], n4=n4)})
        keys = input_keys.InputKeys(v)
        self.assertEqual(v.cmd("/window @h"), 1)
        for _ in range(40):
            self.assertEqual(v.cmd("/echo @h www.example.com/page and plain words"), 1)
        input_keys.xdotool("windowraise", keys.frame_window())
        left, top, right, bottom = keys.child_rect("@h")
        y = (top + bottom) // 2

        def pointer_at(x, what):
            input_keys.xdotool("mousemove", "--sync", x, y)
            # The cursor follows the move's messages; wait until two readings agree.
            shapes = []
            varn_e2e.wait_until(lambda: shapes.append(x_cursor.cursor()) or
                                (len(shapes) > 2 and shapes[-1] == shapes[-2]), 5, 0.3)
            return shapes[-1]
        arrow = pointer_at(left + 420, "plain text")
        self.assertEqual(pointer_at(left + 30, "the link without Shift"), arrow)
        input_keys.xdotool("keydown", "shift")
        try:
            hand = pointer_at(left + 32, "the link with Shift")
        finally:
            input_keys.xdotool("keyup", "shift")
        self.assertNotEqual(hand, arrow)
        # Shift let go: the next move shows the arrow again, over the link and off it.
        self.assertEqual(pointer_at(left + 34, "the link after Shift"), arrow)
        self.assertEqual(pointer_at(left + 420, "plain text after Shift"), arrow)
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
