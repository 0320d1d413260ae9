"""Every dialog a user opens (other than the Options pages) at the default font, opened from
its menu or by a typed command as a user does: no control lies outside the dialog's client
area, no two shown controls meet (a group box holds the controls inside it), and no text is
wider or taller than its control gives it room for. A screenshot of each is kept."""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import test_options  # noqa: E402
import varn_e2e  # noqa: E402

IDOK, IDCANCEL = 1, 2
BS_GROUPBOX = 7
# The kinds of static control that draw a frame: the black, grey and white frames, the
# owner-drawn and the etched one.
STATIC_FRAMES = (7, 8, 9, 0xD, 0x12)


def template_fonts():
    """The font of each dialog template by its caption, as the resource scripts write it."""
    fonts = {}
    for path in sorted(glob.glob(os.path.join(varn_e2e.ROOT, "res", "*.rc"))):
        caption = None
        with open(path, encoding="latin-1") as f:
            for line in f:
                m = re.match(r'CAPTION "([^"]*)"', line)
                if m:
                    caption = m.group(1)
                m = re.match(r'FONT (\d+), "([^"]*)"', line)
                if m and caption:
                    fonts.setdefault(caption, (int(m.group(1)), m.group(2)))
                    caption = None
    return fonts


EDITOR, BOOK, OPTIONS = "Varn Script Editor", "Varn Address Book", test_options.TITLE
FOLDER = "Channels Folder"
varn_e2e.FRAME_MENU.setdefault(105, ("&Tools", "Channels F&older..."))
# The Options pages' buttons that open a dialog, for the page walker.
ID = test_options.ID
ID.update({"LOCK_BUTTON": 614, "DCC_FOLDERS_ADD": 590})


def from_options(category, page, button):
    """The steps that open a dialog from a button of an Options page."""
    return [102, (OPTIONS, "page", category, page, button), (OPTIONS, "click", ID[button])]


PAGE_LIST = 104   # the address book's and the editor's list of pages

