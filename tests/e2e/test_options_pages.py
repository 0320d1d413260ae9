"""The Options dialog's pages as a user drives them: opened from the File menu with the
keyboard, pages chosen in the category list, buttons pressed with the mouse. The Lock page and
the restore of a locked frame, the browse buttons and the dialogs they open, the Highlight
page's Add and Edit, the Sounds page's Event Beep, the Online Timer's settings over a
connection and a restart, a nick changed while connected, and how a page is drawn (its font,
its drop-down lists, the frame's title), and the folder picker as $sdir opens it."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import service_peers  # noqa: E402
import test_options  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402

TITLE = test_options.TITLE
ID = test_options.ID
LIST = test_options.LIST
option_field = test_options.option_field

# The Lock page's controls.
LOCK_BUTTON, LOCK_STATE, LOCK_STARTUP, LOCK_SEND = 614, 615, 616, 617
LOCK_LIMIT, LOCK_CHANNELS, LOCK_CHANNEL_TEXT, LOCK_ADD, LOCK_DELETE = 624, 625, 626, 627, 628
LOCK_FLAG_SEND, LOCK_FLAG_LIMIT = 4, 2
# The shell's folder picker, its status line (the selected folder), and the file dialogs'
# file name field.
FOLDER_PICKER, FOLDER_STATUS, FILE_NAME = "Browse for Folder", 14147, 1148
# The frame the pages are laid into, and the run of the DCC Folders page.
PAGE_FRAME, DCC_FOLDERS_FIRST, DCC_FOLDERS_LAST = 105, 589, 602
# The scroll bar of a page taller than the frame.
PAGE_SCROLL = 106
DCC_IGNORE_BACK = 600
DCC_IGNORE_LIST = 596
WS_VSCROLL, WS_HSCROLL = 0x00200000, 0x00100000
ID["DCC_FOLDERS_LIST"] = DCC_FOLDERS_FIRST   # the page walker looks its controls up here


def text_hash(text):
    """The program's 32-bit text hash, as the lock stores its password."""
    h = 0
    for byte in text.encode("latin-1"):
        h = ((h + byte + (h >> 24)) << 8) & 0xFFFFFFFF
    return h


class Pages(varn_e2e.VarnTest):
    # The category list is walked as test_options does it.
    dialog = test_options.OptionsDialog.dialog
    rows = test_options.OptionsDialog.rows
    visible = test_options.OptionsDialog.visible
    go = test_options.OptionsDialog.go
    click = test_options.OptionsDialog.click
    settext = test_options.OptionsDialog.settext

    def start(self, ini=None, args=(), files=None, language_module=False, folders=()):
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        for name in folders:
            os.makedirs(os.path.join(v.folder, name))
        for name, text in (files or {}).items():
            with open(os.path.join(v.folder, name), "w", newline="\r\n") as f:
                f.write(text)
        if language_module:
            varn_e2e.add_language_module(v)
        self.addCleanup(v.kill)
        v.start(args)
        self.keys = input_keys.InputKeys(v)
        return v

    def restart(self, v):
        self.assertEqual(v.close(), 0)
        v.log = open(os.path.join(varn_e2e.OUT, v.name + ".log"), "a")
        v.start()

    def open_options(self, v):
        """File > Options with the keyboard, from the Status window's editbox."""
        self.keys.focus_editbox("Status")
        self.keys.key("alt+f", "o")
        self.dialog(v, "wait")

    def rect(self, v, control, title=TITLE):
        return [int(x) for x in self.dialog(v, "rect", control, title=title)[0].split()]

    def press(self, v, control, title=TITLE):
        """A left click with the mouse in the middle of a control."""
        left, top, right, bottom = self.rect(v, control, title)
        self.keys.click((left + right) // 2, (top + bottom) // 2)

    def text(self, v, control, title=TITLE):
        return self.dialog(v, "gettext", control, title=title)[0]

    def wait_text(self, v, control, expected, title=TITLE):
        self.assertTrue(varn_e2e.wait_until(lambda: self.text(v, control, title) == expected, 15),
                        "control %d shows %r, not %r" % (control, self.text(v, control, title),
                                                         expected))

    def list_rows(self, v, control, title=TITLE):
        return self.dialog(v, "listtext", control, title=title)[1:-1]

    def ok(self, v):
        self.press(v, 1)
        self.dialog(v, "gone")

    def cancel(self, v):
        self.press(v, 2)
        self.dialog(v, "gone")


class LockPage(Pages):
    def registry(self, v, name):
        run = varn_e2e.wine_reg("query", "HKCU\\Software\\Varn\\" + name, "/ve")
        for line in run.stdout.splitlines():
            if "REG_SZ" in line:
                return line.split("REG_SZ", 1)[1].strip()
        return None

    def state(self, v):
        return v.eval("$appstate")[1]

    def test_the_lock_is_set_on_its_page_and_a_locked_frame_is_restored_once(self):
        v = self.start()
        self.addCleanup(varn_e2e.wine_reg, "delete", "HKCU\\Software\\Varn", "/f")
        self.open_options(v)
        self.go_lock(v)
        self.assertEqual(self.text(v, LOCK_BUTTON), "Loc&k")
        # The channels the lock allows: a list with Add and Delete.
        for name in ("#allowed", "#other"):
            self.dialog(v, "settext", LOCK_CHANNEL_TEXT, name)
            self.press(v, LOCK_ADD)
            self.assertTrue(varn_e2e.wait_until(
                lambda: name in self.list_rows(v, LOCK_CHANNELS), 15), name)
        self.dialog(v, "listclick", LOCK_CHANNELS, self.list_rows(v, LOCK_CHANNELS).index("#other"))
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "listtext", LOCK_CHANNELS)[0] == "#other", 15))
        self.press(v, LOCK_DELETE)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.list_rows(v, LOCK_CHANNELS) == ["#allowed"], 15))
        self.press(v, LOCK_LIMIT)
        self.press(v, LOCK_SEND)
        # Minimising puts the frame into the tray.
        self.go(v, "Display", "Tray", "OPT_TR_MINIMISED")
        self.press(v, ID["OPT_TR_MINIMISED"])
        self.go_lock(v)
        # Lock: the password dialog belongs to the Options dialog and says so.
        self.press(v, LOCK_BUTTON)
        lock = "Varn Lock"
        self.dialog(v, "wait", title=lock)
        self.assertEqual(self.text(v, 130, lock), "Enter password to lock options")
        self.dialog(v, "settext", 131, "opensesame", title=lock)
        self.dialog(v, "settext", 133, "opensesame", title=lock)
        self.dialog(v, "click", 1, title=lock)
        self.dialog(v, "gone", title=lock)
        self.wait_text(v, LOCK_BUTTON, "Unloc&k")
        self.ok(v)
        self.assertEqual(self.registry(v, "LockOptions"), "%d,%d" % (
            text_hash("opensesame"), LOCK_FLAG_SEND | LOCK_FLAG_LIMIT))
        self.assertEqual(self.registry(v, "Channels"), "#allowed")

        # Reopened, the page is locked, and OK changes nothing on any page.
        self.open_options(v)
        self.go_lock(v)
        self.assertEqual(self.text(v, LOCK_BUTTON), "Unloc&k")
        self.assertEqual(self.dialog(v, "enabled", LOCK_SEND)[0], "0")
        self.assertEqual(self.list_rows(v, LOCK_CHANNELS), ["#allowed"])
        self.go(v, "IRC", "Flood", "OPT_FL_TRIGGER")
        self.settext(v, "OPT_FL_TRIGGER", "555")
        with open(v.ini, "rb") as f:
            before = f.read()
        self.ok(v)
        with open(v.ini, "rb") as f:
            self.assertEqual(f.read(), before)

        # Minimised and restored: the password is asked once, and the right one restores it.
        self.assertEqual(v.cmd("/showvarn -n"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: self.state(v) == "minimized", 15))
        v.cmd("/showvarn -r")
        password = "Varn Password"
        self.dialog(v, "wait", title=password)
        self.dialog(v, "settext", 131, "wrong", title=password)
        self.dialog(v, "click", 1, title=password)
        self.wait_text(v, 131, "", password)
        self.dialog(v, "settext", 131, "opensesame", title=password)
        self.dialog(v, "click", 1, title=password)
        self.dialog(v, "gone", title=password)
        self.assertTrue(varn_e2e.wait_until(lambda: self.state(v) == "normal", 15),
                        self.state(v))
        # Minimised from the frame's system menu into the tray and clicked there: one
        # password, and the frame is back.
        self.keys.focus_editbox("Status")
        self.keys.key("alt+space", "n")
        self.assertTrue(varn_e2e.wait_until(lambda: self.state(v) == "tray", 15),
                        self.state(v))
        self.assertTrue(varn_e2e.wait_until(lambda: self.tray_window(), 15), "no tray icon")
        left, top, right, bottom = self.tray_window()
        self.keys.click(left + 8, top + 8)
        self.dialog(v, "wait", title=password)
        self.dialog(v, "settext", 131, "opensesame", title=password)
        self.dialog(v, "click", 1, title=password)
        self.dialog(v, "gone", title=password)
        # A menu command chosen after the click comes after any prompt the click left behind.
        varn_e2e.open_from_menu(v, 133, "About Varn")
        self.dialog(v, "gone", title=password)
        self.dialog(v, "click", 1, title="About Varn")
        self.dialog(v, "gone", title="About Varn")
        self.assertEqual(self.state(v), "normal")

    def go_lock(self, v):
        selected, rows = self.rows(v)
        if "Lock" not in rows:
            self.dialog(v, "listclick", LIST, rows.index("General"))
            self.assertTrue(varn_e2e.wait_until(lambda: "Lock" in self.rows(v)[1], 15))
        self.dialog(v, "listclick", LIST, self.rows(v)[1].index("Lock"))
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "visible", LOCK_BUTTON)[0] == "1", 15), "no Lock page")

    def tray_window(self):
        out = subprocess.run(["xwininfo", "-name", "Wine System Tray"], capture_output=True,
                             text=True, timeout=20).stdout
        values = {}
        for line in out.split("\n"):
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        if values.get("Map State") != "IsViewable":
            return None
        left = int(values["Absolute upper-left X"])
        top = int(values["Absolute upper-left Y"])
        return left, top, left + int(values["Width"]), top + int(values["Height"])


