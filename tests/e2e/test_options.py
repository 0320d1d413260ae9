"""The Options dialog driven as a user does: opened from the menu and with its key, its
category list walked with the mouse and the keyboard, settings changed on many pages, then OK
(varn.ini and the program hold them) or Cancel (varn.ini untouched); the server entry dialog."""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import test_programs  # noqa: E402
import varn_e2e  # noqa: E402

TITLE = "Varn Options"
HERE = os.path.dirname(os.path.abspath(__file__))
CMD_OPTIONS = 102
LIST = 104


def control_ids():
    ids = {}
    with open(os.path.join(HERE, "..", "..", "res", "resource.h")) as f:
        for line in f:
            m = re.match(r"#define IDC_(OPT_\w+) (\d+)", line)
            if m:
                ids[m.group(1)] = int(m.group(2))
    return ids


ID = control_ids()
SERVERS = "[servers]\nn0=Local OneSERVER:127.0.0.1:6667GROUP:Local\n" \
          "n1=Local TwoSERVER:127.0.0.2:6668GROUP:Local\n"


def option_field(ini, field):
    line = ini["options"]["n%d" % (field // 100)].split(",")
    return int(line[field % 100])


class OptionsDialog(varn_e2e.VarnTest):
    def start(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        with open(os.path.join(v.folder, "servers.ini"), "w") as f:
            f.write(SERVERS)
        self.addCleanup(v.kill)
        return v.start()

    def dialog(self, v, *args, title=TITLE):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, "%s: %s" % (args, r.stderr))
        return r.stdout.replace("\r", "").split("\n")

    def rows(self, v):
        lines = self.dialog(v, "listtext", LIST)
        return lines[0], lines[1:-1]

    def open_by_menu(self, v):
        varn_e2e.open_from_menu(v, CMD_OPTIONS, TITLE)

    def visible(self, v, name):
        return self.dialog(v, "visible", ID[name])[0] == "1"

    def go(self, v, category, page, shows):
        """Clicks the page's row, opening its category first; waits for its control."""
        selected, rows = self.rows(v)
        if page is not None and page not in rows[rows.index(category):]:
            self.dialog(v, "listclick", LIST, rows.index(category))
            self.assertTrue(varn_e2e.wait_until(
                lambda: len(self.rows(v)[1]) > len(rows), 15), "the category did not open")
            selected, rows = self.rows(v)
        # A category row near the end of the list opens as it is clicked, and the list moves
        # under the pointer: a user then clicks the row again where it now is.
        for attempt in range(2):
            selected, rows = self.rows(v)
            at = rows.index(category)
            if page is not None:
                at = rows.index(page, at + 1)
            self.dialog(v, "listclick", LIST, at)
            if varn_e2e.wait_until(lambda: self.visible(v, shows), 15):
                return
        self.fail("page %s/%s not shown" % (category, page))

    def click(self, v, name):
        self.dialog(v, "click", ID[name])

    def settext(self, v, name, text):
        self.dialog(v, "settext", ID[name], text)

    def servers_file(self, v, text):
        def read():
            with open(os.path.join(v.folder, "servers.ini")) as f:
                content = f.read()
            return content if text in content else None
        return varn_e2e.wait_until(read, 15) or read() or ""

    def ok_and_wait(self, v):
        self.dialog(v, "click", 1)
        self.dialog(v, "gone")

    def test_settings_of_many_pages_reach_the_ini_on_ok(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.key("alt+f", "o")   # the File menu's Options
        self.dialog(v, "wait")
        selected, rows = self.rows(v)
        self.assertEqual(rows, ["Connect", "Options", "Local Info", "Identd", "Firewall", "IRC",
                                "Sounds", "Mouse", "DCC", "Display", "General"])
        # The keyboard walks the list: the next row's page is shown.
        keys.key("Down")
        self.assertTrue(varn_e2e.wait_until(lambda: self.visible(v, "OPT_C_ON_START"), 15))
        self.assertEqual(self.rows(v)[0], "Options")
        self.go(v, "Connect", None, "OPT_NICK")
        self.settext(v, "OPT_NICK", "Changed")
        self.settext(v, "OPT_FULL_NAME", "Changed Name")
        self.settext(v, "OPT_IDENT_USERID", "")     # left empty: made from the e-mail address
        self.go(v, "Connect", "Identd", "OPT_IDENT_USERID")
        self.settext(v, "OPT_IDENT_SYSTEM", "PLAN9")
        self.go(v, "Connect", "Firewall", "OPT_FW_ON")
        self.click(v, "OPT_FW_ON")
        self.settext(v, "OPT_FW_HOST", "proxy.invalid")
        self.go(v, "IRC", None, "OPT_IRC_ADDRESSES")
        before_addresses = self.dialog(v, "checked", ID["OPT_IRC_ADDRESSES"])[0]
        self.click(v, "OPT_IRC_ADDRESSES")
        self.go(v, "IRC", "Perform", "OPT_PERFORM_TEXT")
        self.click(v, "OPT_PERFORM_ON")
        self.settext(v, "OPT_PERFORM_TEXT", "/echo one\r\n/echo two")
        self.go(v, "IRC", "Messages", "OPT_MSG_TS_FORMAT")
        self.settext(v, "OPT_MSG_TS_FORMAT", "<HH:nn:ss>")
        self.go(v, "IRC", "Logging", "OPT_LOG_AUTO_LIST")
        self.dialog(v, "select", ID["OPT_LOG_AUTO_LIST"], 3)
        self.go(v, "IRC", "Flood", "OPT_FL_TRIGGER")
        self.settext(v, "OPT_FL_TRIGGER", "555")
        self.go(v, "DCC", None, "OPT_DCC_SEND_IGNORE")
        self.click(v, "OPT_DCC_SEND_IGNORE")
        self.go(v, "Display", None, "OPT_DI_SORT")
        self.click(v, "OPT_DI_SORT")
        self.go(v, "Display", "Tray", "OPT_TR_ANIMATE")
        self.click(v, "OPT_TR_ANIMATE")
        self.go(v, "General", None, "OPT_GEN_BUFFER")
        self.settext(v, "OPT_GEN_BUFFER", "777")
        self.go(v, "General", "Servers", "OPT_SV_FINGER_SHOW")
        self.click(v, "OPT_SV_FINGER_SHOW")
        self.ok_and_wait(v)

        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini["varn"]["nick"], "Changed")
        self.assertEqual(ini["varn"]["user"], "Changed Name")
        self.assertEqual(ini["ident"]["userid"], "varn")
        self.assertEqual(ini["ident"]["system"], "PLAN9")
        self.assertEqual(ini["socks"]["enabled"].lower() in ("1", "on", "yes"), True)
        self.assertEqual(ini["socks"]["hostname"], "proxy.invalid")
        self.assertEqual(option_field(ini, 100), 0 if before_addresses == "1" else 1)
        self.assertEqual(option_field(ini, 14), 1)   # Perform on
        section = [ini[name] for name in ini.sections() if name.lower() == "perform"][0]
        perform = {k.lower(): section[k] for k in section}
        self.assertEqual([perform.get("n0"), perform.get("n1")], ["/echo one", "/echo two"])
        self.assertEqual(ini["text"]["timestamp"], "<HH:nn:ss>")
        self.assertEqual(option_field(ini, 320), 3)   # log both
        self.assertEqual(option_field(ini, 625), 555)
        self.assertEqual(option_field(ini, 224), 2)   # DCC sends ignored
        self.assertEqual(option_field(ini, 300), 777)
        # The program holds them too.
        self.assertEqual(v.eval("$me")[1], "Changed")

    def test_page_captions_carry_their_access_keys(self):
        v = self.start()
        self.open_by_menu(v)
        # Per page: the controls' ids (a name of resource.h or the label's number) and their
        # captions.
        pages = [
            (("General", None, "OPT_GEN_RCLICK"),
             ((ID["OPT_GEN_CTRLK"], "Control+K pops &up color index"),
              (ID["OPT_GEN_HOTLINKS_SHIFT"], "H&otlinks only when shift key is pressed"),
              (ID["OPT_GEN_RCLICK"], "Right-click in listbox s&elects line"))),
            (("IRC", "Highlight", "OPT_HL_LIST"),
             ((ID["OPT_HL_ON"], "Enable &highlighting"),)),
            # The labels of the activity colour lists.
            (("Display", None, "OPT_DI_EVENT_COLOUR"),
             ((485, "E&vent:"), (487, "&Message:"), (489, "&Highlight:"))),
        ]
        for page, captions in pages:
            self.go(v, *page)
            for control, label in captions:
                self.assertEqual(self.dialog(v, "gettext", control)[0], label, page)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

    def test_catcher_page_double_click_choices_carry_their_access_keys(self):
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "IRC", "Catcher", "OPT_CA_DCLICK_EDIT")
        for name, label in (("OPT_CA_DCLICK_EDIT", "Ed&it address"),
                            ("OPT_CA_DCLICK_VIEW", "&View address")):
            self.assertEqual(self.dialog(v, "gettext", ID[name])[0], label)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

    def test_flood_page_keeps_its_values_within_their_bounds(self):
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "IRC", "Flood", "OPT_FL_TRIGGER")
        self.click(v, "OPT_FL_ON")
        for name, typed in (("OPT_FL_TRIGGER", "50"), ("OPT_FL_LINES", "5"),
                            ("OPT_FL_PER_USER", "1")):
            self.settext(v, name, typed)
        # The CTCP replies box is the flood queue's own: the throttle switch stays.
        self.click(v, "OPT_FL_CTCP")
        self.ok_and_wait(v)
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual([option_field(ini, f) for f in (625, 626, 627)], [100, 10, 3])
        self.assertEqual(option_field(ini, 631), 0)
        self.assertEqual(option_field(ini, 604), 1)
        self.assertEqual(v.cmd("/flood"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$fline(Status Window,*Trigger: 100? Queue: 10? User: 3?*,0)")[1] == "1",
            15), [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, 12)])
        # Numbers outside the bounds typed again are shown and kept as they run.
        self.open_by_menu(v)
        self.go(v, "IRC", "Flood", "OPT_FL_TRIGGER")
        self.settext(v, "OPT_FL_TRIGGER", "5000")
        self.ok_and_wait(v)
        self.assertEqual(option_field(varn_e2e.read_ini(v.ini), 625), 999)

    def test_cancel_leaves_the_ini_and_reopening_shows_the_last_page(self):
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "IRC", "Flood", "OPT_FL_TRIGGER")
        self.settext(v, "OPT_FL_TRIGGER", "999")
        with open(v.ini, "rb") as f:
            before = f.read()
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        with open(v.ini, "rb") as f:
            self.assertEqual(f.read(), before)
        self.open_by_menu(v)
        selected, rows = self.rows(v)
        self.assertEqual(selected, "Flood")
        self.assertIn("Perform", rows)   # IRC stays open
        self.assertTrue(self.visible(v, "OPT_FL_TRIGGER"))
        self.assertNotEqual(self.dialog(v, "gettext", ID["OPT_FL_TRIGGER"])[0], "999")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")

    def test_a_perform_line_of_blanks_loses_none_of_the_lines_after_it(self):
        # The Perform list is read back up to its first empty entry, and a line of blanks
        # reads back empty: such a line is left out, so the lines after it stay.
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "IRC", "Perform", "OPT_PERFORM_TEXT")
        self.settext(v, "OPT_PERFORM_TEXT", "/echo one\r\n   \r\n/echo three")
        self.ok_and_wait(v)
        section = {k.lower(): value for k, value in varn_e2e.read_ini(v.ini)["Perform"].items()}
        stored = []
        while section.get("n%d" % len(stored)):
            stored.append(section["n%d" % len(stored)])
        self.assertEqual(stored, ["/echo one", "/echo three"], section)
        # Opened again, the page shows what was kept.
        self.open_by_menu(v)
        self.go(v, "IRC", "Perform", "OPT_PERFORM_TEXT")
        shown = self.dialog(v, "gettext", ID["OPT_PERFORM_TEXT"])
        self.assertEqual([line for line in shown if line], ["/echo one", "/echo three"])
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")

    def test_reopening_on_a_closed_category_opens_it(self):
        v = self.start()
        self.open_by_menu(v)
        # DCC opened with a click and closed with a second one: its row and page stay chosen.
        self.go(v, "DCC", None, "OPT_DCC_SEND_ASK")
        selected, rows = self.rows(v)
        self.assertEqual(rows[rows.index("DCC") + 1], "Options")
        self.dialog(v, "listclick", LIST, rows.index("DCC"))
        self.assertTrue(varn_e2e.wait_until(lambda: len(self.rows(v)[1]) < len(rows), 15))
        self.assertEqual(self.rows(v)[0], "DCC")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        # Opened again on that page, the category is opened so that its pages' rows show.
        self.open_by_menu(v)
        self.assertEqual(self.rows(v), (selected, rows))
        self.assertTrue(self.visible(v, "OPT_DCC_SEND_ASK"))
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(0, v.close())

    def test_an_empty_nickname_keeps_the_dialog_open(self):
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "Connect", None, "OPT_NICK")
        self.settext(v, "OPT_NICK", "")
        with open(v.ini, "rb") as f:
            before = f.read()
        self.dialog(v, "click", 1)
        # A row clicked after OK is handled after it: once its page shows, OK has run.
        selected, rows = self.rows(v)
        self.dialog(v, "listclick", LIST, rows.index("IRC"))
        self.assertTrue(varn_e2e.wait_until(lambda: self.visible(v, "OPT_IRC_ADDRESSES"), 15))
        self.dialog(v, "wait")
        with open(v.ini, "rb") as f:
            self.assertEqual(f.read(), before)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")

    def test_server_entries_are_added_refused_when_duplicate_and_edited(self):
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "Connect", None, "OPT_SERVER_ADD")
        self.click(v, "OPT_SERVER_ADD")
        add = "Varn Add Server"
        self.dialog(v, "wait", title=add)
        self.dialog(v, "settext", 130, "Local One", title=add)
        self.dialog(v, "settext", 131, "10.0.0.1", title=add)
        self.dialog(v, "click", 1, title=add)
        self.dialog(v, "wait", title="Varn32")
        self.dialog(v, "click", 1, title="Varn32")
        self.dialog(v, "gone", title="Varn32")
        self.dialog(v, "settext", 130, "Local Three", title=add)
        self.dialog(v, "settext", 132, "7000-7002", title=add)
        self.dialog(v, "settext", 133, "Local", title=add)
        self.dialog(v, "settext", 134, "secret", title=add)
        self.dialog(v, "click", 1, title=add)
        self.dialog(v, "gone", title=add)
        servers = self.servers_file(v, "Local Three")
        self.assertIn("Local ThreeSERVER:10.0.0.1:7000-7002:secretGROUP:Local", servers)
        self.assertEqual(servers.count("Local One"), 1)
        # Edit shows the entry's fields and writes the change in its place.
        self.dialog(v, "selectstring", ID["OPT_SERVER_LIST"], "Local Three")
        self.click(v, "OPT_SERVER_EDIT")
        edit = "Varn Edit Server"
        self.dialog(v, "wait", title=edit)
        self.assertEqual(self.dialog(v, "gettext", 131, title=edit)[0], "10.0.0.1")
        self.assertEqual(self.dialog(v, "gettext", 132, title=edit)[0], "7000-7002")
        self.assertEqual(self.dialog(v, "gettext", 134, title=edit)[0], "secret")
        self.assertEqual(self.dialog(v, "gettext", 1, title=edit)[0], "OK")
        self.dialog(v, "settext", 132, "7005", title=edit)
        self.dialog(v, "click", 1, title=edit)
        self.dialog(v, "gone", title=edit)
        servers = self.servers_file(v, ":7005:")
        self.assertIn("Local ThreeSERVER:10.0.0.1:7005:secretGROUP:Local", servers)
        self.assertNotIn("7000-7002", servers)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")

    def test_advanced_keeps_only_a_dotted_bind_address(self):
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "Connect", "Options", "OPT_C_ADVANCED")
        self.click(v, "OPT_C_ADVANCED")
        adv = "Varn Advanced"
        self.dialog(v, "wait", title=adv)
        self.dialog(v, "click", 102, title=adv)
        self.dialog(v, "settext", 103, "1.2.3.4;x", title=adv)
        self.dialog(v, "click", 1, title=adv)
        # Refused: the dialog stays. A click after it is handled after it.
        self.dialog(v, "click", 101, title=adv)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "checked", 101, title=adv)[0] == "1", 15))
        self.dialog(v, "settext", 103, "127.0.0.1", title=adv)
        self.dialog(v, "click", 1, title=adv)
        self.dialog(v, "gone", title=adv)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini["ports"]["address"], "127.0.0.1")
        self.assertEqual(ini["ports"]["bind"], "on")
        self.assertEqual(ini["ports"]["random"], "on")

    def test_mouse_drag_drop_sounds_and_event_pages_keep_their_settings(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        shutil.copy(os.path.join(HERE, "..", "..", "res", "beep.wav"),
                    os.path.join(v.folder, "sounds", "ding.wav"))
        self.addCleanup(v.kill)
        v.start()
        self.open_by_menu(v)
        # Mouse: the Status window's double-click command.
        self.go(v, "Mouse", None, "OPT_MOUSE_STATUS")
        self.assertEqual(self.dialog(v, "gettext", ID["OPT_MOUSE_STATUS"])[0], "/lusers")
        self.settext(v, "OPT_MOUSE_STATUS", "/set %clicked status $1-")
        # Drag Drop: the radio buttons switch between the plain and the Shift list.
        self.go(v, "Mouse", "Drag Drop", "OPT_DD_LINES")
        self.assertIn("*.wav:/sound $1 $2-", self.dialog(v, "gettext", ID["OPT_DD_LINES"])[0])
        self.click(v, "OPT_DD_SHIFT")
        self.assertTrue(varn_e2e.wait_until(lambda: self.dialog(
            v, "gettext", ID["OPT_DD_LINES"])[0] == "*.*:/dcc send $1 $2-", 15))
        self.settext(v, "OPT_DD_LINES", "*.txt:/echo shift $2-\r\nno rule here")
        self.click(v, "OPT_DD_NOKEY")
        self.assertTrue(varn_e2e.wait_until(lambda: "*.wav:" in self.dialog(
            v, "gettext", ID["OPT_DD_LINES"])[0], 15))
        self.settext(v, "OPT_DD_LINES", "*.log:/echo plain $2-\r\n*.*:/dcc send $1 $2-")
        # Sounds: the third event (Disconnect) gets the sound folder's file.
        self.go(v, "Sounds", None, "OPT_SND_EVENTS")
        self.dialog(v, "listclick", ID["OPT_SND_EVENTS"], 2)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "listtext", ID["OPT_SND_EVENTS"])[0] == "Disconnect", 15))
        self.dialog(v, "selectstring", ID["OPT_SND_SOUND"], "ding.wav")
        # Messages: bold and colour codes stripped from incoming text.
        self.go(v, "IRC", "Messages", "OPT_MSG_STRIP_BOLD")
        self.click(v, "OPT_MSG_STRIP_BOLD")
        self.click(v, "OPT_MSG_STRIP_COLOR")
        # IRC: Events... sets where joins show for every channel.
        self.go(v, "IRC", None, "OPT_IRC_EVENTS")
        self.click(v, "OPT_IRC_EVENTS")
        events = "Varn Events"
        self.dialog(v, "wait", title=events)
        self.dialog(v, "select", 101, 2, title=events)    # joins: in Status
        self.dialog(v, "select", 108, 4, title=events)    # nicks: hidden
        self.dialog(v, "click", 1, title=events)
        self.dialog(v, "gone", title=events)
        self.ok_and_wait(v)

        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini["clicks"]["status"], "/set %clicked status $1-")
        self.assertEqual(ini["dragdrop"]["n0"], "*.log:/echo plain $2-")
        self.assertEqual(ini["dragdrop"]["n1"], "*.*:/dcc send $1 $2-")
        self.assertEqual(ini["dragdrop"]["s0"], "*.txt:/echo shift $2-")
        self.assertNotIn("s1", ini["dragdrop"])
        self.assertEqual(ini["waves"]["disconnect"], "sounds\\ding.wav")
        self.assertEqual(ini["events"]["default"], "2,0,0,0,0,0,0,4")
        self.assertEqual(option_field(ini, 302), 1 | 8)
        # The strip set is the one $strip(text,m) uses.
        self.assertEqual(v.eval("$len($strip($chr(2) $+ x $+ $chr(31) $+ $chr(2),m))")[1], "2")
        # Reopened, the pages show what was kept.
        self.open_by_menu(v)
        self.go(v, "Sounds", None, "OPT_SND_EVENTS")
        self.dialog(v, "listclick", ID["OPT_SND_EVENTS"], 2)
        self.assertTrue(varn_e2e.wait_until(lambda: self.dialog(
            v, "gettext", ID["OPT_SND_SOUND"])[0] == "ding.wav", 15))
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        # The double-click command runs on a double-click in the Status window's text.
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        left, top, right, bottom = keys.child_rect("Status")
        input_keys.xdotool("mousemove", "--sync", left + 80, top + 80)
        input_keys.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("%clicked")[1].startswith("status"),
                                            15), "the double-click command did not run")

    def test_windows_page_opens_a_kind_of_window_on_the_desktop(self):
        v = self.start()
        self.assertEqual(v.eval("$window(Status Window).mdi")[1], "$true")
        self.open_by_menu(v)
        self.go(v, "Display", "Windows", "OPT_WIN_QUERY")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_WIN_QUERY"])[0], "0")
        self.click(v, "OPT_WIN_QUERY")
        self.click(v, "OPT_WIN_STATUS")
        self.ok_and_wait(v)
        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(ini["windows"]["wquery"].split(",")[5], "0")
        # The open Status window moved at once; a new query opens on the desktop.
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$window(Status Window).mdi")[1] == "$false", 15))
        self.assertEqual(v.cmd("/query bob"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$window(bob).mdi")[1] == "$false", 15))
        # Reopened, the page shows it; cleared again, the next query is inside the frame.
        self.open_by_menu(v)
        self.go(v, "Display", "Windows", "OPT_WIN_QUERY")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_WIN_QUERY"])[0], "1")
        self.click(v, "OPT_WIN_QUERY")
        self.ok_and_wait(v)
        self.assertEqual(v.cmd("/query carol"), 1)
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$window(carol).mdi")[1] == "$true", 15))

    def test_transparency_dialog_shows_keeps_and_applies_the_percent(self):
        # A stored percent out of range reads as 0; Cancel leaves the settings and the windows
        # as they were; OK stores the slider's percent, keeps the [layers] keys it does not
        # show, and makes the open windows of a chosen kind translucent (100 percent: alpha 63).
        transparency = "Varn Transparency"
        layers = {"varn": "150", "enable": "0,0,0,0,0,0,0,0,0,1", "others": "1"}
        v = varn_e2e.Varn(self.id().split(".")[-1], {"layers": layers})
        self.addCleanup(v.kill)
        v.start()
        self.assertEqual(v.cmd("/window -d @glass"), 1)

        def opacity():
            out = subprocess.run(["xprop", "-name", "@glass", "_NET_WM_WINDOW_OPACITY"],
                                 capture_output=True, text=True, timeout=20).stdout
            value = out.partition("=")[2].strip()
            return int(value) if value.isdigit() else None

        def percent():
            return self.dialog(v, "gettext", 112, title=transparency)[0]
        keys = input_keys.InputKeys(v)

        def slider_to_the_end():
            left, top, right, bottom = map(
                int, self.dialog(v, "rect", 111, title=transparency)[0].split())
            keys.click(left + 3, (top + bottom) // 2)
            keys.key("End")
        self.open_by_menu(v)
        self.go(v, "Display", "Options", "OPT_DO2_TRANSPARENCY")
        for ok in (False, True):
            self.click(v, "OPT_DO2_TRANSPARENCY")
            self.dialog(v, "wait", title=transparency)
            self.assertEqual(percent(), "0%")
            self.assertEqual([self.dialog(v, "checked", 101 + i, title=transparency)[0]
                              for i in range(10)], ["0"] * 9 + ["1"])
            slider_to_the_end()
            self.assertEqual(percent(), "100%")
            self.dialog(v, "click", 1 if ok else 2, title=transparency)
            self.dialog(v, "gone", title=transparency)
            if not ok:
                self.assertEqual(dict(varn_e2e.read_ini(v.ini)["layers"]), layers)
                self.assertIsNone(opacity())
        self.assertEqual(dict(varn_e2e.read_ini(v.ini)["layers"]), dict(layers, varn="100"))
        expected = int(63 * 0xFFFFFFFF / 255)
        self.assertTrue(varn_e2e.wait_until(lambda: opacity() is not None, 10), "@glass is opaque")
        self.assertLessEqual(abs(opacity() - expected), 0x1000000)
        self.dialog(v, "click", 2)
        self.assertEqual(v.close(), 0)

    def test_a_logged_window_moved_to_the_desktop_keeps_its_one_session(self):
        v = self.start()
        self.assertEqual(v.cmd("/log on"), 1)
        self.assertEqual(v.cmd("/echo -s before the move"), 1)
        self.open_by_menu(v)
        self.go(v, "Display", "Windows", "OPT_WIN_STATUS")
        self.click(v, "OPT_WIN_STATUS")
        self.ok_and_wait(v)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$window(Status Window).mdi")[1] == "$false", 15))
        self.assertEqual(v.cmd("/echo -s after the move"), 1)
        self.assertEqual(v.close(), 0)
        with open(os.path.join(v.folder, "logs", "status.log"), "rb") as f:
            text = f.read().decode("latin-1")
        # The window made on the desktop writes on in the session of the one it replaced.
        self.assertEqual(text.count("Session Start"), 1, text)
        self.assertRegex(text, r"\r\nbefore the move\r\nafter the move\r\nSession Close\r\n\r\n$")

    def test_options_keys_from_the_editbox(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        # Ctrl+O is the plain-text code in an edit field; with Shift it goes in twice, the
        # caret between them.
        keys.type("x")
        keys.key("ctrl+shift+o")
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$len($editbox(Status Window))")[1] == "3", 15))
        self.assertEqual(v.eval("$asc($mid($editbox(Status Window),2,1))")[1], "15")
        self.assertEqual(v.eval("$asc($mid($editbox(Status Window),3,1))")[1], "15")
        # Alt+E opens Options, Alt+O opens it at its Connect page.
        keys.key("alt+e")
        self.dialog(v, "wait")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        keys.focus_editbox("Status")
        keys.key("alt+o")
        self.dialog(v, "wait")
        self.assertEqual(self.rows(v)[0], "Connect")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")


    def test_ctrl_tab_steps_through_the_category_rows_and_left_goes_up(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.key("alt+o")
        self.dialog(v, "wait")
        selected, rows = self.rows(v)
        self.assertEqual("Connect", selected)
        first = rows.index(selected)
        last = min(len(rows) - 1, 50)

        def on_row(row):
            if not varn_e2e.wait_until(lambda: self.rows(v)[0] == rows[row], 15):
                self.fail("selected %r, expected %r" % (self.rows(v)[0], rows[row]))
        # The next row, back again, and from the first row round to the last; the last
        # row's page is shown.
        keys.key("ctrl+Tab")
        on_row(first + 1)
        keys.key("ctrl+Tab")
        on_row(first + 2)
        # Left on a row under a category goes up to the category's row.
        keys.key("Left")
        on_row(first)
        keys.key("ctrl+Tab")
        on_row(first + 1)
        keys.key("ctrl+shift+Tab")
        on_row(first)
        for _ in range(first + 1):
            keys.key("ctrl+shift+Tab")
        on_row(last)
        # The last row is a closed category: chosen, it opens, and the next row is its first
        # page's; past the last row of all, round to the first.
        _, now = self.rows(v)
        self.assertGreater(len(now), len(rows), now)
        for label in now[last + 1:] + [rows[0]]:
            keys.key("ctrl+Tab")
            if not varn_e2e.wait_until(lambda: self.rows(v)[0] == label, 15):
                self.fail("selected %r, expected %r" % (self.rows(v)[0], label))
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(0, v.close())

    def test_space_enter_and_letters_in_the_category_list(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.key("alt+o")
        self.dialog(v, "wait")
        _, rows = self.rows(v)

        def rows_now(selected, shown):
            return varn_e2e.wait_until(lambda: self.rows(v) == (selected, shown), 15)
        # A click with the mouse on the Sounds category opens it, showing the Sounds page.
        point = self.dialog(v, "rowpoint", LIST, rows.index("Sounds"))[0].split()
        keys.click(int(point[0]), int(point[1]))
        opened = rows[:rows.index("Sounds") + 1] + ["Requests"] + rows[rows.index("Sounds") + 1:]
        self.assertTrue(rows_now("Sounds", opened), self.rows(v))
        self.assertTrue(self.visible(v, "OPT_SND_BEEP_CHANNEL"))
        # Space closes and opens it again, staying on its row and its page.
        keys.key("space")
        self.assertTrue(rows_now("Sounds", rows), self.rows(v))
        keys.key("space")
        self.assertTrue(rows_now("Sounds", opened), self.rows(v))
        self.assertTrue(self.visible(v, "OPT_SND_BEEP_CHANNEL"))
        # So does Enter: on a category row it is not the dialog's OK.
        for shown in (rows, opened):
            keys.key("Return")
            self.assertTrue(rows_now("Sounds", shown), self.rows(v))
        self.assertTrue(self.visible(v, "OPT_SND_BEEP_CHANNEL"))
        # A letter goes to the next row that begins with it, and shows its page.
        keys.key("d")
        self.assertTrue(rows_now("DCC", opened), self.rows(v))
        self.assertFalse(self.visible(v, "OPT_SND_BEEP_CHANNEL"))
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(0, v.close())

class OptionsIrcPages(varn_e2e.VarnTest):
    """The IRC, Options (IRC), Sounds, Requests and DCC pages: every control takes input,
    shows its setting and keeps the change in varn.ini."""
    # The dialog's helpers, without running the dialog's own tests a second time.
    start, dialog, rows, open_by_menu, visible, go, click, ok_and_wait = (
        OptionsDialog.start, OptionsDialog.dialog, OptionsDialog.rows,
        OptionsDialog.open_by_menu, OptionsDialog.visible, OptionsDialog.go,
        OptionsDialog.click, OptionsDialog.ok_and_wait)

    IRC_CHECKS = [  # control, option field, checked means the field is 1
        ("OPT_IRC_NOTIFY_QUERY", 107, True), ("OPT_IRC_COPY_QUERY", 108, False),
        ("OPT_IRC_REJOIN_CONNECT", 109, False), ("OPT_IRC_HIDE_KEY", 110, True),
        ("OPT_IRC_ACT_QUERIES", 111, False), ("OPT_IRC_ACT_WHOIS", 112, True),
        ("OPT_IO_FLASH_CHANNEL", 610, True), ("OPT_IO_FLASH_QUERY", 611, True),
        ("OPT_IO_CANCEL_AWAY", 612, True), ("OPT_SND_BEEP_CHANNEL", 614, True),
        ("OPT_SND_BEEP_QUERY", 615, True), ("OPT_SND_BEEP_BUFFER", 616, True),
        ("OPT_RQ_IGNORE_PLAYING", 617, True),
    ]
    PAGES = {"OPT_IRC": ("IRC", None), "OPT_IO": ("IRC", "Options"),
             "OPT_SND": ("Sounds", None), "OPT_RQ": ("Sounds", "Requests")}

    def page_of(self, name):
        return self.PAGES["_".join(name.split("_")[:2])]

    def enabled(self, v, name):
        return self.dialog(v, "enabled", ID[name])[0] == "1"

    def test_irc_sound_and_dcc_controls_keep_their_settings(self):
        v = self.start()
        self.open_by_menu(v)
        # Each control is enabled and shows the usual behaviour at first; a click flips it.
        for name, field, checked_is_one in self.IRC_CHECKS:
            category, page = self.page_of(name)
            self.go(v, category, page, name)
            self.assertTrue(self.enabled(v, name), name)
            self.assertEqual(self.dialog(v, "checked", ID[name])[0],
                             "0" if checked_is_one else "1", name)
            self.click(v, name)
        # Skip MOTD asks first: No leaves it clear, Yes keeps the check.
        self.go(v, "IRC", "Options", "OPT_IO_SKIP_MOTD")
        self.assertTrue(self.enabled(v, "OPT_IO_SKIP_MOTD"))
        for answer, kept in ((7, "0"), (6, "1")):   # IDNO, IDYES
            self.click(v, "OPT_IO_SKIP_MOTD")
            self.dialog(v, "wait", title="Varn32")
            self.dialog(v, "click", answer, title="Varn32")
            self.dialog(v, "gone", title="Varn32")
            self.assertTrue(varn_e2e.wait_until(lambda: self.dialog(
                v, "checked", ID["OPT_IO_SKIP_MOTD"])[0] == kept, 15), answer)
        # Sounds: the event list, its sound and the test button take input.
        self.go(v, "Sounds", None, "OPT_SND_EVENTS")
        for name in ("OPT_SND_EVENTS", "OPT_SND_SOUND", "OPT_SND_BROWSE", "OPT_SND_TEST"):
            self.assertTrue(self.enabled(v, name), name)
        # Requests: the three sound folders.
        self.go(v, "Sounds", "Requests", "OPT_RQ_FOLDERS")
        self.assertTrue(self.enabled(v, "OPT_RQ_FOLDERS"))
        self.assertTrue(self.enabled(v, "OPT_RQ_BROWSE"))
        folders = self.dialog(v, "listtext", ID["OPT_RQ_FOLDERS"])[1:-1]
        self.assertEqual([f.split(":")[0] for f in folders], ["Wave", "Midi", "Mp3"])
        self.assertTrue(all(f.lower().endswith("\\sounds\\") for f in folders), folders)
        # DCC: an existing file is overwritten by an automatic get.
        self.go(v, "DCC", None, "OPT_DCC_EXISTS_OVERWRITE")
        for name in ("OPT_DCC_EXISTS_ASK", "OPT_DCC_EXISTS_RESUME", "OPT_DCC_EXISTS_OVERWRITE"):
            self.assertTrue(self.enabled(v, name), name)
        self.assertEqual(self.dialog(v, "checked", ID["OPT_DCC_EXISTS_ASK"])[0], "1")
        self.click(v, "OPT_DCC_EXISTS_OVERWRITE")
        self.ok_and_wait(v)

        ini = varn_e2e.read_ini(v.ini)
        for name, field, checked_is_one in self.IRC_CHECKS:
            self.assertEqual(option_field(ini, field), 1, name)
        self.assertEqual(option_field(ini, 613), 1)   # skip the MOTD
        self.assertEqual(ini["dcc"]["n0"].split(",")[15], "2")
        # Reopened, the pages show what was kept.
        self.open_by_menu(v)
        for name, _, checked_is_one in self.IRC_CHECKS:
            category, page = self.page_of(name)
            self.go(v, category, page, name)
            self.assertEqual(self.dialog(v, "checked", ID[name])[0],
                             "1" if checked_is_one else "0", name)
        self.go(v, "DCC", None, "OPT_DCC_EXISTS_OVERWRITE")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_DCC_EXISTS_OVERWRITE"])[0], "1")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_DCC_EXISTS_ASK"])[0], "0")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")



class DisplayAndServerSettings(varn_e2e.VarnTest):
    """The Catcher, Options (Display), Windows, General and Servers pages' settings: kept in
    varn.ini on OK and used by the program."""
    dialog = OptionsDialog.dialog
    rows = OptionsDialog.rows
    open_by_menu = OptionsDialog.open_by_menu
    visible = OptionsDialog.visible
    go = OptionsDialog.go
    click = OptionsDialog.click
    settext = OptionsDialog.settext
    ok_and_wait = OptionsDialog.ok_and_wait

    def start(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        with open(os.path.join(v.folder, "popups.ini"), "w", newline="\r\n") as f:
            f.write("[mpopup]\nn0=Say hello:/echo -s popup item ran\n")
        self.addCleanup(v.kill)
        return v.start()

    def status_count(self, v, text):
        count = int(v.eval("$line(Status Window,0)")[1] or 0)
        return sum(text in v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, count + 1))

    def titlebar_right_click(self, v, keys, shift):
        """A right click on the Status window's title bar, then the first item of the menu
        it opens chosen with the keyboard."""
        keys.focus_editbox("Status")
        left, top, right, bottom = keys.child_rect("Status")
        input_keys.xdotool("mousemove", "--sync", left + 120, top + 10)
        if shift:
            input_keys.xdotool("keydown", "shift")
        input_keys.xdotool("click", 3)
        if shift:
            input_keys.xdotool("keyup", "shift")
        keys.key("Down", "Return")

    def test_settings_reach_the_ini_and_the_program_uses_them(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        # Shift is needed at first: with it, a right click on the title bar opens the
        # window's menu.
        self.titlebar_right_click(v, keys, shift=True)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.status_count(v, "popup item ran") == 1, 15), "no menu with Shift held")
        self.open_by_menu(v)
        self.go(v, "IRC", "Catcher", "OPT_CA_SEND_DESC")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_CA_SEND_ADDRESS"])[0], "1")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_CA_SEND_DESC"])[0], "0")
        self.click(v, "OPT_CA_SEND_DESC")
        self.go(v, "Display", "Options", "OPT_DO2_MULTILINE")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_DO2_DUAL"])[0], "1")
        self.click(v, "OPT_DO2_MULTILINE")
        self.click(v, "OPT_DO2_DUAL")
        self.dialog(v, "selectstring", ID["OPT_DO2_SPACING"], "Paragraph")
        self.go(v, "Display", "Windows", "OPT_WIN_EDITOR")
        self.click(v, "OPT_WIN_EDITOR")
        self.go(v, "General", None, "OPT_GEN_TITLEBAR_SHIFT")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_GEN_TITLEBAR_SHIFT"])[0], "1")
        self.click(v, "OPT_GEN_TITLEBAR_SHIFT")
        self.go(v, "General", "Servers", "OPT_SV_DDE_NAME")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_SV_DDE_ON"])[0], "1")
        self.assertEqual(self.dialog(v, "gettext", ID["OPT_SV_DDE_NAME"])[0], "Varn")
        self.assertEqual(self.dialog(v, "gettext", ID["OPT_SV_DDE_DELAY"])[0], "50")
        self.settext(v, "OPT_SV_DDE_NAME", "VarnMoved")
        self.settext(v, "OPT_SV_DDE_DELAY", "200")
        self.ok_and_wait(v)

        ini = varn_e2e.read_ini(v.ini)
        self.assertEqual(option_field(ini, 419), 3)    # send address and description
        self.assertEqual(option_field(ini, 506), 1)    # multi-line editboxes
        self.assertEqual(option_field(ini, 507), 0)    # dual monitor support off
        self.assertEqual(option_field(ini, 508), 2)    # paragraph spacing
        self.assertEqual(option_field(ini, 509), 1)    # the editor on the desktop
        self.assertEqual(option_field(ini, 305), 0)    # no Shift needed
        self.assertEqual(option_field(ini, 306), 200)  # DDE delay
        self.assertEqual(ini["dde"]["ServiceName"], "VarnMoved")
        self.assertEqual(ini["dde"]["ServerStatus"], "on")
        # The DDE server answers under its new name only.
        self.assertEqual(v.eval("$ddename"), (1, "VarnMoved"))
        self.assertEqual(test_programs.peer("request", "VarnMoved", "VERSION")[1], "Varn32 5.91")
        self.assertNotEqual(test_programs.peer("request", "Varn", "VERSION")[0], 0)
        # A plain right click on the title bar now opens the menu.
        self.titlebar_right_click(v, keys, shift=False)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.status_count(v, "popup item ran") == 2, 15), "no menu without Shift")
        # A new query's editbox keeps several lines: Alt+Enter starts a new line in it
        # instead of sending the first (a one-line editbox would hold "two" alone).
        self.assertEqual(v.cmd("/query bob"), 1)
        keys.focus_editbox("bob")
        keys.type("one")
        keys.key("alt+Return")
        keys.type("two")
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$len($editbox(bob))")[1] not in ("", "0"), 15))
        self.assertTrue(v.eval("$editbox(bob)")[1].startswith("one"), v.eval("$editbox(bob)"))
        # Reopened, the pages show what was kept.
        self.open_by_menu(v)
        self.go(v, "Display", "Options", "OPT_DO2_SPACING")
        self.assertEqual(self.dialog(v, "gettext", ID["OPT_DO2_SPACING"])[0], "Paragraph")
        self.assertEqual(self.dialog(v, "checked", ID["OPT_DO2_MULTILINE"])[0], "1")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")

    def test_edit_file_opens_the_finger_file_in_the_text_editor(self):
        v = self.start()
        self.open_by_menu(v)
        self.go(v, "General", "Servers", "OPT_SV_FINGER_EDIT")
        self.settext(v, "OPT_SV_FINGER_FILE", "myfinger.txt")
        self.click(v, "OPT_SV_FINGER_EDIT")
        # A missing file is made, empty, and opened in the editor.
        path = os.path.join(v.folder, "myfinger.txt")
        self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(path), 15))
        self.assertEqual(os.path.getsize(path), 0)

        def editor():
            out = input_keys.xdotool("search", "--onlyvisible", "--name", "myfinger")
            return [w for w in out.split("\n") if w.strip()]
        windows = varn_e2e.wait_until(editor, 30)
        self.assertTrue(windows, "no editor window with the finger file")
        for w in windows:
            input_keys.xdotool("windowkill", w)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")


if __name__ == "__main__":
    varn_e2e.main()
