"""Real key presses and mouse clicks for the running program, through xdotool on the test's
own display (varn_e2e sets DISPLAY when it starts the display; Wine's top-level windows are
X windows there).

There is no window manager: the frame is given the keyboard by setting the X input focus on
it and clicking into the editbox of the window that should take the keys.

    keys = InputKeys(varn)
    keys.focus_editbox("Status Window")
    keys.type("/echo hello")
    keys.key("Return")
"""
import subprocess
import time

import varn_e2e


def xdotool(*args, timeout=20):
    r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True,
                       timeout=timeout)
    return r.stdout.strip()


class InputKeys:
    def __init__(self, varn):
        self.varn = varn

    def frame_window(self, timeout=15):
        """The X window of the program's frame."""
        def find():
            out = xdotool("search", "--onlyvisible", "--name", "Varn")
            ids = [line for line in out.split("\n") if line.strip()]
            return ids[0] if ids else None
        found = varn_e2e.wait_until(find, timeout)
        if not found:
            raise AssertionError("no X window of the frame")
        return found

    def child_rect(self, title):
        """The screen rectangle of an MDI child window by its title's beginning."""
        _, children, _ = self.varn.info()
        for child in children:
            if child["title"].lower().startswith(title.lower()):
                return child["rect"]
        raise AssertionError("no child window %r among %r" % (title, children))

    def click(self, x, y, button=1):
        xdotool("mousemove", "--sync", x, y)
        time.sleep(0.2)
        xdotool("click", button)
        time.sleep(0.3)

    def focus_editbox(self, title):
        """Gives the frame the X input focus and clicks into the editbox of the child window
        (at the bottom of its client area), so that typed keys reach that editbox."""
        frame = self.frame_window()
        xdotool("windowraise", frame)
        xdotool("windowfocus", frame)
        time.sleep(0.3)
        left, top, right, bottom = self.child_rect(title)
        self.click((left + right) // 2, bottom - 12)

    def right_click_text(self, title):
        """A right click into the text area of a child window."""
        left, top, right, bottom = self.child_rect(title)
        self.click(left + 60, top + 60, button=3)

    def type(self, text):
        xdotool("type", "--delay", 40, text, timeout=60)
        time.sleep(0.3)

    def key(self, *names):
        """Presses keys or chords one after the other ("Return", "ctrl+b", "F2")."""
        for name in names:
            xdotool("key", "--delay", 60, name)
            time.sleep(0.25)
