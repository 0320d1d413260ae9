"""The DCC pages of the Options dialog, opened from the File menu as a user does: DCC > Options
and DCC > Server show what varn.ini holds, OK stores what was changed (and the DCC Server
follows at once), reopening shows it; switching to auto-get asks first; the file dialogs of
the Sounds page and of the line marker open on their own kind of file, the picture preview
beside the dialog's own controls."""
import os
import shutil
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import test_options  # noqa: E402
import varn_e2e  # noqa: E402

ID = test_options.ID
OPTIONS = test_options.TITLE
AUTOGET_WARNING = "Varn Auto-Get Warning"
IDYES, IDNO = 6, 7
FILTER_COMBO = 0x470     # the file type list of the common file dialog
FILE_LIST = 0x460        # the common file dialog's list of files
PREVIEW = 341            # the picture preview's frame
FILE_LIST_VIEW = 1121    # the list of the files of the common file dialog's folder
PLAY = 346               # the sound chooser's Play button

# [dcc] "n0": the fields the Options page shows are 5 (most remotely requested sends), 6
# (transfer time-out), 7 (get/chat dialog time-out), 8 (file-server time-out), 9 to 11 (beep
# on send, get, chat), 12 to 14 (close the window of a send, get, chat), 20 and 21 (ports).
DCC_FIELDS = ["4096", "0", "0", "8192", "0", "17", "140", "45", "150", "0", "1", "0", "1",
              "0", "1", "0", "0", "2", "5", "2", "2000", "2100"]
# (control, kind, what the ini holds at the start, what the test sets, its field or key)
OPTIONS_PAGE = [
    ("OPT_DO_BEEP_SEND", "check", "0", "1", 9),
    ("OPT_DO_BEEP_GET", "check", "1", "0", 10),
    ("OPT_DO_BEEP_CHAT", "check", "0", "1", 11),
    ("OPT_DO_CLOSE_SEND", "check", "1", "0", 12),
    ("OPT_DO_CLOSE_GET", "check", "0", "1", 13),
    ("OPT_DO_CLOSE_CHAT", "check", "1", "0", 14),
    ("OPT_DO_TO_DIALOG", "text", "45", "7", 7),
    ("OPT_DO_TO_TRANSFER", "text", "140", "99", 6),
    ("OPT_DO_TO_FSERVE", "text", "150", "300", 8),
    ("OPT_DO_PORT_FIRST", "text", "2000", "3000", 20),
    ("OPT_DO_PORT_LAST", "text", "2100", "3000", 21),
    ("OPT_DO_MAX_SENDS", "text", "17", "4", 5),
    ("OPT_DO_WARNING", "check", "1", "0", "warn"),
]
# [dccserver] "n0": enabled, port, send, chat, fserve, lookup.
SERVER_PAGE = [
    ("OPT_DS_ON", "check", "0", "1", 0),
    ("OPT_DS_PORT", "text", "59", None, 1),     # set to a free port by the test
    ("OPT_DS_SEND", "check", "0", "1", 2),
    ("OPT_DS_CHAT", "check", "1", "0", 3),
    ("OPT_DS_FSERVE", "check", "0", "1", 4),
    ("OPT_DS_DNS", "check", "0", "1", 5),
]


