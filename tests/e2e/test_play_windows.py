"""The play windows in the running program: /playctrl opens Play Central, its Add button
opens Add Play, whose Play button queues the request it builds; Play Central then lists it
and its Stop button removes it."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

CENTRAL = "Play Central"
ADD = "Add Play"


class PlayWindowsTest(varn_e2e.VarnTest):
    def drive(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(0, r.returncode, r.stderr)
        return r.stdout.replace("\r", "").strip()

    def test_add_play_queues_and_play_central_stops(self):
        v = self.launch({"options": {"n0": "0", "n2": "0,0", "n7": "0"}})
        text = os.path.join(v.folder, "poem.txt")
        with open(text, "w", newline="\r\n") as f:
            f.write("first line\nsecond line\nthird line\n")
        self.assertEqual(1, v.cmd("/playctrl"))
        self.drive(v, CENTRAL, "wait")
        self.assertEqual("Paus&e", self.drive(v, CENTRAL, "gettext", 7052))
        self.drive(v, CENTRAL, "click", 7058)      # Add
        self.drive(v, ADD, "wait")
        self.drive(v, ADD, "settext", 7042, "poem.txt")
        self.drive(v, ADD, "settext", 7047, "Bob")
        self.drive(v, ADD, "settext", 7048, "9000")
        self.drive(v, ADD, "click", 1)             # Play
        varn_e2e.wait_until(lambda: v.eval("$play(0)")[1] == "1", 30)
        self.assertEqual("Bob", v.eval("$play(1)")[1])
        self.assertEqual("9000", v.eval("$play(1).delay")[1])
        self.assertTrue(v.eval("$play(1).fname")[1].lower().endswith("poem.txt"))
        self.drive(v, ADD, "click", 2)             # Close
        self.drive(v, ADD, "gone")

        # Pause holds the queue; the button says how to go on.
        self.drive(v, CENTRAL, "click", 7052)
        varn_e2e.wait_until(lambda: self.drive(v, CENTRAL, "gettext", 7052) == "R&esume", 30)
        self.assertEqual("R&esume", self.drive(v, CENTRAL, "gettext", 7052))
        self.drive(v, CENTRAL, "click", 2)         # Close
        self.drive(v, CENTRAL, "gone")
        self.assertEqual(1, v.cmd("/play stop"))
        self.assertEqual("0", v.eval("$play(0)")[1])
        self.assertTrue(v.alive())


if __name__ == "__main__":
    varn_e2e.main()