# name: (the steps that open it, its title, the buttons that close it and the dialogs under
# it[, the list whose rows choose its pages]). A step is a frame menu command, a typed line,
# or an action in a dialog already open: (dialog, "click", button), (dialog, "select", combo
# box, item), (dialog, "menu", command) for a command of its menu bar or (the Options dialog,
# "page", category, page, a control it shows) to choose an Options page; (window, "keys",
# key) presses a key in the editbox of a window.
DIALOGS = {
    "about": ([133], "About Varn", [IDOK]),
    "finger": ([112], "Varn Finger", [IDCANCEL]),
    "online_timer": ([113], "Varn Online Timer", [IDCANCEL]),
    "dcc_chat_nick": ([118], "Varn DCC Chat", [IDCANCEL]),
    "colours": ([115], "Varn Colors", [IDCANCEL]),
    "font": ([114], "Varn Font", [IDCANCEL]),
    "address_book": ([116], BOOK, [IDCANCEL], PAGE_LIST),
    "add_nick": ([116, (BOOK, "click", 219)], "Varn Add Nick", [IDCANCEL, (BOOK, IDCANCEL)]),
    "address_ignore": ([116, (BOOK, "click", 201)], "Varn Add Address",
                       [IDCANCEL, (BOOK, IDCANCEL)]),
    "address_op": ([116, (BOOK, "select", 198, 1), (BOOK, "click", 201)], "Varn Add Address",
                   [IDCANCEL, (BOOK, IDCANCEL)]),
    "add_highlight": (from_options("IRC", "Highlight", "OPT_HL_ADD"), "Varn Add Highlight",
                      [IDCANCEL, (OPTIONS, IDCANCEL)]),
    "events": (from_options("IRC", None, "OPT_IRC_EVENTS"), "Varn Events",
               [IDCANCEL, (OPTIONS, IDCANCEL)]),
    "view_logs": (from_options("IRC", "Logging", "OPT_LOG_VIEW"), "Varn View Logs",
                  [IDOK, (OPTIONS, IDCANCEL)]),
    "lock": (from_options("General", "Lock", "LOCK_BUTTON"), "Varn Lock",
             [IDCANCEL, (OPTIONS, IDCANCEL)]),
    "dcc_folder_rule": (from_options("DCC", "Folders", "DCC_FOLDERS_ADD"), "Varn DCC Get Folder",
                        [IDCANCEL, (OPTIONS, IDCANCEL)]),
    "line_marker": (from_options("Display", "Options", "OPT_DO2_MARKER"), "Varn Line Marker",
                    [IDCANCEL, (OPTIONS, IDCANCEL)]),
    "transparency": (from_options("Display", "Options", "OPT_DO2_TRANSPARENCY"),
                     "Varn Transparency", [IDCANCEL, (OPTIONS, IDCANCEL)]),
    "channels_list": ([106], "List Channels", [IDCANCEL]),
    "channels_folder": ([105], FOLDER, [IDCANCEL]),
    "add_channel": ([105, (FOLDER, "settext", 101, "#gamma"), (FOLDER, "click", 104)],
                    "Add Channel", [IDCANCEL, (FOLDER, IDCANCEL)]),
    "script_editor": ([107], EDITOR, [IDCANCEL], PAGE_LIST),
    "editor_find": ([107, (EDITOR, "menu", 424)], "Varn Find", [IDCANCEL, (EDITOR, IDCANCEL)]),
    "editor_goto_line": ([107, (EDITOR, "menu", 423)], "Varn Goto Line",
                         [IDCANCEL, (EDITOR, IDCANCEL)]),
    "script_order": ([109, (EDITOR, "menu", 307)], "Varn Script order",
                     [IDOK, (EDITOR, IDCANCEL)]),
    "find_text": ([("Status", "keys", "ctrl+f")], "Varn Find Text", [IDOK]),
    "play_central": (["/playctrl"], "Play Central", [IDCANCEL]),
    "add_play": (["/playctrl", ("Play Central", "click", 7058)], "Add Play",
                 [IDCANCEL, ("Play Central", IDCANCEL)]),
    "input": (["//set %a $input(Your name?,1,Asking,guest)"], "Asking", [IDCANCEL]),
    "question": (["//set %a $?!=Proceed with the plan"], "Varn", [IDCANCEL]),
    "default_level": (["/dlevel"], "Varn Default Level", [IDCANCEL]),
    # A server where nothing listens ({port}).
    "connect_refused": (["/server 127.0.0.1 {port}"], "Varn Connect", [IDCANCEL]),
}

