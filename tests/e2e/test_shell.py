"""The program starts, shows its frame and Status window, answers requests and closes cleanly."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402


def default_placement(work):
    """The frame's default rectangle (left, top, right, bottom) on a work area."""
    right, bottom = work[2], work[3]
    width = right * 6 // 7 if right < 750 else right * 3 // 4
    height = bottom * 18 // 19 if bottom < 550 else bottom * 6 // 7
    left = (right - width) // 2
    top = (bottom - height) // 2
    return [left, top, left + width, top + height]


class ShellTest(varn_e2e.VarnTest):
    def test_frame_and_status_window(self):
        v = self.launch()
        v.screenshot()
        frame, children, work = v.info()
        self.assertEqual(frame["class"], "Varn32")
        self.assertEqual(frame["title"], "Varn32")
        status = [c for c in children if c["class"] == "status"]
        self.assertEqual(len(status), 1, children)
        self.assertEqual(status[0]["title"], "Status")
        self.assertEqual(frame["rect"], default_placement(work))
        self.assertEqual(v.close(), 0)
        self.assertFalse(v.alive())

    def test_close_writes_settings(self):
        v = self.launch(ini={"text": {"quit": "bye for now"}})
        os.remove(v.ini)
        self.assertEqual(v.close(), 0)
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini.get("text", "quit"), "bye for now")
        self.assertEqual(ini.get("varn", "nick"), "VarnTest")
        self.assertTrue(ini.has_option("options", "n0"))

    def test_bad_shared_memory_requests(self):
        v = self.launch()
        # No mapping at all: nothing runs.
        self.assertEqual(v.result("nomap", 200)[0], 0)
        self.assertEqual(v.result("nomap", 201)[0], 0)
        # A view of a few bytes: answered, and the text read back stays inside the view.
        n, rest = v.result("raw", 4, 201, "$version and more text")
        self.assertIn(n, (0, 1))
        self.assertLessEqual(len(rest[0]), 4)
        # Views with no terminating zero anywhere run nothing.
        self.assertEqual(v.result("fill", 4096, 201)[0], 0)
        self.assertEqual(v.result("fill", 8192, 200)[0], 0)
        self.assertTrue(v.alive())
        frame, _, _ = v.info()
        self.assertEqual(frame["class"], "Varn32")
        self.assertEqual(v.close(), 0)

    def test_second_close_is_harmless(self):
        v = self.launch()
        v.ctl("close")
        v.ctl("close")
        self.assertEqual(v.wait_exit(30), 0)


if __name__ == "__main__":
    varn_e2e.main()