class DccOptionsPages(dcc_peers.ScriptedDccTest):
    # The Options dialog's helpers of the Options tests.
    dialog = test_options.OptionsDialog.dialog
    rows = test_options.OptionsDialog.rows
    visible = test_options.OptionsDialog.visible
    go = test_options.OptionsDialog.go
    click = test_options.OptionsDialog.click
    settext = test_options.OptionsDialog.settext
    ok_and_wait = test_options.OptionsDialog.ok_and_wait

    def open_options(self, v):
        """File > Options, with the keys."""
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.key("alt+f", "o")
        self.dialog(v, "wait")

    def control_value(self, v, name, kind):
        action = "checked" if kind == "check" else "gettext"
        return self.dialog(v, action, ID[name])[0]

    def set_control(self, v, name, kind, value):
        if kind == "text":
            self.settext(v, name, value)
        elif self.control_value(v, name, kind) != value:
            self.click(v, name)

    def walk(self, v, page, rows, column):
        """Each control of the page shows the value of the row's column."""
        for name, kind, *values, _ in rows:
            self.assertEqual(self.control_value(v, name, kind), values[column], "%s: %s" % (page, name))

    def test_dcc_pages_show_store_and_apply_their_settings(self):
        port = irc_peers.free_port()
        v = self.launch(ini={"dcc": {"n0": ",".join(DCC_FIELDS)},
                             "dccserver": {"n0": "0,59,0,1,0,0"},
                             "warn": {"dcc": "on"}})
        server_rows = [(n, k, before, str(port) if after is None else after, f)
                       for n, k, before, after, f in SERVER_PAGE]
        self.open_options(v)
        self.go(v, "DCC", "Options", "OPT_DO_BEEP_SEND")
        self.walk(v, "Options", OPTIONS_PAGE, 0)
        for name, kind, _, value, _ in OPTIONS_PAGE:
            self.set_control(v, name, kind, value)
        self.go(v, "DCC", "Server", "OPT_DS_ON")
        self.walk(v, "Server", server_rows, 0)
        for name, kind, _, value, _ in server_rows:
            self.set_control(v, name, kind, value)
        self.ok_and_wait(v)

        ini = varn_e2e.read_ini(v.ini)
        dcc = ini["dcc"]["n0"].split(",")
        server = ini["dccserver"]["n0"].split(",")
        for name, _, _, value, field in OPTIONS_PAGE:
            if field == "warn":
                self.assertEqual(ini["warn"]["dcc"], "on" if value == "1" else "off", name)
            else:
                self.assertEqual(dcc[field], value, name)
        for name, _, _, value, field in server_rows:
            self.assertEqual(server[field], value, name)
        self.assertEqual(dcc[:5], DCC_FIELDS[:5])   # what the page does not show is kept
        # The DCC Server listens on its new port at once.
        self.assertEqual(v.eval("$dccport")[1], str(port))
        socket.create_connection(("127.0.0.1", port), timeout=30).close()

        self.open_options(v)
        self.go(v, "DCC", "Options", "OPT_DO_BEEP_SEND")
        self.walk(v, "Options", OPTIONS_PAGE, 1)
        self.go(v, "DCC", "Server", "OPT_DS_ON")
        self.walk(v, "Server", server_rows, 1)
        # Off again: nothing listens any more.
        self.click(v, "OPT_DS_ON")
        self.ok_and_wait(v)
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=30).close()
        self.assertEqual(v.close(), 0)

    def test_the_pages_settings_take_effect(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            port = irc_peers.free_port()
            self.open_options(v)
            self.go(v, "DCC", "Options", "OPT_DO_BEEP_SEND")
            for name, value in (("OPT_DO_PORT_FIRST", port), ("OPT_DO_PORT_LAST", port),
                                ("OPT_DO_TO_DIALOG", 7)):
                self.settext(v, name, str(value))
            self.ok_and_wait(v)
            # A range of one port: the offer names that port, and a second offer while it is
            # taken finds no other.
            self.cmd(v, "/dcc chat carol")
            line = self.sent_ctcp(server, "DCC CHAT")
            self.assertIn("PRIVMSG carol :\x01DCC CHAT chat %d %d\x01" % (dcc_peers.LOOPBACK, port),
                          line)
            mark = server.mark()
            self.cmd(v, "/dcc chat dave")
            self.wait_shown(v, "=dave", "Unable to create socket!")
            self.assertFalse(any("DCC CHAT" in l for l in server.lines()[mark:]))
            # The request dialog closes by itself after its time-out (the default is a minute).
            self.cmd(v, "/creq ask")
            peer = dcc_peers.ChatPeer(listen=True)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (dcc_peers.LOOPBACK, peer.port))
            self.assertEqual(v.ctl("dialog", "Varn DCC Chat", "wait").returncode, 0)
            self.assertEqual(v.ctl("dialog", "Varn DCC Chat", "gone").returncode, 0)
            self.assertEqual(v.close(), 0)

    def test_switching_to_auto_get_asks_first(self):
        v = self.launch()
        self.open_options(v)
        self.go(v, "DCC", None, "OPT_DCC_SEND_AUTO")
        self.assertEqual(self.control_value(v, "OPT_DCC_SEND_ASK", "check"), "1")
        rows = [
            # the answer, then which of the three is chosen afterwards
            (IDNO, "OPT_DCC_SEND_ASK"),
            (IDYES, "OPT_DCC_SEND_AUTO"),
        ]
        for answer, chosen in rows:
            self.click(v, "OPT_DCC_SEND_AUTO")
            r = v.ctl("dialog", AUTOGET_WARNING, "click", answer)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(v.ctl("dialog", AUTOGET_WARNING, "gone").returncode, 0)
            for name in ("OPT_DCC_SEND_ASK", "OPT_DCC_SEND_AUTO", "OPT_DCC_SEND_IGNORE"):
                self.assertEqual(self.control_value(v, name, "check"), "1" if name == chosen else "0",
                                 (answer, name))
        # Auto-get already chosen: a click on it asks nothing.
        self.click(v, "OPT_DCC_SEND_AUTO")
        self.ok_and_wait(v)
        self.assertEqual(test_options.option_field(varn_e2e.read_ini(v.ini), 224), 1)
        self.assertEqual(v.ctl("dialog", AUTOGET_WARNING, "gone").returncode, 0)
        self.assertEqual(v.eval("$sreq")[1].lower(), "auto")
        self.assertEqual(v.close(), 0)

    def test_folder_rule_added_without_application_or_command(self):
        ID.setdefault("DCC_FOLDERS_LIST", 589)
        rule = "Varn DCC Get Folder"
        v = self.launch(ini={"extensions": {"n0": "defaultEXTDIR:download\\"}})
        self.open_options(v)
        self.go(v, "DCC", "Folders", "DCC_FOLDERS_LIST")
        self.dialog(v, "click", 590)    # Add
        self.dialog(v, "wait", title=rule)
        self.dialog(v, "settext", 101, "*.txt,*.doc", title=rule)
        self.dialog(v, "settext", 102, "texts", title=rule)
        self.dialog(v, "click", 1, title=rule)
        self.dialog(v, "gone", title=rule)
        self.ok_and_wait(v)
        ini = varn_e2e.read_ini(v.ini)
        # Only the masks and the folder; the default rule stays last.
        self.assertEqual(ini["extensions"]["n0"], "*.txt,*.docEXTDIR:texts\\")
        self.assertEqual(ini["extensions"]["n1"], "defaultEXTDIR:download\\")
        self.assertEqual(v.close(), 0)

    def test_a_folder_rule_is_kept_at_its_own_ok_though_the_options_are_cancelled(self):
        ID.setdefault("DCC_FOLDERS_LIST", 589)
        rule = "Varn DCC Get Folder"
        v = self.launch(ini={"extensions": {"n0": "defaultEXTDIR:download\\"}})
        home = dcc_peers.wine_path(v.folder) + "\\"
        self.open_options(v)
        self.go(v, "DCC", "Folders", "DCC_FOLDERS_LIST")
        rows = [
            # button, the row it works on, masks, folder, the rules stored after its OK
            (590, None, "*.txt", "texts",
             ["*.txtEXTDIR:texts\\", "defaultEXTDIR:download\\"]),
            (591, 0, "*.txt,*.log", "logs",
             ["*.txt,*.logEXTDIR:logs\\", "defaultEXTDIR:download\\"]),
        ]
        for button, row, masks, folder, stored in rows:
            if row is not None:
                self.dialog(v, "listclick", ID["DCC_FOLDERS_LIST"], row)
            self.dialog(v, "click", button)
            self.dialog(v, "wait", title=rule)
            self.dialog(v, "settext", 101, masks, title=rule)
            self.dialog(v, "settext", 102, folder, title=rule)
            self.dialog(v, "click", 1, title=rule)
            self.dialog(v, "gone", title=rule)
            def rules():
                ini = varn_e2e.read_ini(v.ini)
                return [ini.get("extensions", "n%d" % i, fallback=None) for i in range(3)]
            varn_e2e.wait_until(lambda: rules() == stored + [None], 15)
            self.assertEqual(rules(), stored + [None])
        # Cancel leaves the Options dialog; the rules stand and choose the folders.
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.eval("$getdir(a.log)"), (1, home + "logs\\"))
        self.assertEqual(v.eval("$getdir(a.bin)"), (1, home + "download\\"))
        self.assertEqual(v.close(), 0)

    def test_the_ignore_and_file_server_pages_store_what_they_show(self):
        ID.setdefault("DCC_IGNORE_MODE", 595)
        ID.setdefault("DCC_FSERVE_MAX", 546)
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            home = os.path.join(v.folder, "shared")
            os.makedirs(home)
            self.open_options(v)
            self.go(v, "DCC", "Folders", "DCC_IGNORE_MODE")
            self.assertEqual(self.dialog(v, "gettext", 595)[0], "Disabled")
            self.dialog(v, "select", 595, 2)                 # "Ignore only"
            masks = self.dialog(v, "listtext", 596)[1:-1]
            self.assertEqual(masks[0], "*.exe")
            self.dialog(v, "settext", 597, "*.xyz")
            self.dialog(v, "click", 598)                     # Add
            self.dialog(v, "listclick", 596, 0)
            self.dialog(v, "click", 599)                     # Delete: *.exe
            masks = masks[1:] + ["*.xyz"]
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, "listtext", 596)[1:-1] == masks, 15))
            self.go(v, "DCC", "Fserve", "DCC_FSERVE_MAX")
            for control, text in ((546, "3"), (548, "2"), (550, "5000"),
                                  (552, dcc_peers.wine_path(home)), (555, "welcome.txt")):
                self.dialog(v, "settext", control, text)
            # The warning is off in the fixture's settings: the user turns it on.
            self.assertEqual(self.dialog(v, "checked", 557)[0], "0")
            self.dialog(v, "click", 557)
            self.ok_and_wait(v)

            since = self.status_count(v)
            self.offer(server, "bob", "DCC SEND tool.xyz %d 4000 3000" % dcc_peers.LOOPBACK)
            self.wait_printed(v, since, "DCC Send from bob rejected (tool.xyz, file type ignored)")
            ini = varn_e2e.read_ini(v.ini)
            self.assertEqual(ini.get("text", "ignore"), ",".join(masks))
            self.assertEqual(ini.get("fileserver", "homedir").lower(),
                             dcc_peers.wine_path(home).lower() + "\\")
            self.assertEqual(ini.get("fileserver", "welcome"), "welcome.txt")
            self.assertEqual(ini.get("warn", "fserve"), "on")

            # Opened again, the pages show what was stored.
            self.open_options(v)
            self.go(v, "DCC", "Folders", "DCC_IGNORE_MODE")
            self.assertEqual(self.dialog(v, "gettext", 595)[0], "Ignore only")
            self.assertEqual(self.dialog(v, "listtext", 596)[1:-1], masks)
            self.go(v, "DCC", "Fserve", "DCC_FSERVE_MAX")
            self.assertEqual([self.dialog(v, "gettext", c)[0] for c in (546, 548, 550)],
                             ["3", "2", "5000"])
            self.assertEqual(self.dialog(v, "checked", 557)[0], "1")
            self.ok_and_wait(v)
            self.assertEqual(v.close(), 0)

    def test_file_dialogs_open_on_their_kind_of_file(self):
        v = self.launch()
        self.open_options(v)
        # The Sounds page's chooser of an event's sound.
        self.go(v, "Sounds", None, "OPT_SND_EVENTS")
        self.dialog(v, "listclick", ID["OPT_SND_EVENTS"], 0)
        self.click(v, "OPT_SND_BROWSE")
        chooser = "Varn Select sound"
        self.assertEqual(self.dialog(v, "gettext", FILTER_COMBO, title=chooser)[0],
                         "Sounds (*.wav,*.mid,*.mp3)")
        self.dialog(v, "click", 2, title=chooser)
        self.dialog(v, "gone", title=chooser)
        # The line marker's picture: the preview lies beside the dialog's own controls,
        # inside the dialog.
        self.go(v, "Display", "Options", "OPT_DO2_MARKER")
        self.click(v, "OPT_DO2_MARKER")
        self.dialog(v, "click", 104, title="Varn Line Marker")
        chooser = "Select Picture"
        self.assertEqual(self.dialog(v, "gettext", FILTER_COMBO, title=chooser)[0],
                         "Pictures (*.bmp,*.png,*.jpg)")

        def rect(control):
            r = v.ctl("rect", chooser, control)
            self.assertEqual(r.returncode, 0, r.stderr)
            edges, visible = r.stdout.split()
            return [int(x) for x in edges.split(",")], visible == "1"
        frame, _ = rect(0)
        files, _ = rect(FILE_LIST)
        preview, shown = rect(PREVIEW)
        self.assertTrue(shown)
        self.assertGreaterEqual(preview[0], files[2], (preview, files))   # right of the files
        self.assertLess(preview[1], files[3], (preview, files))           # beside them, not below
        self.assertLessEqual(preview[2], frame[2], (preview, frame))      # inside the dialog
        self.assertLessEqual(preview[3], frame[3], (preview, frame))
        self.dialog(v, "click", 2, title=chooser)
        self.dialog(v, "gone", title=chooser)
        self.dialog(v, "click", 2, title="Varn Line Marker")
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)


    def test_play_in_the_sound_chooser_plays_the_selected_file(self):
        # The sound chooser's Play button, pressed with the mouse, plays the file selected in
        # the list (the program's sound commands are written to a trace file).
        trace = os.path.join(varn_e2e.OUT, "sound-chooser-mci.txt")
        if os.path.exists(trace):
            os.remove(trace)
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "res", "beep.wav"),
                    os.path.join(v.folder, "sounds", "ding.wav"))
        os.environ["VARN_MCI_TRACE"] = dcc_peers.wine_path(trace)
        try:
            v.start()
        finally:
            del os.environ["VARN_MCI_TRACE"]
        self.open_options(v)
        self.go(v, "Sounds", None, "OPT_SND_EVENTS")
        self.dialog(v, "listclick", ID["OPT_SND_EVENTS"], 0)
        self.click(v, "OPT_SND_BROWSE")
        chooser = "Varn Select sound"
        self.dialog(v, "wait", title=chooser)

        def box(control):
            r = v.ctl("rect", chooser, control)
            self.assertEqual(r.returncode, 0, r.stderr)
            return [int(x) for x in r.stdout.split()[0].split(",")]
        keys = input_keys.InputKeys(v)
        files = box(FILE_LIST_VIEW)
        keys.click(files[0] + 40, files[1] + 10)      # the first row: ding.wav
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.dialog(v, "enabled", PLAY, title=chooser)[0] == "1", 15))
        play = box(PLAY)
        keys.click((play[0] + play[2]) // 2, (play[1] + play[3]) // 2)
        opened = 'open "%s" type waveaudio alias varnwav' % dcc_peers.wine_path(
            os.path.join(v.folder, "sounds", "ding.wav"))

        def commands():
            if not os.path.exists(trace):
                return []
            with open(trace, encoding="latin-1") as f:
                return [line.split("\t")[0] for line in f.read().splitlines()]
        self.assertTrue(varn_e2e.wait_until(lambda: opened in commands(), 15), commands())
        self.dialog(v, "click", 2, title=chooser)
        self.dialog(v, "gone", title=chooser)
        self.dialog(v, "click", 2)
        self.dialog(v, "gone")
        self.assertEqual(v.close(), 0)

if __name__ == "__main__":
    varn_e2e.main()
