"""The script editor opened from the frame's menu: editing a remote script file, Cancel
leaving the file on disk and the loaded lines as they were, OK saving and loading the edited
lines, and an unbalanced "{" keeping the editor open with the line of the mismatch; files
changed on disk while it is open, and the program's own saves, as the file watcher sees them."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402

EDITOR = "Varn Script Editor"
BRACKETS = "Bracket Error!"
CMD_ALIASES = 107
CMD_REMOTE = 109
TEXT = 300
FIND = "Varn Find"
REPLACE = "Varn Replace text"
EDITOR_FIND = 424
EDITOR_FIND_NEXT = 425
EDITOR_GOTO = 423
EDITOR_SAVE_ALL = 306
STATUS = 320
FILE_LABEL = 310
# The editor's menu commands.
NEW, LOAD, UNLOAD, SAVE, SAVE_AS, ORDER = 301, 302, 303, 304, 305, 307
FILE_FIRST = 500
POPUP_KIND_FIRST = 600
CMD_POPUPS = 108
ORDER_TITLE = "Varn Script order"
# The text of a message box.
MESSAGE_TEXT = 0xFFFF
CHANGED = "Varn File has changed"
YES, NO = 6, 7


def windows_path(path):
    """A path of this machine as the program under Wine names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class EditorTest(varn_e2e.VarnTest):
    def make(self, files=None, language_module=False):
        """The program with an alias file and a script file, and further files (name: text)
        in its folder; with language_module, the tests' language module beside it."""
        ini = {"rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "probe.vrn"},
               "afiles": {"n0": "aliases.ini"}, "warn": {"script": "off"}}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        texts = {"aliases.ini": "[aliases]\nn0=fromalias return alias\n",
                 "probe.vrn": "alias probe return old\n"}
        texts.update(files or {})
        for name, text in texts.items():
            os.makedirs(os.path.dirname(os.path.join(v.folder, name)), exist_ok=True)
            with open(os.path.join(v.folder, name), "w", newline="\r\n") as f:
                f.write(text)
        self.script = os.path.join(v.folder, "probe.vrn")
        if language_module:
            varn_e2e.add_language_module(v)
        return v.start()

    def dialog(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.replace("\r", "").rstrip("\n")

    def text(self, v):
        """The editor's text with "\n" between lines. varnctl prints it in text mode, where
        each CR LF comes out as CR CR LF and so reads as two line ends."""
        r = v.ctl("dialog", EDITOR, "gettext", TEXT)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.rstrip("\n").replace("\n\n", "\n")

    def disk(self):
        with open(self.script, "rb") as f:
            return f.read()

    def open_editor(self, v):
        varn_e2e.open_from_menu(v, CMD_REMOTE, EDITOR)
        self.assertIn("alias probe return", self.dialog(v, EDITOR, "gettext", TEXT))

    def test_a_letter_typed_in_the_view_list_keeps_the_view(self):
        v = self.make()
        self.open_editor(v)
        keys = input_keys.InputKeys(v)
        # A click with the mouse on the third row shows the script file.
        point = self.dialog(v, EDITOR, "rowpoint", 104, 2).split()
        keys.click(int(point[0]), int(point[1]))
        self.assertTrue(varn_e2e.wait_until(lambda: self.text(v) == "alias probe return old", 10))
        # A letter no view begins with leaves the list on its row: Up then goes to Popups,
        # not to the first row's aliases.
        keys.key("x", "Up")
        self.assertTrue(varn_e2e.wait_until(lambda: self.text(v) != "alias probe return old", 10))
        self.assertNotIn("fromalias", self.text(v))
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_cancel_keeps_the_file_and_ok_saves_and_reloads(self):
        v = self.make()
        self.assertEqual(v.eval("$probe"), (1, "old"))
        before = self.disk()

        self.open_editor(v)
        self.assertEqual(self.dialog(v, EDITOR, "gettext", TEXT), "alias probe return old")
        self.dialog(v, EDITOR, "settext", TEXT, "alias probe return new")
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(self.disk(), before)
        self.assertEqual(v.eval("$probe"), (1, "old"))

        # Opened again, the editor shows the lines as loaded, not the cancelled text.
        self.open_editor(v)
        self.assertEqual(self.dialog(v, EDITOR, "gettext", TEXT), "alias probe return old")
        self.dialog(v, EDITOR, "settext", TEXT, "alias probe return new\r\nalias other return 2")
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        self.assertIn(b"alias probe return new", self.disk())
        self.assertIn(b"alias other return 2", self.disk())
        self.assertEqual(v.eval("$probe"), (1, "new"))
        self.assertEqual(v.eval("$other"), (1, "2"))
        self.assertEqual(v.close(), 0)

    def test_an_unbalanced_brace_keeps_the_editor_open_with_its_line(self):
        v = self.make()
        before = self.disk()
        self.open_editor(v)
        self.dialog(v, EDITOR, "settext", TEXT,
                    "alias probe return new\r\n\r\nalias broken {\r\n  return x")
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, BRACKETS, "wait")
        self.assertEqual(self.dialog(v, BRACKETS, "gettext", MESSAGE_TEXT),
                         "There seems to be a bracket mis-match\nin the general area of line 3.")
        self.dialog(v, BRACKETS, "click", 1)
        self.dialog(v, BRACKETS, "gone")
        # Still open, nothing written.
        self.dialog(v, EDITOR, "wait")
        self.assertEqual(self.disk(), before)

        # Closed brace: OK now saves.
        self.dialog(v, EDITOR, "settext", TEXT,
                    "alias probe return new\r\n\r\nalias broken {\r\n  return x\r\n}")
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        self.assertIn(b"alias broken {", self.disk())
        self.assertEqual(v.eval("$broken"), (1, "x"))
        self.assertEqual(v.close(), 0)

    def test_replace_asks_and_all_replaces_the_rest(self):
        v = self.make()
        self.open_editor(v)
        self.dialog(v, EDITOR, "settext", TEXT,
                    "alias one return a\r\nalias two RETURN b\r\nalias three Return c")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_FIND)
        self.dialog(v, FIND, "settext", 130, "return")
        self.dialog(v, FIND, "settext", 131, "return 1 $+")
        self.dialog(v, FIND, "click", 133)
        # The first match is asked about: "&No" keeps it, "&All" replaces the rest unasked.
        self.dialog(v, REPLACE, "wait")
        self.assertEqual(self.dialog(v, REPLACE, "gettext", 100),
                         "Replace this occurrence of\n'return'?")
        self.dialog(v, REPLACE, "click", 7)
        # The next question comes in a dialog of the same title: wait for its text.
        second = "Replace this occurrence of\n'RETURN'?"
        varn_e2e.wait_until(lambda: v.ctl("dialog", REPLACE, "gettext", 100).stdout
                            .replace("\r", "").rstrip("\n") == second, 30)
        self.assertEqual(self.dialog(v, REPLACE, "gettext", 100), second)
        self.dialog(v, REPLACE, "click", 101)
        varn_e2e.wait_until(lambda: "three return 1" in self.text(v), 30)
        self.assertEqual(self.text(v),
                         "alias one return a\nalias two return 1 $+ b\n"
                         "alias three return 1 $+ c")
        self.assertFalse(v.ctl("dialog", REPLACE, "gone").returncode)
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini["findtext"]["n0"], "return")
        self.assertEqual(ini["findtext"]["n10"], "return 1 $+")
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.eval("$two"), (1, "1b"))
        self.assertEqual(v.close(), 0)

    def test_dialogs_take_the_language_module_templates_and_sit_over_the_active_window(self):
        v = self.make(language_module=True)
        lang = " (lang)"

        def corner(title):
            r = v.ctl("rect", title, 0)
            self.assertEqual(r.returncode, 0, r.stderr)
            return [int(n) for n in r.stdout.split()[0].split(",")][:2]

        # The Add Nick dialog of the address book's Nick page, placed over the active window.
        varn_e2e.open_from_menu(v, 116, "Varn Address Book")
        self.dialog(v, "Varn Address Book", "click", 219)
        self.dialog(v, "Varn Add Nick" + lang, "wait")
        over_active = corner("Varn Add Nick" + lang)
        self.dialog(v, "Varn Add Nick" + lang, "click", 2)
        self.dialog(v, "Varn Add Nick" + lang, "gone")
        self.dialog(v, "Varn Address Book", "click", 2)
        self.dialog(v, "Varn Address Book", "gone")

        # The font chooser of the Status window.
        varn_e2e.open_from_menu(v, 114, "Varn Font" + lang)
        self.dialog(v, "Varn Font" + lang, "click", 2)
        self.dialog(v, "Varn Font" + lang, "gone")

        # The editor's Find and its question before a replacement, each at the same place
        # over the active window as the Add Nick dialog.
        self.open_editor(v)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_FIND)
        self.dialog(v, FIND + lang, "wait")
        self.assertEqual(corner(FIND + lang), over_active)
        self.dialog(v, FIND + lang, "settext", 130, "return")
        self.dialog(v, FIND + lang, "settext", 131, "answer")
        self.dialog(v, FIND + lang, "click", 133)
        self.dialog(v, REPLACE + lang, "wait")
        self.assertEqual(self.dialog(v, REPLACE + lang, "gettext", 100),
                         "Replace this occurrence of\n'return'?")
        self.assertEqual(corner(REPLACE + lang), over_active)
        self.dialog(v, REPLACE + lang, "click", 2)
        self.dialog(v, REPLACE + lang, "gone")
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_save_all_writes_the_view_and_cancel_then_keeps_what_was_saved(self):
        v = self.make()
        self.open_editor(v)
        self.dialog(v, EDITOR, "settext", TEXT, "alias probe return saved")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_SAVE_ALL)
        varn_e2e.wait_until(lambda: b"return saved" in self.disk(), 30)
        self.assertIn(b"alias probe return saved", self.disk())
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.eval("$probe"), (1, "saved"))
        self.assertIn(b"alias probe return saved", self.disk())
        self.assertEqual(v.close(), 0)

    def test_switching_views_checks_the_braces_of_the_view_left(self):
        v = self.make()
        self.open_editor(v)
        self.dialog(v, EDITOR, "settext", TEXT, "alias probe {\r\n  return open")
        varn_e2e.open_from_menu(v, CMD_ALIASES)
        self.dialog(v, BRACKETS, "wait")
        self.assertEqual(self.dialog(v, BRACKETS, "gettext", MESSAGE_TEXT),
                         "There seems to be a bracket mis-match\nin the general area of line 1.")
        self.dialog(v, BRACKETS, "click", 1)
        self.dialog(v, BRACKETS, "gone")
        # Still the remote file.
        self.assertEqual(self.text(v), "alias probe {\n  return open")
        self.dialog(v, EDITOR, "settext", TEXT, "alias probe {\r\n  return closed\r\n}")
        varn_e2e.open_from_menu(v, CMD_ALIASES)
        varn_e2e.wait_until(lambda: self.text(v) == "fromalias return alias", 30)
        self.assertEqual(self.text(v), "fromalias return alias")
        # Back on the remote view: the text read back when it was left.
        varn_e2e.open_from_menu(v, CMD_REMOTE)
        varn_e2e.wait_until(lambda: "closed" in self.text(v), 30)
        self.assertEqual(self.text(v), "alias probe {\n  return closed\n}")
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.eval("$probe"), (1, "old"))
        self.assertEqual(v.close(), 0)

    def test_goto_line_moves_the_caret_and_is_limited_to_the_line_count(self):
        v = self.make()
        self.open_editor(v)
        self.dialog(v, EDITOR, "settext", TEXT, "\r\n".join("alias a%d return %d" % (i, i)
                                                            for i in range(1, 6)))
        for asked, line in (("3", "3/5"), ("99", "5/5")):
            varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_GOTO)
            self.dialog(v, "Varn Goto Line", "settext", 101, asked)
            self.dialog(v, "Varn Goto Line", "click", 1)
            self.dialog(v, "Varn Goto Line", "gone")
            varn_e2e.wait_until(
                lambda: self.dialog(v, EDITOR, "gettext", STATUS).startswith(line + " "), 30)
            self.assertEqual(self.dialog(v, EDITOR, "gettext", STATUS), line + " lines (0.1k)")
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_switching_views_and_back_keeps_the_caret_of_the_file(self):
        v = self.make({"probe.vrn": "".join("alias a%d return %d\n" % (i, i)
                                            for i in range(1, 81))})
        varn_e2e.open_from_menu(v, CMD_REMOTE, EDITOR)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_GOTO)
        self.dialog(v, "Varn Goto Line", "settext", 101, "60")
        self.dialog(v, "Varn Goto Line", "click", 1)
        self.dialog(v, "Varn Goto Line", "gone")
        varn_e2e.wait_until(lambda: self.dialog(v, EDITOR, "gettext", STATUS).startswith("60/"),
                            30)
        varn_e2e.open_from_menu(v, CMD_ALIASES)
        varn_e2e.wait_until(lambda: self.text(v) == "fromalias return alias", 30)
        varn_e2e.open_from_menu(v, CMD_REMOTE)
        varn_e2e.wait_until(lambda: "alias a60" in self.text(v), 30)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, EDITOR, "gettext", STATUS).startswith("60/80 "), 30),
            self.dialog(v, EDITOR, "gettext", STATUS))
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def answer_changed(self, v, name, answer):
        """Answers the next "Varn File has changed" dialog, which must be about the file."""
        self.dialog(v, CHANGED, "wait")
        self.assertIn("\\%s' has changed" % name, self.dialog(v, CHANGED, "gettext", 101))
        self.dialog(v, CHANGED, "click", answer)
        self.dialog(v, CHANGED, "gone")

    def test_a_file_reloaded_from_disk_shows_in_the_open_editor(self):
        v = self.make()
        self.open_editor(v)
        # Another program rewrites the script: the one question for it is answered Yes.
        with open(self.script, "w", newline="\r\n") as f:
            f.write("alias probe return fromdisk\n")
        self.answer_changed(v, "probe.vrn", YES)
        self.assertEqual(v.eval("$probe"), (1, "fromdisk"))
        varn_e2e.wait_until(lambda: "fromdisk" in self.text(v), 30)
        self.assertEqual(self.text(v), "alias probe return fromdisk")
        # OK without an edit keeps what came from disk.
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(self.disk(), b"alias probe return fromdisk\r\n")
        self.assertEqual(v.eval("$probe"), (1, "fromdisk"))
        self.assertEqual(v.close(), 0)

    def touch_script(self, text):
        with open(self.script, "w", newline="\r\n") as f:
            f.write(text + "\n")

    def test_the_question_shows_a_path_with_an_ampersand_as_it_is(self):
        # A folder named with "&": the question names the file as it is, the "&" no mnemonic.
        v = self.make({"r&b/amp.vrn": "alias amp return old\n"})
        v.cmd("/load -rs \"%s\"" % windows_path(os.path.join(v.folder, "r&b", "amp.vrn")))
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$amp") == (1, "old"), 30))
        with open(os.path.join(v.folder, "r&b", "amp.vrn"), "w", newline="\r\n") as f:
            f.write("alias amp return new\n")
        self.dialog(v, CHANGED, "wait")
        self.assertIn("\\r&b\\amp.vrn' has changed", self.dialog(v, CHANGED, "gettext", 101))
        shown = {int(line.split()[0]): int(line.split()[2], 16)
                 for line in self.dialog(v, CHANGED, "controls").split("\n") if line}
        SS_NOPREFIX = 0x80
        self.assertTrue(shown[101] & SS_NOPREFIX, hex(shown[101]))
        self.dialog(v, CHANGED, "click", YES)
        self.dialog(v, CHANGED, "gone")
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$amp") == (1, "new"), 30))
        self.assertEqual(v.close(), 0)

    def test_a_popup_file_changed_on_disk_asks_once_and_its_own_save_not_at_all(self):
        # Every popup kind reads the one popups.ini, which another program then changes.
        v = self.make({"popups.ini": "[mpopup]\nn0=Status item:echo s\n[bpopup]\nn0=Bar:echo b\n"})
        popups = os.path.join(v.folder, "popups.ini")
        with open(popups, "w", newline="\r\n") as f:
            f.write("[mpopup]\nn0=Status item:echo s\n[bpopup]\nn0=Bar item:echo b\n")
        self.answer_changed(v, "popups.ini", YES)
        # The next question is about the next change, to another file: popups.ini was asked
        # about once.
        self.touch_script("alias probe return second")
        self.answer_changed(v, "probe.vrn", NO)

        # The editor saves the menu bar's section of the file: nobody is asked about that.
        varn_e2e.open_from_menu(v, CMD_POPUPS, EDITOR)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, POPUP_KIND_FIRST + 4)
        varn_e2e.wait_until(lambda: "Bar item" in self.text(v), 30)
        self.dialog(v, EDITOR, "settext", TEXT, "Bar item:echo b\r\nSaved item:echo c")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, SAVE)
        varn_e2e.wait_until(lambda: b"Saved item" in open(popups, "rb").read(), 30)
        self.touch_script("alias probe return third")
        self.answer_changed(v, "probe.vrn", NO)
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def x_window_box(self, title):
        """The screen box of a top-level window's X window, found by its title."""
        found = varn_e2e.wait_until(lambda: input_keys.xdotool(
            "search", "--onlyvisible", "--name", "^%s$" % title).split("\n")[0], 20)
        self.assertTrue(found, "no X window %r" % title)
        out = subprocess.run(["xwininfo", "-id", found], capture_output=True, text=True,
                             timeout=20).stdout
        values = dict(line.strip().partition(":")[::2] for line in out.split("\n") if ":" in line)
        left = int(values["Absolute upper-left X"])
        top = int(values["Absolute upper-left Y"])
        return left, top, left + int(values["Width"]), top + int(values["Height"])

    def test_ok_rebuilds_the_menu_bar_and_the_placement_comes_back_after_a_restart(self):
        v = self.make()
        varn_e2e.open_from_menu(v, CMD_POPUPS, EDITOR)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, POPUP_KIND_FIRST + 4)
        varn_e2e.wait_until(
            lambda: self.dialog(v, EDITOR, "gettext", 211) == "Editing: Menu Bar", 30)
        self.dialog(v, EDITOR, "settext", TEXT, "Probe item:set %menubar ran")
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        # The frame's menu bar has the new menu at once: Alt opens the bar, C the menu, and
        # Enter runs its item.
        keys = input_keys.InputKeys(v)
        frame = keys.frame_window()
        input_keys.xdotool("windowraise", frame)
        input_keys.xdotool("windowfocus", frame)
        keys.key("alt", "c", "Return")
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("%menubar") == (1, "ran"), 30))
        # OK kept the editor's rectangle.
        kept = varn_e2e.read_ini(v.ini)["windows"]["scripts"].split(",")
        self.assertEqual(len(kept), 7)
        self.assertEqual(kept[4:], ["0", "0", "0"])
        self.assertTrue(int(kept[1]) > 0 and int(kept[3]) > 0, kept)
        self.assertEqual(v.close(), 0)

        # Another rectangle, kept as OK keeps it: the editor opens there after a restart.
        ini = varn_e2e.read_ini(v.ini)
        ini["windows"]["scripts"] = "150,520,120,380,0,0,0"
        varn_e2e.write_ini(v.ini, {name: dict(ini[name]) for name in ini.sections()})
        v.log = open(os.path.join(varn_e2e.OUT, v.name + ".log"), "a")
        v.start()
        self.open_editor(v)
        left, top, right, bottom = self.x_window_box(EDITOR)
        # The X window is the editor or its client area: within the frame's edges of it.
        self.assertTrue(150 <= left <= 160 and 120 <= top <= 160, (left, top))
        self.assertTrue(500 <= right - left <= 520 and 330 <= bottom - top <= 380,
                        (left, top, right, bottom))
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_replace_all_of_many_matches_and_a_big_file_leave_the_program_answering(self):
        # 2,000 matches in about 40 KB.
        lines = ["alias probe return old"] + ["alias a%d return word%d" % (i, i) for i in range(2000)]
        v = self.make({"probe.vrn": "\n".join(lines) + "\n"})
        self.open_editor(v)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_FIND)
        self.dialog(v, FIND, "settext", 130, "word")
        self.dialog(v, FIND, "settext", 131, "other")
        self.dialog(v, FIND, "click", 134)
        self.dialog(v, FIND, "gone")
        # The window thread answers, and the text holds every replacement, which OK saves.
        self.assertEqual(v.eval("$calc(1+1)"), (1, "2"))
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        saved = self.disk()
        self.assertEqual(saved.count(b" return other"), 2000)
        self.assertNotIn(b"word", saved)
        self.assertEqual(v.eval("$a1999"), (1, "other1999"))

        # A script of about 25 MB opens in the editor; the program answers meanwhile.
        big = os.path.join(v.folder, "big.vrn")
        line = "alias big%07d return " + "x" * 80 + "\r\n"
        with open(big, "w", newline="") as f:
            f.write("".join(line % i for i in range(250000)))
        self.assertEqual(v.cmd("/load -rs big.vrn"), 1)
        self.assertEqual(v.eval("$big0249999"), (1, "x" * 80))
        varn_e2e.open_from_menu(v, CMD_REMOTE, EDITOR)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, FILE_FIRST + 1)
        # The program answers while the text is still going in, and Cancel closes the editor
        # then.
        self.assertEqual(v.eval("$calc(2+2)"), (1, "4"))
        self.assertNotIn("/250000 lines", self.dialog(v, EDITOR, "gettext", STATUS))
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.eval("$big0000001"), (1, "x" * 80))
        # Opened again, the editor shows the whole file.
        varn_e2e.open_from_menu(v, CMD_REMOTE, EDITOR)
        self.assertTrue(varn_e2e.wait_until(
            lambda: "/250000 lines" in self.dialog(v, EDITOR, "gettext", STATUS), 120))
        self.assertEqual(self.label(v), "File: big.vrn")
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def rfiles(self, v):
        """The values of [rfiles], once the section is there: the program writes it anew
        (removed, then its keys one by one) after each change of the loaded files."""
        def read():
            ini = varn_e2e.read_ini(v.ini)
            return " ".join(ini["rfiles"].values()) if "rfiles" in ini else None
        return varn_e2e.wait_until(read, 30) or ""

    def label(self, v):
        return self.dialog(v, EDITOR, "gettext", FILE_LABEL)

    def file_dialog(self, v, title, path):
        """Types a path (as Wine sees it) into a file dialog's name field and presses OK once
        the field holds it."""
        self.dialog(v, title, "wait")
        self.dialog(v, title, "settext", 1148, windows_path(path))
        if not varn_e2e.wait_until(
                lambda: self.dialog(v, title, "gettext", 1148) == windows_path(path), 30):
            self.fail("the name field of %r holds %r"
                      % (title, self.dialog(v, title, "gettext", 1148)))
        self.dialog(v, title, "click", 1)
        self.dialog(v, title, "gone")

    def with_other(self):
        """A second script file, and UNLOAD lines in both that name their file."""
        ini = {"rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "probe.vrn",
                          "n3": "other.vrn"},
               "afiles": {"n0": "aliases.ini"}, "warn": {"script": "off"}}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "aliases.ini"), "w", newline="\r\n") as f:
            f.write("[aliases]\nn0=fromalias return alias\n")
        self.script = os.path.join(v.folder, "probe.vrn")
        for name in ("probe", "other"):
            with open(os.path.join(v.folder, name + ".vrn"), "w", newline="\r\n") as f:
                f.write("alias %s return old\nalias dup return %s\n"
                        "on *:UNLOAD:set %%unloaded %%unloaded %s\n" % (name, name, name))
        return v.start()

    def find_next(self, v):
        """F3, Find Next, in the editor: a click on its file label brings the editor to the
        front with the focus back in its text, where the caret stays."""
        left, top, right, bottom = (int(n) for n in
                                    self.dialog(v, EDITOR, "rect", FILE_LABEL).split())
        keys = input_keys.InputKeys(v)
        keys.click(right - 10, (top + bottom) // 2)
        keys.key("F3")

    def test_find_next_stops_back_in_the_file_it_began_in_and_goes_on_replacing(self):
        v = self.with_other()
        self.open_editor(v)
        self.assertEqual(self.label(v), "File: probe.vrn")
        bells = x_bell.BellCounter()
        self.addCleanup(bells.close)
        # Find "dup" through the other files of the view, without asking.
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_FIND)
        self.dialog(v, FIND, "settext", 130, "dup")
        self.dialog(v, FIND, "click", 136)
        self.assertEqual(self.dialog(v, FIND, "checked", 136), "1")
        self.dialog(v, FIND, "click", 1)
        self.dialog(v, FIND, "gone")
        # Find Next goes on in the other file; the next one comes back to the first file,
        # where the search began: it stops there with a beep, the other file still shown.
        self.find_next(v)
        self.assertTrue(varn_e2e.wait_until(lambda: self.label(v) == "File: other.vrn", 30))
        rung = bells.count()
        self.find_next(v)
        if not varn_e2e.wait_until(lambda: bells.count() > rung, 15):
            self.fail("Find Next went on to %r without a beep" % self.label(v))
        self.assertEqual(self.label(v), "File: other.vrn")

        # Replace, asking, in this file alone: Find Next asks about the next occurrence too.
        self.dialog(v, EDITOR, "settext", TEXT, "alias a return old\r\nalias b return old")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_FIND)
        self.dialog(v, FIND, "settext", 130, "return old")
        self.dialog(v, FIND, "settext", 131, "return new")
        self.dialog(v, FIND, "click", 136)
        self.assertEqual(self.dialog(v, FIND, "checked", 136), "0")
        self.assertEqual(self.dialog(v, FIND, "checked", 132), "1")
        self.dialog(v, FIND, "click", 133)
        for expected in ("alias a return new\nalias b return old",
                         "alias a return new\nalias b return new"):
            self.dialog(v, REPLACE, "wait")
            self.dialog(v, REPLACE, "click", 6)
            self.dialog(v, REPLACE, "gone")
            self.assertTrue(varn_e2e.wait_until(lambda: self.text(v) == expected, 30),
                            self.text(v))
            if "old" in expected:
                self.find_next(v)
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_replace_all_with_the_caret_at_the_end_replaces_every_occurrence(self):
        v = self.make()
        self.open_editor(v)
        self.dialog(v, EDITOR, "settext", TEXT,
                    "alias probe return old\r\nalias hi echo Hello x\r\nalias ho return x x")
        # The caret at the end of the text: a click right of the last line.
        left, top, right, bottom = (int(n) for n in
                                    self.dialog(v, EDITOR, "rect", TEXT).split())
        keys = input_keys.InputKeys(v)
        keys.click(right - 40, top + 60)
        keys.key("ctrl+End")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, EDITOR_FIND)
        self.dialog(v, FIND, "settext", 130, "x")
        self.dialog(v, FIND, "settext", 131, "$nick $+")
        self.dialog(v, FIND, "click", 134)
        self.dialog(v, FIND, "gone")
        # Every occurrence is replaced, those before the caret too.
        expected = ("alias probe return old\nalias hi echo Hello $nick $+\n"
                    "alias ho return $nick $+ $nick $+")
        self.assertTrue(varn_e2e.wait_until(lambda: self.text(v) == expected, 30), self.text(v))
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        self.assertIn(b"alias hi echo Hello $nick $+", self.disk())
        self.assertEqual(v.close(), 0)

    def test_the_file_menu_lists_chooses_makes_saves_and_unloads_files(self):
        v = self.with_other()
        self.open_editor(v)
        # Choosing the second file of the File menu shows it.
        varn_e2e.choose_from_dialog_menu(v, EDITOR, FILE_FIRST + 1)
        varn_e2e.wait_until(lambda: self.label(v) == "File: other.vrn", 30)
        self.assertIn("alias other return old", self.text(v))

        # Unload runs that file's UNLOAD lines only, and the next file is shown.
        varn_e2e.choose_from_dialog_menu(v, EDITOR, UNLOAD)
        varn_e2e.wait_until(lambda: self.label(v) == "File: probe.vrn", 30)
        self.assertEqual(v.eval("%unloaded"), (1, "other"))
        self.assertEqual(v.eval("$other"), (1, "$other"))
        self.assertIn("alias probe return old", self.text(v))
        self.assertTrue(varn_e2e.wait_until(lambda: "other.vrn" not in self.rfiles(v), 30))

        # New makes an empty script in the program folder; Save writes it, and Cancel then
        # keeps what was saved.
        varn_e2e.choose_from_dialog_menu(v, EDITOR, NEW)
        varn_e2e.wait_until(lambda: self.label(v) == "File: script.ini", 30)
        self.assertEqual(self.text(v), "")
        self.assertTrue(varn_e2e.wait_until(lambda: "script.ini" in self.rfiles(v), 30))
        self.dialog(v, EDITOR, "settext", TEXT, "alias fromnew return yes")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, SAVE)
        made = os.path.join(v.folder, "script.ini")
        varn_e2e.wait_until(lambda: os.path.exists(made) and b"fromnew" in open(made, "rb").read(),
                            30)
        self.assertEqual(v.eval("$fromnew"), (1, "yes"))
        # A second New takes the next free name.
        varn_e2e.choose_from_dialog_menu(v, EDITOR, NEW)
        varn_e2e.wait_until(lambda: self.label(v) == "File: script1.ini", 30)
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.eval("$fromnew"), (1, "yes"))
        self.assertEqual(v.close(), 0)

    def test_load_and_save_as_go_through_the_file_dialogs(self):
        v = self.with_other()
        extra = os.path.join(v.folder, "extra.vrn")
        with open(extra, "w", newline="\r\n") as f:
            f.write("alias extra return here\non *:LOAD:set %loaded yes\n")
        self.open_editor(v)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, LOAD)
        self.file_dialog(v, "Varn Load Script", extra)
        varn_e2e.wait_until(lambda: self.label(v) == "File: extra.vrn", 30)
        self.assertEqual(self.text(v), "alias extra return here\non *:LOAD:set %loaded yes")
        self.assertEqual(v.eval("$extra"), (1, "here"))
        varn_e2e.wait_until(lambda: v.eval("%loaded") == (1, "yes"), 30)
        self.assertTrue(varn_e2e.wait_until(lambda: "extra.vrn" in self.rfiles(v), 30))

        # A file loaded as another file is refused, and nothing is written.
        before = self.disk()
        varn_e2e.choose_from_dialog_menu(v, EDITOR, SAVE_AS)
        self.file_dialog(v, "Varn Save Script", self.script)
        self.dialog(v, "Varn Save File", "wait")
        self.assertEqual(self.dialog(v, "Varn Save File", "gettext", MESSAGE_TEXT),
                         "The file '%s' is currently loaded and in use."
                         % windows_path(self.script))
        self.dialog(v, "Varn Save File", "click", 1)
        self.dialog(v, "Varn Save File", "gone")
        self.assertEqual(self.disk(), before)

        # An existing file asks first; "No" writes nothing, "Yes" writes and renames.
        copy = os.path.join(v.folder, "copy.vrn")
        with open(copy, "wb") as f:
            f.write(b"old copy")
        for answer, written in ((7, False), (6, True)):
            varn_e2e.choose_from_dialog_menu(v, EDITOR, SAVE_AS)
            self.file_dialog(v, "Varn Save Script", copy)
            self.dialog(v, "Varn Save File", "wait")
            self.assertEqual(self.dialog(v, "Varn Save File", "gettext", MESSAGE_TEXT),
                             "The file '%s' already exists.\n\nOverwrite?"
                             % windows_path(copy))
            self.dialog(v, "Varn Save File", "click", answer)
            self.dialog(v, "Varn Save File", "gone")
            if written:
                varn_e2e.wait_until(lambda: self.label(v) == "File: copy.vrn", 30)
            with open(copy, "rb") as f:
                self.assertEqual(b"alias extra return here" in f.read(), written)
        self.dialog(v, EDITOR, "click", 1)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_a_save_of_the_programs_own_while_a_file_dialog_is_open_holds_nothing_up(self):
        v = self.with_other()
        self.assertEqual(v.cmd("/set %kept 1"), 1)
        self.open_editor(v)
        copy = os.path.join(v.folder, "copy.vrn")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, SAVE_AS)
        self.dialog(v, "Varn Save Script", "wait")
        # The users and the variables share remote.ini: the program writes the variables
        # while the dialog is open, which is no change to ask the user about.
        self.assertEqual(v.cmd("/save -rv remote.ini"), 1)
        self.assertIn(b"%kept 1", open(os.path.join(v.folder, "remote.ini"), "rb").read())
        self.file_dialog(v, "Varn Save Script", copy)
        self.assertTrue(varn_e2e.wait_until(lambda: self.label(v) == "File: copy.vrn", 30))
        self.assertIn(b"alias probe return old", open(copy, "rb").read())
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_order_moves_a_script_file_and_its_lines_are_searched_in_the_new_order(self):
        v = self.with_other()
        self.assertEqual(v.eval("$dup"), (1, "probe"))
        self.open_editor(v)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, ORDER)
        self.dialog(v, ORDER_TITLE, "wait")
        self.assertEqual(self.dialog(v, ORDER_TITLE, "listtext", 100).split("\n")[-2:],
                         ["probe.vrn", "other.vrn"])
        # Up on the first row beeps and moves nothing; Up on the second moves it first.
        self.dialog(v, ORDER_TITLE, "listclick", 100, 1)
        self.dialog(v, ORDER_TITLE, "click", 101)
        varn_e2e.wait_until(lambda: v.eval("$dup") == (1, "other"), 30)
        self.assertEqual(self.dialog(v, ORDER_TITLE, "listtext", 100).split("\n"),
                         ["other.vrn", "other.vrn", "probe.vrn"])
        self.dialog(v, ORDER_TITLE, "click", 101)
        self.assertEqual(self.dialog(v, ORDER_TITLE, "listtext", 100).split("\n")[-2:],
                         ["other.vrn", "probe.vrn"])
        self.dialog(v, ORDER_TITLE, "click", 1)
        self.dialog(v, ORDER_TITLE, "gone")
        rfiles = varn_e2e.read_ini(v.ini)["rfiles"]
        self.assertEqual([os.path.basename(rfiles[k]) for k in ("n2", "n3")],
                         ["other.vrn", "probe.vrn"])
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)

    def test_the_view_menu_chooses_the_popup_kind(self):
        v = self.make()
        with open(os.path.join(v.folder, "popups.ini"), "w", newline="\r\n") as f:
            f.write("[mpopup]\nn0=Status item:echo s\n[cpopup]\nn0=First:echo 1\n"
                    "n1=Second:echo 2\n")
        v.ctl("cmd", "/load -pc popups.ini")
        v.ctl("cmd", "/load -ps popups.ini")
        varn_e2e.open_from_menu(v, CMD_POPUPS, EDITOR)
        varn_e2e.choose_from_dialog_menu(v, EDITOR, POPUP_KIND_FIRST)
        varn_e2e.wait_until(lambda: "Status item" in self.text(v), 30)
        self.assertEqual(self.dialog(v, EDITOR, "gettext", 211), "Editing: Status")
        varn_e2e.choose_from_dialog_menu(v, EDITOR, POPUP_KIND_FIRST + 1)
        varn_e2e.wait_until(lambda: "First" in self.text(v), 30)
        self.assertEqual(self.text(v), "First:echo 1\nSecond:echo 2")
        self.assertEqual(self.dialog(v, EDITOR, "gettext", 211), "Editing: Channel")
        # The nick list's section of the file is empty.
        varn_e2e.choose_from_dialog_menu(v, EDITOR, POPUP_KIND_FIRST + 3)
        varn_e2e.wait_until(
            lambda: self.dialog(v, EDITOR, "gettext", 211) == "Editing: Nick List", 30)
        self.assertEqual(self.text(v), "")
        self.assertEqual(self.label(v), "File: popups.ini")
        self.dialog(v, EDITOR, "click", 2)
        self.dialog(v, EDITOR, "gone")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