# The dialogs a connection brings (offers from "bob" on the server, a channel joined). A step
# may also be ("server", "send", line) for a line the server sends, or ("server", "expect",
# text) to wait for a line the program sends.
OFFER = ":bob!user@127.0.0.1 PRIVMSG VarnTest :\x01DCC %s\x01"
CONNECTED_DIALOGS = {
    "dcc_get": (["/sreq ask",
                 ("server", "send", OFFER % "SEND offered.bin 2130706433 {port} 30000")],
                "Varn DCC Get", [IDCANCEL]),
    "dcc_chat_request": (["/creq ask", ("server", "send", OFFER % "CHAT chat 2130706433 {port}")],
                         "Varn DCC Chat", [IDCANCEL]),
    # The dialog shows once the channel's ban, exception and invite lists have come.
    "channel_modes": ([("server", "send", ":VarnTest!user@127.0.0.1 JOIN :#m"), "/channel #m",
                       ("server", "expect", "MODE #m +b"), ("server", "expect", "MODE #m +e"),
                       ("server", "expect", "MODE #m +I"),
                       ("server", "send", ":irc.test 368 VarnTest #m :End of Channel Ban List"),
                       ("server", "send", ":irc.test 349 VarnTest #m :End of Exception List"),
                       ("server", "send", ":irc.test 347 VarnTest #m :End of Invite List")],
                      "Channel Modes #m", [IDCANCEL]),
    # The channel's one ban edited.
    "edit_entry": ([("server", "send", ":VarnTest!user@127.0.0.1 JOIN :#e"), "/channel #e",
                    ("server", "expect", "MODE #e +b"), ("server", "expect", "MODE #e +e"),
                    ("server", "expect", "MODE #e +I"),
                    ("server", "send", ":irc.test 367 VarnTest #e *!*@bad.example op 1700000000"),
                    ("server", "send", ":irc.test 368 VarnTest #e :End of Channel Ban List"),
                    ("server", "send", ":irc.test 349 VarnTest #e :End of Exception List"),
                    ("server", "send", ":irc.test 347 VarnTest #e :End of Invite List"),
                    ("Channel Modes #e", "listclick", 112, 0),
                    ("Channel Modes #e", "click", 119)],
                   "Edit Entry", [IDCANCEL, ("Channel Modes #e", IDCANCEL)]),
    # The channel window's own menu (a click on its icon): "Nic&k list...".
    "nick_list": ([("#e", "winmenu", "k")], "Nick List", [IDCANCEL]),
    # An offer of a file the download folder holds already (EXISTING): Overwrite is chosen.
    "dcc_get_exists": (["/sreq auto",
                        ("server", "send", OFFER % "SEND here.bin 2130706433 {port} 30000")],
                       "Varn DCC Get", [109]),
}
EXISTING = "here.bin"
SHARED = "shared/pictures_and_music_from_the_summer_meetings_of_the_channel_and_its_friends"
# The warnings before a file is taken and before a file server starts.
WARNED_DIALOGS = {
    "file_warning": (["/sreq ask", ("server", "send", OFFER % "SEND w.bin 2130706433 {port} 9")],
                     "Varn File Warning", [IDCANCEL]),
    # A folder whose name is longer than a line of the warning.
    "fserve_warning": ([("file", SHARED + "/readme.txt", "shared\n"),
                        "/fserve bob 5 " + SHARED.replace("/", "\\")],
                       "Varn FileServer Warning", [IDCANCEL]),
    # A script with initialization commands loaded: No.
    "script_warning": ([("file", "init.vrn", "on *:LOAD:set %init 1\n"), "/load -rs init.vrn"],
                       "Varn Script Warning", [7]),
}


# The dialogs a user meets while at work: merging logs, replacing in the editor, the URL
# list's, a script file changed by another program. Steps of their own: (window, "rows",
# list, n) waits for n rows in a dialog's list, (dialog, "focuskey", control, key) presses a
# key once that control has the focus, ("URL List", "popup", key) chooses from the URL list's
# menu, ("file", name, text) writes a file of the program's folder and (window, "winmenu",
# key) chooses from the menu of a window's icon.
VIEWER, FIND, REPLACE = "Varn View Logs", "Varn Find", "Varn Replace text"
WORK_FILES = {"logs/one.log": "first\n", "logs/two.log": "second\n", "probe.vrn": "alias p1\n"}
WORK_DIALOGS = {
    "merge_files": (from_options("IRC", "Logging", "OPT_LOG_VIEW") + [
        (VIEWER, "rows", 103, 2), (VIEWER, "listclick", 103, 0),
        (VIEWER, "focuskey", 103, "shift+Down"), (VIEWER, "click", 106)],
        "Varn Merge Files", [IDCANCEL, (VIEWER, IDOK), (OPTIONS, IDCANCEL)]),
    "editor_replace": ([107, (EDITOR, "settext", 300, "alias one return a"),
                        (EDITOR, "menu", 424), (FIND, "settext", 130, "return"),
                        (FIND, "settext", 131, "x"), (FIND, "click", 133)],
                       REPLACE, [IDCANCEL, (EDITOR, IDCANCEL)]),
    "url_add": (["/url -a http://one.example/", "/url show", ("URL List", "popup", "a")],
                "Varn Add URL", [IDCANCEL]),
    "url_find": ([("URL List", "popup", "f")], "Varn Find URL", [IDCANCEL]),
    "file_changed": ([("file", "probe.vrn", "alias p2\n")], "Varn File has changed", [7]),
}