class BrowseAndLists(Pages):
    # The "..." buttons: page, button, its edit, the dialog's title and what the dialog shows
    # first: the folder the edit names (selected in the folder picker), or the file name field.
    BROWSE = [
        ("IRC", "Logging", "OPT_LOG_FOLDER_BROWSE", "OPT_LOG_FOLDER", FOLDER_PICKER, None),
        ("IRC", "Catcher", "OPT_CA_BROWSER_BROWSE", "OPT_CA_BROWSER", "Varn Web Browser",
         "*.exe"),
        ("IRC", "Catcher", "OPT_CA_EMAILER_BROWSE", "OPT_CA_EMAILER", "Varn Email Program",
         "*.exe"),
        ("General", "Servers", "OPT_SV_FINGER_BROWSE", "OPT_SV_FINGER_FILE", "Varn Finger file",
         "finger.txt"),
        ("Display", "Tray", "OPT_TR_BROWSE", "OPT_TR_ICON", "Varn Tray Icon", "*.ico"),
    ]

    def same_folder(self, a, b):
        return a.rstrip("\\").lower() == b.rstrip("\\").lower()

    def test_browse_buttons_open_their_dialogs_where_the_setting_is(self):
        missing = "c:\\nowhere\\browser.exe"
        v = self.start(ini={"files": {"browser": missing}})
        icon = os.path.join(varn_e2e.ROOT, "res", "icons", "status.ico")
        with open(icon, "rb") as src, open(os.path.join(v.folder, "mine.ico"), "wb") as dst:
            dst.write(src.read())
        self.open_options(v)
        # A browser or mail program that names no file is not shown: the shell's is.
        self.go(v, "IRC", "Catcher", "OPT_CA_BROWSER")
        self.assertNotEqual(self.text(v, ID["OPT_CA_BROWSER"]).lower(), missing)
        self.settext(v, "OPT_CA_EMAILER", "c:\\nowhere\\mail.exe")
        for category, page, button, edit, title, shows in self.BROWSE:
            self.go(v, category, page, button)
            before = self.text(v, ID[edit])
            self.press(v, ID[button])
            if shows is None:
                # The shell's folder picker reads every folder above the one it opens on (a
                # checkout under a crowded /tmp holds thousands of entries): under load it may
                # take longer than one wait of varnctl's to appear.
                self.assertTrue(varn_e2e.wait_until(
                    lambda: v.ctl("dialog", title, "wait").returncode == 0, 180),
                    "no %s" % title)
            else:
                self.dialog(v, "wait", title=title)
            if shows is None:
                # The folder picker opens on the folder of the setting, every time.
                self.assertTrue(varn_e2e.wait_until(lambda: self.same_folder(
                    self.text(v, FOLDER_STATUS, title), before), 15),
                    "%s: %r selected, not %r" % (button, self.text(v, FOLDER_STATUS, title),
                                                 before))
            else:
                self.assertEqual(self.text(v, FILE_NAME, title), shows, button)
            if button == "OPT_TR_BROWSE":
                # A file chosen in the dialog comes into the edit.
                self.dialog(v, "settext", FILE_NAME, "mine.ico", title=title)
                self.dialog(v, "click", 1, title=title)
                self.dialog(v, "gone", title=title)
                self.assertTrue(varn_e2e.wait_until(
                    lambda: self.text(v, ID[edit]).lower().endswith("\\mine.ico"), 15))
            else:
                self.dialog(v, "click", 2, title=title)
                self.dialog(v, "gone", title=title)
                self.assertEqual(self.text(v, ID[edit]), before, button)
        self.ok(v)
        ini = varn_e2e.read_ini(v.ini)
        self.assertTrue(ini["files"]["trayicon"].lower().endswith("mine.ico"),
                        ini["files"]["trayicon"])
        for key in ("browser", "emailer"):
            self.assertNotIn("nowhere", ini["files"].get(key, ""), key)

    def test_highlight_entries_are_added_and_edited_on_their_page(self):
        v = self.start()
        self.open_options(v)
        self.go(v, "IRC", "Highlight", "OPT_HL_LIST")
        self.press(v, ID["OPT_HL_ADD"])
        add = "Varn Add Highlight"
        self.dialog(v, "wait", title=add)
        self.dialog(v, "settext", 101, "Bob, b*b", title=add)
        self.dialog(v, "select", 102, 4, title=add)
        self.dialog(v, "click", 1, title=add)
        self.dialog(v, "gone", title=add)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.list_rows(v, ID["OPT_HL_LIST"]) == ["bob,b*b"], 15),
            self.list_rows(v, ID["OPT_HL_LIST"]))
        # Edit shows the entry and keeps the change in its place.
        self.dialog(v, "listclick", ID["OPT_HL_LIST"], 0)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "listtext", ID["OPT_HL_LIST"])[0] == "bob,b*b", 15))
        self.press(v, ID["OPT_HL_EDIT"])
        edit = "Varn Edit Highlight"
        self.dialog(v, "wait", title=edit)
        self.assertEqual(self.text(v, 101, edit), "bob,b*b")
        self.dialog(v, "settext", 101, "Carol", title=edit)
        self.dialog(v, "click", 104, title=edit)
        self.dialog(v, "click", 1, title=edit)
        self.dialog(v, "gone", title=edit)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.list_rows(v, ID["OPT_HL_LIST"]) == ["carol"], 15),
            self.list_rows(v, ID["OPT_HL_LIST"]))
        self.ok(v)
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini["highlight"]["n0"], "4,1,0,0,,,carol")
        self.assertNotIn("n1", ini["highlight"])
        self.assertEqual(v.eval("$highlight(hi carol).color")[1], "4")
        # Reopened it shows the entry; "Enable highlighting" switched off holds at once.
        self.assertEqual(v.eval("$highlight")[1], "$true")
        self.open_options(v)
        self.go(v, "IRC", "Highlight", "OPT_HL_LIST")
        self.assertEqual(self.list_rows(v, ID["OPT_HL_LIST"]), ["carol"])
        self.press(v, ID["OPT_HL_ON"])
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "checked", ID["OPT_HL_ON"])[0] == "0", 15))
        self.ok(v)
        self.assertEqual(v.eval("$highlight")[1], "$false")

    def test_edit_highlight_shows_a_stored_entry_whole_and_help_takes_the_pages_key(self):
        # Colour 4, flash on, nickname only, 7 flash sounds, a sound file of the program
        # folder's sounds and a flash message; a second entry with a sound file of the program
        # folder itself. No help file is there.
        stored = "4,1,2,7,sounds\\ding.wav,new mail,bob,b*b"
        beside = "0,0,0,0,dong.wav,,carol"
        v = self.start(ini={"highlight": {"n0": stored, "n1": beside}})
        self.open_options(v)
        self.go(v, "IRC", "Highlight", "OPT_HL_LIST")
        self.dialog(v, "listclick", ID["OPT_HL_LIST"], 0)
        self.press(v, ID["OPT_HL_EDIT"])
        edit = "Varn Edit Highlight"
        self.dialog(v, "wait", title=edit)
        shown = {control: self.text(v, control, edit) for control in (101, 103, 105, 106, 107)}
        self.assertEqual(shown, {101: "bob,b*b", 103: "ding.wav", 105: "new mail",
                                 106: "Nickname only", 107: "7"})
        self.assertEqual(self.dialog(v, "checked", 104, title=edit)[0], "1")

        # Help opens the help file at the Highlight page's key, as the page's own Help
        # does: the missing file is reported.
        def reported():
            n = int(v.eval("$line(Status Window,0)")[1])
            return [line for line in (v.eval("$line(Status Window,%d)" % i)[1]
                                      for i in range(1, n + 1))
                    if line.startswith("* Unable to open '") and line.endswith("\\varn.hlp'")]
        self.press(v, 9, title=edit)
        self.assertTrue(varn_e2e.wait_until(reported, 15), "the missing help file was not said")
        self.dialog(v, "wait", title=edit)

        # OK without a change gives the entry back as it was stored.
        self.press(v, 1, title=edit)
        self.dialog(v, "gone", title=edit)
        # So does the second: its sound stays beside the program, not in the sound folder.
        self.dialog(v, "listclick", ID["OPT_HL_LIST"], 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "listtext", ID["OPT_HL_LIST"])[0] == "carol", 15))
        self.press(v, ID["OPT_HL_EDIT"])
        self.dialog(v, "wait", title=edit)
        self.assertEqual(self.text(v, 103, edit), "dong.wav")
        self.press(v, 1, title=edit)
        self.dialog(v, "gone", title=edit)
        self.ok(v)
        highlight = varn_e2e.read_ini(v.ini)["highlight"]
        self.assertEqual([highlight["n0"], highlight["n1"]], [stored, beside])
        self.assertEqual(v.close(), 0)

    def test_dialogs_of_the_pages_take_the_language_module_templates(self):
        v = self.start(files={"logs/one.log": "first\n", "logs/two.log": "second\n"},
                       language_module=True)
        self.open_options(v)
        # The Highlight page's Add.
        self.go(v, "IRC", "Highlight", "OPT_HL_LIST")
        self.press(v, ID["OPT_HL_ADD"])
        add = "Varn Add Highlight (lang)"
        self.dialog(v, "wait", title=add)
        self.dialog(v, "click", 2, title=add)
        self.dialog(v, "gone", title=add)
        # The Logging page's View, with both files chosen for Merge. The viewer itself is not
        # in the module: the program's own template shows it.
        self.go(v, "IRC", "Logging", "OPT_LOG_VIEW")
        self.press(v, ID["OPT_LOG_VIEW"])
        viewer = "Varn View Logs"
        self.dialog(v, "wait", title=viewer)
        self.assertTrue(varn_e2e.wait_until(
            lambda: len(self.list_rows(v, 103, viewer)) == 2, 15), self.list_rows(v, 103, viewer))
        self.dialog(v, "listclick", 103, 0, title=viewer)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "focus", title=viewer)[0] == "103", 15))
        self.keys.key("shift+Down")
        self.press(v, 106, title=viewer)
        merge = "Varn Merge Files (lang)"
        self.dialog(v, "wait", title=merge)
        self.dialog(v, "click", 2, title=merge)
        self.dialog(v, "gone", title=merge)
        self.dialog(v, "click", 1, title=viewer)
        self.dialog(v, "gone", title=viewer)
        self.cancel(v)

    def test_merged_log_files_are_appended_in_list_order_and_deleted(self):
        v = self.start(files={"logs/one.log": "first\n", "logs/two.log": "second\n",
                              "logs/zed.log": "last\n"})
        self.open_options(v)
        self.go(v, "IRC", "Logging", "OPT_LOG_VIEW")
        self.press(v, ID["OPT_LOG_VIEW"])
        viewer, merge = "Varn View Logs", "Varn Merge Files"
        self.dialog(v, "wait", title=viewer)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.list_rows(v, 103, viewer) == ["one.log", "two.log", "zed.log"], 15),
            self.list_rows(v, 103, viewer))
        # The first two, merged into the second with Delete merged files checked.
        self.dialog(v, "listclick", 103, 0, title=viewer)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "focus", title=viewer)[0] == "103", 15))
        self.keys.key("shift+Down")
        self.press(v, 106, title=viewer)
        self.dialog(v, "wait", title=merge)
        self.dialog(v, "selectstring", 120, "two.log", title=merge)
        self.dialog(v, "click", 121, title=merge)
        self.dialog(v, "click", 1, title=merge)
        self.dialog(v, "gone", title=merge)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.list_rows(v, 103, viewer) == ["two.log", "zed.log"], 15),
            self.list_rows(v, 103, viewer))
        logs = os.path.join(v.folder, "logs")
        with open(os.path.join(logs, "two.log"), newline="") as f:
            self.assertEqual(f.read(), "second\r\nfirst\r\n")
        self.assertFalse(os.path.exists(os.path.join(logs, "one.log")))
        self.dialog(v, "click", 1, title=viewer)
        self.dialog(v, "gone", title=viewer)
        self.cancel(v)
        self.assertEqual(v.close(), 0)

    def test_the_log_viewer_sorts_by_the_parts_of_the_names_filters_and_deletes(self):
        names = ["#b.Net1.20260101.log", "#a.Net2.20250101.log", "#a.Net1.20260301.log",
                 "status.log"]
        files = {"logs/" + name: "a line\n" for name in names}
        files["logs/old/kept.log"] = "older\n"
        v = self.start(files=files, folders=["logs/old"])
        self.open_options(v)
        self.go(v, "IRC", "Logging", "OPT_LOG_VIEW")
        self.press(v, ID["OPT_LOG_VIEW"])
        viewer = "Varn View Logs"
        self.dialog(v, "wait", title=viewer)

        def shows(expected):
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.list_rows(v, 103, viewer) == expected, 15),
                self.list_rows(v, 103, viewer))
        # name/network/date, network/name/date, date/name/network
        for choice, order in ((0, [2, 1, 0, 3]), (2, [3, 2, 0, 1]), (4, [3, 1, 0, 2])):
            self.dialog(v, "select", 101, choice, title=viewer)
            shows([names[i] for i in order])
        self.assertEqual(self.text(v, 101, viewer), "date/name/network")
        # The folders below the logs folder.
        self.assertEqual(self.text(v, 108, viewer), "Main folder")
        self.dialog(v, "select", 108, 1, title=viewer)
        self.assertEqual(self.text(v, 108, viewer), "old")
        shows(["kept.log"])
        self.dialog(v, "select", 108, 0, title=viewer)
        shows([names[i] for i in (3, 1, 0, 2)])
        # A match text without a wildcard takes the names that begin with it; it is kept.
        self.dialog(v, "settext", 102, "#a", title=viewer)
        self.press(v, 104, title=viewer)
        shows([names[1], names[2]])
        # Delete asks first.
        self.dialog(v, "listclick", 103, 0, title=viewer)
        self.press(v, 107, title=viewer)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.ctl("dialog", "Varn", "gettext", 0xFFFF).stdout.strip()
            == "Delete log file(s)?", 15))
        self.dialog(v, "click", 6, title="Varn")
        shows([names[2]])
        self.assertFalse(os.path.exists(os.path.join(v.folder, "logs", names[1])))
        self.dialog(v, "click", 1, title=viewer)
        self.dialog(v, "gone", title=viewer)
        self.cancel(v)
        self.assertEqual(v.close(), 0)
        self.assertEqual(varn_e2e.read_ini(v.ini)["logmatch"]["n0"], "#a")

    def test_event_beep_is_kept_for_its_event(self):
        v = self.start()
        self.open_options(v)
        self.go(v, "Sounds", None, "OPT_SND_EVENTS")
        invite = self.list_rows(v, ID["OPT_SND_EVENTS"]).index("Invite")
        self.dialog(v, "listclick", ID["OPT_SND_EVENTS"], invite)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "listtext", ID["OPT_SND_EVENTS"])[0] == "Invite", 15))
        self.assertEqual(self.text(v, ID["OPT_SND_SOUND"]), "No Sound")
        self.dialog(v, "selectstring", ID["OPT_SND_SOUND"], "Event Beep")
        self.ok(v)
        self.assertEqual(varn_e2e.read_ini(v.ini)["waves"]["invite"], "beep")
        self.restart(v)
        self.open_options(v)
        self.go(v, "Sounds", None, "OPT_SND_EVENTS")
        self.dialog(v, "listclick", ID["OPT_SND_EVENTS"], invite)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.text(v, ID["OPT_SND_SOUND"]) == "Event Beep", 15),
            self.text(v, ID["OPT_SND_SOUND"]))
        self.cancel(v)

    def test_the_line_marker_dialog_reads_and_saves_its_settings(self):
        # Values out of range read as their defaults: size 3, colour 4, method 0.
        v = self.start(ini={"marker": {"show": "on", "size": "25", "colour": "16",
                                       "method": "2"}})
        self.open_options(v)
        self.go(v, "Display", "Options", "OPT_DO2_MARKER")
        self.press(v, ID["OPT_DO2_MARKER"])
        marker = "Varn Line Marker"
        self.dialog(v, "wait", title=marker)
        self.check_table(v, marker, [(101, "checked", "1"), (105, "checked", "0"),
                                     (102, "gettext", "color 4"), (103, "gettext", "3")])
        self.dialog(v, "selectstring", 102, "color 9", title=marker)
        self.dialog(v, "selectstring", 103, "20", title=marker)
        self.dialog(v, "click", 105, title=marker)
        self.dialog(v, "click", 101, title=marker)
        self.dialog(v, "click", 1, title=marker)
        self.dialog(v, "gone", title=marker)
        self.assertEqual(dict(varn_e2e.read_ini(v.ini)["marker"]),
                         {"show": "off", "size": "20", "colour": "9", "method": "1"})
        # Cancel keeps what was saved.
        self.press(v, ID["OPT_DO2_MARKER"])
        self.dialog(v, "wait", title=marker)
        self.check_table(v, marker, [(101, "checked", "0"), (105, "checked", "1"),
                                     (102, "gettext", "color 9"), (103, "gettext", "20")])
        self.dialog(v, "click", 101, title=marker)
        self.dialog(v, "click", 2, title=marker)
        self.dialog(v, "gone", title=marker)
        self.assertEqual(varn_e2e.read_ini(v.ini)["marker"]["show"], "off")
        self.cancel(v)

    def test_a_marker_switched_off_in_its_dialog_no_longer_shows(self):
        # A rule 3 rows high in palette colour 4 (red) in a window left while a line came.
        red = (255, 0, 0)
        v = self.start(ini={"options": {"n7": "0"},
                            "marker": {"show": "on", "size": "3", "colour": "4"}})
        for name in ("@read", "@other"):
            self.assertEqual(v.cmd("/window -em " + name), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$active")[1] == "@other", 10))
        self.assertEqual(v.cmd("/echo @read while away"), 1)
        self.assertEqual(v.eval("$line(@read,1)")[1], " ")

        def rule_rows(shot):
            self.assertEqual(v.cmd("/window -a @read"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$active")[1] == "@read", 10))
            v.screenshot(shot)
            screen = chrome_screen.grab(shot)
            left, top, right, bottom = [c["rect"] for c in v.info()[1]
                                        if c["title"] == "@read"][0]
            rows = {}
            for x, y in screen.points(red, (left, top, right, bottom)):
                rows[y] = rows.get(y, 0) + 1
            return [y for y, count in rows.items() if count > (right - left) // 2]

        self.assertEqual(len(rule_rows("marker-on")), 3)
        # Switched off in the Line Marker dialog: the rule goes from the window, its line stays.
        self.open_options(v)
        self.go(v, "Display", "Options", "OPT_DO2_MARKER")
        self.press(v, ID["OPT_DO2_MARKER"])
        marker = "Varn Line Marker"
        self.dialog(v, "wait", title=marker)
        self.dialog(v, "click", 101, title=marker)
        self.dialog(v, "click", 1, title=marker)
        self.dialog(v, "gone", title=marker)
        self.ok(v)
        self.assertEqual(varn_e2e.read_ini(v.ini)["marker"]["show"], "off")
        self.assertEqual(rule_rows("marker-off"), [])
        self.assertEqual(v.eval("$line(@read,1)")[1], " ")
        self.assertEqual(v.close(), 0)

    def test_the_marker_line_is_a_band_of_the_background_colour_over_a_picture(self):
        # Over a tiled green picture the marker's line is filled in the background colour
        # (white) around its rule (palette colour 4, red).
        red, white, green = (255, 0, 0), (255, 255, 255), (0, 160, 80)
        v = self.start(ini={"options": {"n7": "0"},
                            "marker": {"show": "on", "size": "3", "colour": "4"}})
        chrome_screen.write_bmp(os.path.join(v.folder, "tiles.bmp"), 16, 16,
                                lambda x, y: green)
        for name in ("@read", "@other"):
            self.assertEqual(v.cmd("/window -em " + name), 1)
        self.assertEqual(v.cmd("/background -t @read tiles.bmp"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$active")[1] == "@other", 10))
        self.assertEqual(v.cmd("/echo @read while away"), 1)
        self.assertEqual(v.eval("$line(@read,1)")[1], " ")
        self.assertEqual(v.cmd("/window -a @read"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$active")[1] == "@read", 10))
        screen = chrome_screen.grab("marker-picture")
        left, top, right, bottom = [c["rect"] for c in v.info()[1] if c["title"] == "@read"][0]
        width = right - left

        def rows_of(colour):
            rows = {}
            for x, y in screen.points(colour, (left, top, right, bottom), 8):
                rows[y] = rows.get(y, 0) + 1
            return sorted(y for y, count in rows.items() if count > width // 2)
        rule = rows_of(red)
        self.assertEqual(len(rule), 3, rule)
        self.assertGreater(len(rows_of(green)), 16, "the picture is not shown")
        band = rows_of(white)
        self.assertIn(rule[0] - 1, band, "the picture shows above the rule")
        self.assertIn(rule[-1] + 1, band, "the picture shows below the rule")
        self.assertEqual(v.close(), 0)

    def check_table(self, v, title, rows):
        for control, action, expected in rows:
            self.assertEqual(self.dialog(v, action, control, title=title)[0], expected,
                             (control, action))


class Connected(Pages):
    def test_online_timer_resets_on_connect_and_keeps_its_settings(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start()
            timer = "Varn Online Timer"
            self.keys.focus_editbox("Status")
            self.keys.key("alt+t", "t")   # Tools > Online Timer
            self.dialog(v, "wait", title=timer)
            self.assertEqual(self.text(v, 224, timer), "[no date]")
            self.press(v, 220, timer)
            self.press(v, 221, timer)
            self.press(v, 1, timer)
            self.dialog(v, "gone", title=timer)
            ini = varn_e2e.read_ini(v.ini)
            self.assertEqual((option_field(ini, 202), option_field(ini, 203)), (1, 0))
            # Connecting starts the counter again from zero, and dates it.
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.register()
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$server")[1] != "", 30))
            self.keys.focus_editbox("Status")
            self.keys.key("alt+t", "t")
            self.dialog(v, "wait", title=timer)
            self.assertNotEqual(self.text(v, 224, timer), "[no date]")
            self.assertEqual(self.dialog(v, "checked", 220, title=timer)[0], "1")
            self.press(v, 222, timer)   # keep the time
            self.press(v, 1, timer)
            self.dialog(v, "gone", title=timer)
            self.assertEqual(option_field(varn_e2e.read_ini(v.ini), 203), 1)
            # After a restart the timer is still on and still keeps its time.
            self.restart(v)
            self.keys.focus_editbox("Status")
            self.keys.key("alt+t", "t")
            self.dialog(v, "wait", title=timer)
            self.assertEqual(self.dialog(v, "checked", 220, title=timer)[0], "1")
            self.assertEqual(self.dialog(v, "checked", 222, title=timer)[0], "1")
            self.assertEqual(self.dialog(v, "checked", 221, title=timer)[0], "0")
            self.press(v, 2, timer)
            self.dialog(v, "gone", title=timer)

    def test_a_nick_changed_while_connected_is_sent_and_taken_when_accepted(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start()
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.register()
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$server")[1] != "", 30))
            mark = server.mark()
            self.open_options(v)
            self.go(v, "Connect", None, "OPT_NICK")
            self.settext(v, "OPT_NICK", "Wanderer")
            self.ok(v)
            line = server.wait_for_line(lambda t: t.upper().startswith("NICK"), 30, since=mark)
            self.assertEqual(line, "NICK Wanderer")
            # Until the server accepts it, the nick in use is the old one.
            self.assertEqual(v.eval("$me")[1], "VarnTest")
            server.send_line(":VarnTest!varn@127.0.0.1 NICK :Wanderer")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$me")[1] == "Wanderer", 30))
            self.assertEqual(varn_e2e.read_ini(v.ini)["varn"]["nick"], "Wanderer")

    def test_invisible_mode_names_the_nick_in_use(self):
        # The first nick is taken: the program is on its alternative one when the check is
        # clicked.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start()
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.wait_for_line(lambda t: t == "NICK VarnTest", 30)
            server.send_line(":irc.test 433 * VarnTest :Nickname is already in use")
            server.wait_for_line(lambda t: t == "NICK VarnTest_", 30)
            server.send(irc_peers.welcome_burst("VarnTest_"))
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$me")[1] == "VarnTest_", 30),
                            v.eval("$me"))
            self.open_options(v)
            self.go(v, "Connect", None, "OPT_INVISIBLE_CHECK")
            for expected in ("+i", "-i"):
                mark = server.mark()
                self.press(v, ID["OPT_INVISIBLE_CHECK"])
                line = server.wait_for_line(lambda t: t.upper().startswith("MODE"), 30,
                                            since=mark)
                self.assertEqual(line, "MODE VarnTest_ " + expected)
            self.cancel(v)

    def test_the_server_connected_to_moves_to_the_top_of_the_list(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            servers = ("[servers]\nn0=FirstSERVER:127.0.0.1:1GROUP:Local\n"
                       "n1=ChosenSERVER:127.0.0.1:%dGROUP:Local\n" % server.port)
            v = self.start(files={"servers.ini": servers})
            self.open_options(v)
            self.go(v, "Connect", "Options", "OPT_C_TO_TOP")
            self.press(v, ID["OPT_C_TO_TOP"])
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, "checked", ID["OPT_C_TO_TOP"])[0] == "1", 15))
            self.go(v, "Connect", None, "OPT_SERVER_LIST")
            self.dialog(v, "selectstring", ID["OPT_SERVER_LIST"], "Chosen")
            self.press(v, ID["OPT_SERVER_CONNECT"])
            self.dialog(v, "gone")
            server.wait_for_connection(30)
            ini = varn_e2e.read_ini(os.path.join(v.folder, "servers.ini"))
            self.assertTrue(ini["servers"]["n0"].startswith("ChosenSERVER:"), ini["servers"]["n0"])
            self.assertTrue(ini["servers"]["n1"].startswith("FirstSERVER:"), ini["servers"]["n1"])

    def test_the_finger_server_starts_and_stops_with_its_check(self):
        port = irc_peers.free_port()
        v = self.start(ini={"ports": {"finger": str(port)}, "files": {"finger": "finger.txt"}},
                       files={"finger.txt": "[default]\nNobody here.\n[varn]\nVarn is here.\n"})
        for on in (True, False):
            self.open_options(v)
            self.go(v, "General", "Servers", "OPT_SV_FINGER_ON")
            self.assertEqual(self.dialog(v, "checked", ID["OPT_SV_FINGER_ON"])[0],
                             "0" if on else "1")
            self.press(v, ID["OPT_SV_FINGER_ON"])
            self.assertTrue(varn_e2e.wait_until(lambda: self.dialog(
                v, "checked", ID["OPT_SV_FINGER_ON"])[0] == ("1" if on else "0"), 15))
            self.ok(v)
            if on:
                self.assertTrue(irc_peers.wait_for_port(port, 20), "no finger server")
                self.assertEqual(service_peers.ask(port, "varn\r\n"), b"Varn is here.\n")
            else:
                self.assertTrue(varn_e2e.wait_until(
                    lambda: not irc_peers.wait_for_port(port, 1), 20), "the server stays")


class Looks(Pages):
    def test_pages_use_the_dialog_font_and_their_lists_drop_down(self):
        v = self.start()
        self.assertEqual(v.info()[0]["title"], "Varn32")
        self.open_options(v)
        # A drop-down list's height follows its font: the page's matches the one of a dialog
        # in the same font.
        self.go(v, "IRC", "Highlight", "OPT_HL_ADD")
        self.press(v, ID["OPT_HL_ADD"])
        add = "Varn Add Highlight"
        self.dialog(v, "wait", title=add)
        left, top, right, bottom = self.rect(v, 106, add)
        self.dialog(v, "click", 2, title=add)
        self.dialog(v, "gone", title=add)
        for category, page, combo in (("IRC", "Logging", "OPT_LOG_AUTO_LIST"),
                                      ("Display", None, "OPT_DI_POSITION"),
                                      ("Display", None, "OPT_DI_HEIGHT")):
            self.go(v, category, page, combo)
            l, t, r, b = self.rect(v, ID[combo])
            self.assertEqual(b - t, bottom - top, combo)
            # Clicked, its list drops down under it with its rows.
            self.press(v, ID[combo])
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("dialog", TITLE, "dropped").returncode == 0, 15), combo)
            dl, dt, dr, db = [int(x) for x in self.dialog(v, "dropped")[0].split()]
            self.assertGreaterEqual(db - dt, 2 * (bottom - top), combo)
            self.assertGreaterEqual(dr - dl, r - l - 2, combo)
            self.keys.key("Escape")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("dialog", TITLE, "dropped").returncode != 0, 15), combo)
        # Every control of the DCC Folders page lies inside the page's frame, which needs no
        # scroll bar (one would cover the right edge of the page).
        self.go(v, "DCC", "Folders", "DCC_FOLDERS_LIST")
        self.assertEqual(self.dialog(v, "visible", PAGE_SCROLL)[0], "0")
        fl, ft, fr, fb = self.rect(v, PAGE_FRAME)
        for control in range(DCC_FOLDERS_FIRST, DCC_FOLDERS_LAST + 1):
            l, t, r, b = self.rect(v, control)
            self.assertTrue(fl <= l and r <= fr and ft <= t and b <= fb,
                            "control %d at %s outside the frame %s" % (
                                control, (l, t, r, b), (fl, ft, fr, fb)))
        # Its "Turn ignore back on in" and the minutes are kept.
        self.press(v, DCC_IGNORE_BACK)
        self.dialog(v, "selectstring", DCC_IGNORE_BACK + 1, "10")
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "checked", DCC_IGNORE_BACK)[0] == "1", 15))
        self.ok(v)
        self.assertEqual(v.info()[0]["title"], "Varn32")
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual((option_field(ini, 205), option_field(ini, 206)), (1, 10))
        self.open_options(v)
        self.go(v, "DCC", "Folders", "DCC_FOLDERS_LIST")
        self.assertEqual(self.dialog(v, "checked", DCC_IGNORE_BACK)[0], "1")
        self.assertEqual(self.text(v, DCC_IGNORE_BACK + 1), "10")
        self.cancel(v)


class DisplayPage(Pages):
    def test_sort_buttons_switched_on_puts_the_open_windows_in_order(self):
        v = self.start(ini={"options": {"n0": "0", "n2": "0,0", "n7": "0"}})
        for name in ("@zz", "@bb", "@mm"):
            self.assertEqual(v.cmd("/window -e " + name), 1)

        def order():
            return [v.eval("$window(%d)" % i)[1] for i in range(1, 5)]
        self.assertEqual(order(), ["Status Window", "@zz", "@bb", "@mm"])
        self.open_options(v)
        self.go(v, "Display", None, "OPT_DI_SORT")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_DI_SORT"])[0], "0")
        self.press(v, ID["OPT_DI_SORT"])
        self.ok(v)
        self.assertEqual(order(), ["Status Window", "@bb", "@mm", "@zz"])
        self.assertEqual(v.close(), 0)


    def test_always_show_in_tray_turned_off_takes_the_icon_away(self):
        v = self.start()
        self.assertEqual(v.cmd("/tray on"), 1)
        self.assertEqual(v.eval("$window(-2).icon")[1], "on")
        self.open_options(v)
        self.go(v, "Display", "Tray", "OPT_TR_ALWAYS")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_TR_ALWAYS"])[0], "1")
        self.press(v, ID["OPT_TR_ALWAYS"])
        self.ok(v)
        self.assertEqual(v.eval("$window(-2).icon")[1], "off")
        # Turned on again, the icon is back.
        self.open_options(v)
        self.go(v, "Display", "Tray", "OPT_TR_ALWAYS")
        self.press(v, ID["OPT_TR_ALWAYS"])
        self.ok(v)
        self.assertEqual(v.eval("$window(-2).icon")[1], "on")
        self.assertEqual(v.close(), 0)

class ServerEntries(Pages):
    def test_editing_an_entry_without_ports_beeps_and_shows_no_dialog(self):
        servers = ("[servers]\nn0=NoPortSERVER:127.0.0.1GROUP:Local\n"
                   "n1=GoodSERVER:127.0.0.1:6667GROUP:Local\n")
        v = self.start(files={"servers.ini": servers})
        bells = x_bell.BellCounter()
        self.addCleanup(bells.close)
        self.open_options(v)
        self.go(v, "Connect", None, "OPT_SERVER_LIST")
        edit = "Varn Edit Server"
        self.dialog(v, "selectstring", ID["OPT_SERVER_LIST"], "NoPort")
        self.press(v, ID["OPT_SERVER_EDIT"])
        self.assertTrue(varn_e2e.wait_until(lambda: bells.count() >= 1, 15), "no beep")
        self.assertEqual(v.ctl("dialog", edit, "gone").returncode, 0,
                         "the Edit Server dialog is open")
        # A whole entry is edited as before.
        self.dialog(v, "selectstring", ID["OPT_SERVER_LIST"], "Good")
        self.press(v, ID["OPT_SERVER_EDIT"])
        self.dialog(v, "wait", title=edit)
        self.assertEqual(self.text(v, 132, edit), "6667")
        self.dialog(v, "click", 2, title=edit)
        self.dialog(v, "gone", title=edit)
        self.cancel(v)
        self.assertEqual(v.close(), 0)

    def test_ok_on_an_entry_with_long_fields_keeps_them_whole(self):
        # Fields longer than the dialog lets one type (a list of ports, a long password)
        # come back from Edit and OK as they were.
        description = "Long " + "d" * 65
        ports = ",".join(str(p) for p in range(7000, 7016))
        password = "p" * 60
        entry = "%sSERVER:127.0.0.1:%s:%sGROUP:Local" % (description, ports, password)
        v = self.start(files={"servers.ini": "[servers]\nn0=%s\n" % entry})
        self.open_options(v)
        self.go(v, "Connect", None, "OPT_SERVER_LIST")
        edit = "Varn Edit Server"
        self.dialog(v, "selectstring", ID["OPT_SERVER_LIST"], "Long")
        self.press(v, ID["OPT_SERVER_EDIT"])
        self.dialog(v, "wait", title=edit)
        self.assertEqual(self.text(v, 132, edit), ports)
        self.dialog(v, "click", 1, title=edit)
        self.dialog(v, "gone", title=edit)
        self.cancel(v)
        self.assertEqual(v.close(), 0)
        self.assertEqual(dict(varn_e2e.read_ini(os.path.join(v.folder, "servers.ini"))
                              ["servers"]), {"n0": entry})


class EveryPage(Pages):
    # A rule whose folder is far longer than the rules list is wide.
    LONG_FOLDER = "C:\\" + "\\".join(["downloads of a long folder name %d" % n
                                         for n in range(4)]) + "\\"
    # A sound folder far longer than the Requests page's folder list is wide.
    LONG_SOUNDS = "sounds\\" + "\\".join(["waves of a long folder name %d" % n
                                           for n in range(3)])
    # The lists whose rows hold a folder, by their page: each scrolls sideways to its widest
    # row and shows the bar to do it with.
    FOLDER_LISTS = {"Folders": ("the rules list", DCC_FOLDERS_FIRST),
                    "Requests": ("the sound folder list", 319)}

    def shown(self, v):
        """The dialog's shown controls: id -> (class, style, (left, top, right, bottom))."""
        controls = {}
        for line in self.dialog(v, "controls"):
            if line:
                id_, cls, style, *rect = line.split()
                controls[int(id_)] = (cls, int(style, 16), tuple(int(x) for x in rect))
        return controls

    def walk(self, v):
        """Clicks every row of the category list in turn, each category opened as it is
        clicked; yields each row's label once its page is shown."""
        done = []
        while True:
            rows = self.rows(v)[1]
            row = len(done)
            if row >= len(rows):
                return
            label = rows[row]
            for attempt in range(2):
                self.dialog(v, "listclick", LIST, self.rows(v)[1].index(label, row))
                if varn_e2e.wait_until(lambda: self.rows(v)[0] == label, 15):
                    break
            self.assertEqual(self.rows(v)[0], label)
            # A click on an open category closes it: a second click opens it again.
            if len(self.rows(v)[1]) < len(rows):
                self.dialog(v, "listclick", LIST, row)
                self.assertTrue(varn_e2e.wait_until(
                    lambda: len(self.rows(v)[1]) >= len(rows), 15), label)
            done.append(label)
            yield label

    def test_every_page_lies_inside_its_frame_and_no_two_controls_overlap(self):
        v = self.start({"extensions": {"n0": "*.txtEXTDIR:" + self.LONG_FOLDER},
                        "dirs": {"waves": self.LONG_SOUNDS}},
                       folders=[self.LONG_SOUNDS.replace("\\", os.sep)])
        self.open_options(v)
        frame = self.rect(v, PAGE_FRAME)
        pages = []
        faults = []
        checked = []
        for label in self.walk(v):
            pages.append((label, self.shown(v)))
            v.screenshot("page-%02d-%s" % (len(pages), label.replace(" ", "_")))
            if label in self.FOLDER_LISTS:
                # The list scrolls sideways far enough to show the long folder whole, and
                # shows the bar to do it with.
                name, list_id = self.FOLDER_LISTS[label]
                extent, width, widest = [int(x) for x in self.dialog(
                    v, "extent", list_id, 8, "MS Sans Serif")[0].split()]
                self.assertGreater(widest, width, label)
                shown = pages[-1][1]
                if extent < widest:
                    faults.append("%s: %s scrolls %d of %d" % (label, name, extent, widest))
                if not shown[list_id][1] & WS_HSCROLL:
                    faults.append("%s: %s has no horizontal scroll bar" % (label, name))
                checked.append(label)
            if label == "Folders":
                # The file-type list, longer than it is high, keeps its own scroll bar.
                shown = pages[-1][1]
                self.assertGreater(len(self.list_rows(v, DCC_IGNORE_LIST)), 5)
                if not shown[DCC_IGNORE_LIST][1] & WS_VSCROLL:
                    faults.append("Folders: the file-type list has no scroll bar")
        self.assertGreater(len(pages), 20)
        self.assertEqual(sorted(checked), sorted(self.FOLDER_LISTS))
        # The controls shown on every page are the dialog's own (the list, the frame, the
        # buttons); the rest are the page's.
        common = set.intersection(*(set(shown) for label, shown in pages))
        fl, ft, fr, fb = frame
        for label, shown in pages:
            own = {i: c for i, c in shown.items() if i not in common and i != PAGE_SCROLL}
            self.assertTrue(own, label)
            for i, (cls, style, (l, t, r, b)) in own.items():
                if not (fl <= l and r <= fr and ft <= t and b <= fb):
                    faults.append("%s: control %d at %s outside the frame %s" % (
                        label, i, (l, t, r, b), frame))
            # A group box holds the controls inside it; any other two must not meet.
            plain = sorted((i, rect) for i, (cls, style, rect) in own.items()
                           if not (cls.lower() == "button" and style & 0xF == 7))
            for n, (i, a) in enumerate(plain):
                for j, b in plain[n + 1:]:
                    if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                        faults.append("%s: controls %d %s and %d %s overlap" % (label, i, a, j, b))
        self.assertEqual(faults, [])
        self.cancel(v)


class FolderPicker(varn_e2e.VarnTest):
    """The folder picker as $sdir typed into the editbox opens it: its prompt, the folder it
    starts on, a drive's root and Cancel."""
    PROMPT = 14146

    def picker(self, *action):
        r = self.v.ctl("dialog", FOLDER_PICKER, *action)
        self.assertEqual(r.returncode, 0, "%s: %s" % (action, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def choose(self, start, shows, button=1):
        """Opens the picker on the folder start, sees it selected (its status line shows
        shows) and presses the button; the folder $sdir gives."""
        self.v.cmd("/unset %f %done")
        self.keys.focus_editbox("Status")
        self.keys.type("//set %%f $sdir(%s,Choose one) | set %%done 1" % start)
        self.keys.key("Return")
        self.assertEqual(self.picker("gettext", self.PROMPT), "Varn Choose one:")
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.picker("gettext", FOLDER_STATUS).lower() == shows, 15),
            self.picker("gettext", FOLDER_STATUS))
        self.picker("click", button)
        self.picker("gone")
        self.assertTrue(varn_e2e.wait_until(lambda: self.v.eval("%done")[1] == "1", 15))
        return self.v.eval("%f")[1]

    def test_sdir_gives_the_chosen_folder_with_one_closing_backslash(self):
        self.v = self.launch()
        self.keys = input_keys.InputKeys(self.v)
        self.assertEqual(self.choose("C:\\windows\\", "c:\\windows").lower(), "c:\\windows\\")
        # A drive's root keeps its one backslash.
        self.assertEqual(self.choose("C:\\", "c:\\").lower(), "c:\\")
        # Cancel gives nothing.
        self.assertEqual(self.choose("C:\\windows\\", "c:\\windows", button=2), "")
        self.assertEqual(self.v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