class LayoutChecks:
    """Opens the dialogs of a table and checks how each is laid out."""
    maxDiff = None
    # The Options dialog's category list is walked as test_options does it.
    dialog = test_options.OptionsDialog.dialog
    rows = test_options.OptionsDialog.rows
    visible = test_options.OptionsDialog.visible
    go = test_options.OptionsDialog.go

    def ctl(self, v, *args):
        r = v.ctl(*args)
        self.assertEqual(0, r.returncode, "%s: %s" % (args, r.stderr))
        lines = r.stdout.replace("\r", "").split("\n")
        return lines[:-1] if lines and not lines[-1] else lines

    def faults_of(self, v, title, points, face):
        """What is wrong with the layout of the dialog shown under that title."""
        client = [int(x) for x in self.ctl(v, "dialog", title, "client")[0].split()]
        shown = []
        for line in filter(None, self.ctl(v, "dialog", title, "controls")):
            id_, cls, style, *rect = line.split()
            shown.append((int(id_), cls, int(style, 16), tuple(int(x) for x in rect)))
        self.assertTrue(shown, title)
        faults = []
        cl, ct, cr, cb = client
        for i, cls, style, (l, t, r, b) in shown:
            if not (cl <= l and r <= cr and ct <= t and b <= cb):
                faults.append("control %d at %s outside the client area %s" % (
                    i, (l, t, r, b), tuple(client)))
        # A group box or a frame (a page's, drawn by the dialog) holds the controls inside
        # it; any other two must not meet.
        plain = [(i, rect) for i, cls, style, rect in shown
                 if not (cls.lower() == "button" and style & 0xF == BS_GROUPBOX)
                 and not (cls.lower() == "static" and style & 0x1F in STATIC_FRAMES)]
        for n, (i, a) in enumerate(plain):
            for j, b in plain[n + 1:]:
                if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                    faults.append("controls %d %s and %d %s overlap" % (i, a, j, b))
        for line in filter(None, self.ctl(v, "dialog", title, "texts", points, face)):
            i, need_w, need_h, have_w, have_h = [int(x) for x in line.split()]
            if need_w > have_w or need_h > have_h:
                text = self.ctl(v, "dialog", title, "gettext", i)
                faults.append("control %d cuts its text %r: it needs %dx%d, has %dx%d" % (
                    i, text[0] if text else "", need_w, need_h, have_w, have_h))
        return faults

    def status_count(self, v):
        return int(v.eval("$line(Status Window,0)")[1] or 0)

    def check(self, v, dialogs, port, server=None):
        """Opens each dialog of the table in turn, checks it (each of its pages) and closes
        it; the faults found, by the dialog's name."""
        fonts = template_fonts()
        keys = input_keys.InputKeys(v)
        faults = {}
        for name, (steps, title, closers, *pages) in dialogs.items():
            with self.subTest(name):
                typed_after = None   # Status's line count before a typed line not yet seen
                for step in steps:
                    if isinstance(step, int):
                        varn_e2e.open_from_menu(v, step)
                    elif isinstance(step, str):
                        typed_after = self.status_count(v)
                        keys.focus_editbox("Status")
                        keys.type(step.format(port=port))
                        keys.key("Return")
                    elif step[1] == "send":
                        # The typed line (a /sreq or /creq, which says so in Status) is taken
                        # first: an offer that came before its keys would open a dialog that
                        # the rest of the keys go to.
                        if typed_after is not None:
                            self.assertTrue(varn_e2e.wait_until(
                                lambda: self.status_count(v) > typed_after, 30), steps)
                            typed_after = None
                        server.send_line(step[2].format(port=port))
                    elif step[1] == "expect":
                        server.wait_for_line(step[2], 30)
                        typed_after = None   # the program has taken what was typed
                    elif step[0] == "file":
                        os.makedirs(os.path.dirname(os.path.join(v.folder, step[1])),
                                    exist_ok=True)
                        with open(os.path.join(v.folder, step[1]), "w", newline="\r\n") as f:
                            f.write(step[2])
                    elif step[1] == "rows":
                        self.assertTrue(varn_e2e.wait_until(lambda: len(self.ctl(
                            v, "dialog", step[0], "listtext", step[2])) > step[3], 15), step)
                    elif step[1] == "focuskey":
                        self.assertTrue(varn_e2e.wait_until(lambda: self.ctl(
                            v, "dialog", step[0], "focus")[0] == str(step[2]), 15), step)
                        keys.key(step[3])
                    elif step[1] == "popup":
                        self.assertTrue(varn_e2e.wait_until(lambda: any(
                            c["title"].startswith(step[0]) for c in v.info()[1]), 15), step)
                        r = v.ctl("childrow", step[0], 1061, 0)
                        self.assertEqual(0, r.returncode, r.stderr)
                        x, y = [int(n) for n in r.stdout.split()]
                        keys.click(x, y)
                        keys.click(x, y, button=3)
                        keys.key(step[2])
                    elif step[1] == "winmenu":
                        keys.focus_editbox(step[0])
                        left, top, _, _ = keys.child_rect(step[0])
                        keys.click(left + 12, top + 12)
                        keys.key(step[2])
                    elif step[1] == "keys":
                        keys.focus_editbox(step[0])
                        keys.key(step[2])
                    elif step[1] == "page":
                        self.ctl(v, "dialog", step[0], "wait")
                        self.go(v, *step[2:])
                    elif step[1] == "menu":
                        self.ctl(v, "dialog", step[0], "wait")
                        varn_e2e.choose_from_dialog_menu(v, step[0], step[2])
                    else:
                        self.ctl(v, "dialog", *step)
                self.ctl(v, "dialog", title, "wait")
                points, face = next((font for caption, font in fonts.items()
                                     if title.startswith(caption)), (8, "MS Shell Dlg"))
                labels = [None]
                if pages:
                    labels = self.ctl(v, "dialog", title, "listtext", pages[0])[1:]
                for row, label in enumerate(labels):
                    page = name if label is None else "%s.%d" % (name, row + 1)
                    if label is not None:
                        self.ctl(v, "dialog", title, "listclick", pages[0], row)
                        self.assertTrue(varn_e2e.wait_until(lambda: self.ctl(
                            v, "dialog", title, "listtext", pages[0])[0] == label, 15), page)
                    v.screenshot("dialog-" + page)
                    found = self.faults_of(v, title, points, face)
                    if found:
                        faults[page] = found
                for closer in closers:
                    under, button = closer if isinstance(closer, tuple) else (title, closer)
                    self.ctl(v, "dialog", under, "click", button)
                    self.ctl(v, "dialog", under, "gone")
        return faults


class DialogLayout(LayoutChecks, varn_e2e.VarnTest):
    def test_every_dialog_lies_inside_itself_and_no_control_is_cut_or_overlapped(self):
        port = irc_peers.free_port()
        # A refused connection is not tried again by the program itself.
        v = self.launch({"options": {"n0": "0,0,0,1,60,0,99,0"}})
        self.assertEqual(self.check(v, DIALOGS, port), {})
        self.assertEqual(0, v.close())


class WorkLayout(LayoutChecks, varn_e2e.VarnTest):
    def test_dialogs_met_at_work_lie_inside_themselves_and_no_control_is_cut(self):
        v = varn_e2e.Varn(self.id().split(".")[-1], {"rfiles": {"n2": "probe.vrn"},
                                                     "warn": {"script": "off"}})
        self.addCleanup(v.kill)
        for name, text in WORK_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(v.folder, name)), exist_ok=True)
            with open(os.path.join(v.folder, name), "w", newline="\r\n") as f:
                f.write(text)
        v.start()
        self.assertEqual(self.check(v, WORK_DIALOGS, 0), {})
        self.assertEqual(0, v.close())


class ConnectedLayout(LayoutChecks, dcc_peers.ScriptedDccTest):
    def test_dialogs_of_a_connection_lie_inside_themselves_and_no_control_is_cut(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            os.makedirs(self.download, exist_ok=True)
            with open(os.path.join(self.download, EXISTING), "wb") as f:
                f.write(b"0123456789")
            port = irc_peers.free_port()   # nothing listens there: every offer is cancelled
            self.assertEqual(self.check(v, CONNECTED_DIALOGS, port, server), {})
            self.assertEqual(0, v.close())


class WarnedLayout(LayoutChecks, dcc_peers.ScriptedDccTest):
    def test_dcc_warnings_lie_inside_themselves_and_no_control_is_cut(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra={"warn": {"dcc": "on", "fserve": "on",
                                                             "script": "on"}})
            port = irc_peers.free_port()
            self.assertEqual(self.check(v, WARNED_DIALOGS, port, server), {})
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
