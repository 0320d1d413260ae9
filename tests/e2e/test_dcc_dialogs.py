"""The DCC questions and file dialogs in the running program, against a scripted server and
scripted peers on 127.0.0.1: the question for an offered file that is there already (its
texts, its buttons, Rename the default), and /dcc send without a file, which asks for the
files in the DCC Send dialog with the nick chosen."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
import x_bell  # noqa: E402

STATUS = dcc_peers.STATUS
LOOPBACK = dcc_peers.LOOPBACK
data_of = dcc_peers.data_of
wine_path = dcc_peers.wine_path
WAIT = 60 * varn_e2e.PATIENCE

GET = "Varn DCC Get"     # the caption of the file-exists question and of the DCC Get dialog
SEND = "Varn DCC Send"
NICK, FILE, SIZE = 101, 102, 103
SAVE_AS = 105            # only the DCC Get dialog has it
RESUME, OVERWRITE, RENAME = 108, 109, 110
DOWNLOAD = {"n0": "defaultEXTDIR:download\\"}
# The DCC Send dialog's controls.
SEND_NICK, SEND_SELECTED, SEND_COUNT, FILE_NAME = 152, 155, 153, 0x47c
SEND_TOTAL, FILE_LIST, SEND_PACKET, SEND_FILL_SPACES = 147, 1121, 154, 146


class DccDialogs(dcc_peers.ScriptedDccTest):

    def dialog(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, "%s %s: %s" % (title, args, r.stderr))
        return r.stdout.replace("\r", "").split("\n")[0]

    def get_dialog_shown(self, v):
        """True once the DCC Get dialog (not the question before it) is up."""
        r = v.ctl("dialog", GET, "visible", SAVE_AS)
        return r.returncode == 0 and r.stdout.strip() == "1"

    def key_to_dialog(self, title, key):
        """A real key press into the dialog with that caption."""
        found = varn_e2e.wait_until(
            lambda: input_keys.xdotool("search", "--onlyvisible", "--name", "^%s$" % title), 30)
        window = found.split("\n")[0]
        input_keys.xdotool("windowfocus", "--sync", window)
        input_keys.xdotool("key", "--window", window, key)

    def existing(self, v, name, size):
        path = os.path.join(self.download, name)
        os.makedirs(self.download, exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"o" * size)
        return path

    def test_an_unanswered_get_dialog_times_out_as_cancelled(self):
        # The DCC Get dialog left open past the dialog time-out is cancelled: the offer goes
        # and nothing connects to the sender.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={7: 5}, extensions=DOWNLOAD)
            self.cmd(v, "/sreq ask")
            peer = dcc_peers.SenderPeer(data_of(100), timeout=300)
            self.offer(server, "bob", "DCC SEND waited.bin %d %d 100" % (LOOPBACK, peer.port))
            self.assertTrue(varn_e2e.wait_until(lambda: self.get_dialog_shown(v), 30))
            self.dialog(v, GET, "gone")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$get(0)")[1] == "0", 30),
                            v.eval("$get(0)"))
            self.assertFalse(os.path.exists(os.path.join(self.download, "waited.bin")))
            self.assertFalse(peer.done.is_set())
            self.assertEqual(0, v.close())

    def test_file_exists_question(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions=DOWNLOAD)
            rows = [
                # what the user does, what the question offers, the file's end
                ("Return", True, "renamed"),
                ("Escape", True, "refused"),
                ("resume", True, "resumed"),
                ("overwrite", True, "overwritten"),
                ("Return", False, "refused"),     # larger than the offer: no resume
            ]
            for number, (answer, resumable, end) in enumerate(rows):
                name = "song%d.bin" % number
                old = 100 if resumable else 500
                path = self.existing(v, name, old)
                data = data_of(300, number)
                peer = dcc_peers.SenderPeer(data, start=old if end == "resumed" else 0)
                gets = v.eval("$get(0)")[1]
                self.offer(server, "bob", "DCC SEND %s %d %d %d" % (name, LOOPBACK, peer.port, 300))
                self.dialog(v, GET, "wait")
                self.assertFalse(self.get_dialog_shown(v))
                self.assertEqual(self.dialog(v, GET, "gettext", NICK), "bob (127.0.0.1)")
                self.assertEqual(self.dialog(v, GET, "gettext", FILE), name)
                self.assertEqual(self.dialog(v, GET, "gettext", SIZE), "%dB" % old)
                self.assertEqual(self.dialog(v, GET, "visible", RESUME), "1" if resumable else "0")
                self.assertEqual(self.dialog(v, GET, "enabled", RESUME), "1" if resumable else "0")
                for button in (OVERWRITE, RENAME):
                    self.assertEqual(self.dialog(v, GET, "visible", button), "1")
                mark = server.mark()
                if answer in ("Return", "Escape"):
                    self.key_to_dialog(GET, answer)
                else:
                    self.dialog(v, GET, "click", RESUME if answer == "resume" else OVERWRITE)
                if end in ("renamed", "refused"):
                    # Rename: the DCC Get dialog again, for another name in the same folder.
                    self.assertTrue(varn_e2e.wait_until(lambda: self.get_dialog_shown(v), 30))
                    shown = self.dialog(v, GET, "gettext", SAVE_AS)
                    self.assertTrue(shown.lower().endswith("\\download\\"), shown)
                    if end == "renamed":
                        self.dialog(v, GET, "settext", SAVE_AS, shown + "renamed.bin")
                        self.dialog(v, GET, "click", 1)
                    else:
                        self.dialog(v, GET, "click", 2)
                self.dialog(v, GET, "gone")
                if end == "resumed":
                    line = self.sent_ctcp(server, "DCC RESUME")
                    self.assertIn("DCC RESUME file.ext %d 100\x01" % peer.port, line)
                    self.offer(server, "bob", "DCC ACCEPT file.ext %d 100" % peer.port)
                if end == "refused":
                    # Nothing was asked of the peer, and its offer is gone.
                    self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$get(0)")[1] == gets, 30))
                    self.assertFalse(any("DCC" in l for l in server.lines()[mark:]))
                    peer.listener.close()
                else:
                    self.peer_done(v, peer, name)
                got = os.path.join(self.download, "renamed.bin") if end == "renamed" else path
                expected = {"renamed": data, "resumed": b"o" * 100 + data[100:],
                            "overwritten": data}.get(end)
                if expected is not None:
                    self.assertEqual(self.file_bytes(got, size=300), expected, answer)
                # The file that was there is kept unless the user chose to write over it.
                if end != "overwritten" and end != "resumed":
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), b"o" * old, answer)
            self.assertEqual(0, v.close())

    def test_a_get_saved_under_another_name_keeps_the_rule_of_the_offered_name(self):
        # What runs on the received file is the folder rule of the name that was offered,
        # looked up as the DCC Get dialog opens, whatever name the user saves it under there
        # (or in the dialog that Rename of the file-exists question brings up).
        rules = {"n0": "*.got" + "EXTDIR:download\\EXTCOM:/set %ran got $1-",
                 "n1": "*.txt" + "EXTDIR:download\\EXTCOM:/set %ran txt $1-",
                 "n2": "defaultEXTDIR:download\\"}
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions=rules)
            rows = [
                # offered, there already, saved as, what the command then holds
                ("report.got", False, "report.txt", "got"),
                ("plain.bin", False, "plain.txt", "none"),
                ("notes.txt", False, "notes.got", "txt"),
                ("song.got", True, "song.txt", "got"),
            ]
            for number, (offered, there, saved, ran) in enumerate(rows):
                self.cmd(v, "/set %ran none")
                # An offer taken without asking meets the file-exists question first.
                self.cmd(v, "/sreq auto" if there else "/sreq ask")
                if there:
                    self.existing(v, offered, 50)
                data = data_of(400, number)
                peer = dcc_peers.SenderPeer(data)
                self.offer(server, "bob", "DCC SEND %s %d %d %d"
                           % (offered, LOOPBACK, peer.port, len(data)))
                if there:
                    self.dialog(v, GET, "wait")
                    self.dialog(v, GET, "click", RENAME)
                self.assertTrue(varn_e2e.wait_until(lambda: self.get_dialog_shown(v), 30))
                shown = self.dialog(v, GET, "gettext", SAVE_AS)
                folder = shown[:shown.rfind("\\") + 1]
                self.dialog(v, GET, "settext", SAVE_AS, folder + saved)
                self.dialog(v, GET, "click", 1)
                self.dialog(v, GET, "gone")
                self.peer_done(v, peer, offered)
                self.var(v, "%rcvd", "bob %s 127.0.0.1" % saved)
                path = wine_path(os.path.join(self.download, saved))
                self.var(v, "%ran", "none" if ran == "none" else "%s %s" % (ran, path))
                self.assertEqual(self.file_bytes(os.path.join(self.download, saved), size=400),
                                 data, offered)
            self.assertEqual(0, v.close())

    def test_the_get_dialogs_chooser_gives_the_path_to_save_under(self):
        # "?" beside Save As opens the file chooser in the folder of the path, on every file
        # there; the name chosen replaces the path, and Accept saves the file under it.
        chooser = "Varn Select File"
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions=DOWNLOAD)
            os.makedirs(self.download, exist_ok=True)
            self.cmd(v, "/sreq ask")
            data = data_of(300)
            peer = dcc_peers.SenderPeer(data)
            self.offer(server, "bob", "DCC SEND offered.bin %d %d %d"
                       % (LOOPBACK, peer.port, len(data)))
            self.assertTrue(varn_e2e.wait_until(lambda: self.get_dialog_shown(v), 30))
            self.assertEqual(self.dialog(v, GET, "gettext", SAVE_AS).lower(),
                             wine_path(os.path.join(self.download, "offered.bin")).lower())
            self.dialog(v, GET, "click", 106)
            self.dialog(v, chooser, "wait")
            self.assertEqual(self.dialog(v, chooser, "gettext", FILE_NAME), "*.*")
            self.dialog(v, chooser, "settext", FILE_NAME, "chosen.bin")
            self.dialog(v, chooser, "click", 1)
            self.dialog(v, chooser, "gone")
            chosen = wine_path(os.path.join(self.download, "chosen.bin"))
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, GET, "gettext", SAVE_AS).lower() == chosen.lower(), 15),
                self.dialog(v, GET, "gettext", SAVE_AS))
            self.dialog(v, GET, "click", 1)
            self.dialog(v, GET, "gone")
            self.peer_done(v, peer, "offered.bin")
            self.assertEqual(self.file_bytes(os.path.join(self.download, "chosen.bin"), size=300),
                             data)
            self.assertFalse(os.path.exists(os.path.join(self.download, "offered.bin")))
            self.assertEqual(0, v.close())

    def test_the_file_warning_comes_before_the_get_dialog_until_it_is_turned_off(self):
        warning = "Varn File Warning"
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions=DOWNLOAD, extra={"warn": {"dcc": "on"}})
            self.cmd(v, "/sreq ask")
            rows = [
                # the warning's box left on, its answer, the get dialog shown after it
                (True, 2, False),
                (False, 1, True),
                (None, None, True),     # the warning is off now: the get dialog at once
            ]
            for number, (always, answer, asked) in enumerate(rows):
                gets = v.eval("$get(0)")[1]
                peer = dcc_peers.SenderPeer(data_of(100), timeout=30)
                self.addCleanup(peer.listener.close)
                self.offer(server, "bob", "DCC SEND w%d.bin %d %d 100"
                           % (number, LOOPBACK, peer.port))
                if answer is not None:
                    self.dialog(v, warning, "wait")
                    self.dialog(v, GET, "gone")     # the warning comes first
                    self.assertEqual(self.dialog(v, warning, "checked", 101), "1")
                    if not always:
                        self.dialog(v, warning, "click", 101)
                    self.dialog(v, warning, "click", answer)
                    self.dialog(v, warning, "gone")
                if asked:
                    self.assertTrue(varn_e2e.wait_until(lambda: self.get_dialog_shown(v), 30))
                    self.dialog(v, warning, "gone")
                    self.dialog(v, GET, "click", 2)
                    self.dialog(v, GET, "gone")
                # The get is refused either way; nothing is written.
                self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$get(0)")[1] == gets, 30))
                self.assertFalse(os.path.exists(os.path.join(self.download, "w%d.bin" % number)))
                self.assertEqual(varn_e2e.read_ini(v.ini).get("warn", "dcc"),
                                 "on" if number == 0 else "off")
            self.assertEqual(0, v.close())

    def test_the_file_server_warning_shows_the_folder_as_it_is(self):
        # A folder named with "&": the warning names it as it is, the "&" no mnemonic.
        warning = "Varn FileServer Warning"
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra={"warn": {"fserve": "on"}})
            shared = os.path.join(v.folder, "rock & roll")
            os.makedirs(shared, exist_ok=True)
            # Typed, as the warning holds the command until it is answered.
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Status")
            keys.type("/fserve bob 5 \"%s\"" % wine_path(shared))
            keys.key("Return")
            self.dialog(v, warning, "wait")
            r = v.ctl("dialog", warning, "gettext", 100)
            self.assertIn("\\rock & roll", r.stdout, r.stdout)
            controls = v.ctl("dialog", warning, "controls").stdout.replace("\r", "").split("\n")
            shown = {int(line.split()[0]): int(line.split()[2], 16) for line in controls if line}
            SS_NOPREFIX = 0x80
            self.assertTrue(shown[100] & SS_NOPREFIX, hex(shown[100]))
            self.dialog(v, warning, "click", 2)
            self.dialog(v, warning, "gone")
            self.assertEqual(0, v.close())

    def test_the_send_file_dialog_takes_its_extra_controls_from_the_language_module(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = varn_e2e.Varn(self.id().split(".")[-1], dcc_peers.dcc_ini())
            self.addCleanup(v.kill)
            with open(os.path.join(v.folder, "dcc.vrn"), "w", newline="\r\n") as f:
                f.write("\n".join(dcc_peers.SCRIPT) + "\n")
            varn_e2e.add_language_module(v)
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            server.register("VarnTest")
            self.ready(v)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Status")
            keys.type("/dcc send bob")
            keys.key("Return")
            self.dialog(v, SEND, "wait")
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_SELECTED), "Selected (lang):")
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_NICK), "bob")
            self.dialog(v, SEND, "click", 2)
            self.dialog(v, SEND, "gone")
            self.assertEqual(0, v.close())

    def test_send_without_a_file_asks_for_it(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            path = os.path.join(v.folder, "chosen one.bin")
            data = data_of(5000)
            with open(path, "wb") as f:
                f.write(data)
            # The line after the command runs only when the command succeeded.
            script = os.path.join(v.folder, "dsend.vrn")
            with open(script, "w", newline="\r\n") as f:
                f.write("alias dsend { dcc send $1- | set %went on }\n")
            self.cmd(v, "/load -rs " + wine_path(script))
            keys = input_keys.InputKeys(v)
            rows = [
                # typed, what the user does in the dialog
                ("/dcc send bob", "cancel"),
                ("/dcc send bob " + wine_path(os.path.join(v.folder, "chosen*.bin")), "cancel"),
                ("/dcc send bob", "choose"),
            ]
            for typed, action in rows:
                self.cmd(v, "/unset %went")
                keys.focus_editbox("Status")
                keys.type("/dsend " + typed[len("/dcc send "):])
                keys.key("Return")
                self.dialog(v, SEND, "wait")
                self.assertEqual(self.dialog(v, SEND, "gettext", SEND_NICK), "bob")
                self.assert_apart(v)
                mark = server.mark()
                if action == "cancel":
                    self.dialog(v, SEND, "click", 2)
                    self.dialog(v, SEND, "gone")
                    self.assertEqual(v.eval("%went")[1], "", typed)
                    self.assertFalse(any("DCC SEND" in l for l in server.lines()[mark:]))
                else:
                    self.dialog(v, SEND, "settext", FILE_NAME, wine_path(path))
                    self.dialog(v, SEND, "click", 1)
                    self.dialog(v, SEND, "gone")
                    line = self.sent_ctcp(server, "DCC SEND")
                    self.assertRegex(line, r'PRIVMSG bob :\x01DCC SEND "chosen one.bin" '
                                           r'2130706433 \d+ 5000\x01$')
                    self.var(v, "%went", "on")
            self.assertEqual(0, v.close())

    def test_send_dialog_counts_the_selection_and_wants_a_nick(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            three = os.path.join(v.folder, "three")
            os.makedirs(three)
            for name in ("a.bin", "b.bin", "c.bin"):
                with open(os.path.join(three, name), "wb") as f:
                    f.write(data_of(2048))
            bells = x_bell.BellCounter()
            self.addCleanup(bells.close)
            keys = input_keys.InputKeys(v)

            # Three files chosen with the mouse and Shift: "3 files", the total in kilobytes.
            keys.focus_editbox("Status")
            keys.type("/dcc send bob " + wine_path(os.path.join(three, "*.bin")))
            keys.key("Return")
            self.dialog(v, SEND, "wait")
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_COUNT), "0 files")
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_TOTAL), "0 bytes")
            left, top, right, bottom = [int(x) for x in self.dialog(v, SEND, "rect", FILE_LIST)
                                        .split()]
            keys.click(left + 40, top + 10)    # the first row: a.bin
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, SEND, "gettext", SEND_COUNT) == "1 file", 15))
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_TOTAL), "2k")
            keys.key("shift+End")
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, SEND, "gettext", SEND_COUNT) == "3 files", 15),
                self.dialog(v, SEND, "gettext", SEND_COUNT))
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_TOTAL), "6k")
            mark = server.mark()
            self.dialog(v, SEND, "click", 1)
            self.dialog(v, SEND, "gone")
            for name in ("a.bin", "b.bin", "c.bin"):
                server.wait_for_line(lambda l: "\x01DCC SEND %s " % name in l, 30, since=mark)
            self.assertEqual(varn_e2e.read_ini(v.ini).get("dccnicks", "n0"), "bob")

            # From the menu, without a nick: Send beeps and the dialog stays; with one, the
            # file goes and the nick comes first in the history.
            varn_e2e.open_from_menu(v, 117, SEND)
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_NICK), "")
            self.dialog(v, SEND, "settext", FILE_NAME, wine_path(os.path.join(three, "b.bin")))
            rung = bells.count()
            self.dialog(v, SEND, "click", 1)
            self.assertTrue(varn_e2e.wait_until(lambda: bells.count() > rung, 15))
            self.dialog(v, SEND, "wait")
            self.dialog(v, SEND, "settext", SEND_NICK, "carol")
            # The packet size and the check boxes are kept with the send.
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_PACKET), "4096")
            self.assertEqual(self.dialog(v, SEND, "checked", SEND_FILL_SPACES), "0")
            self.dialog(v, SEND, "settext", SEND_PACKET, "2048")
            self.dialog(v, SEND, "click", SEND_FILL_SPACES)
            mark = server.mark()
            self.dialog(v, SEND, "click", 1)
            self.dialog(v, SEND, "gone")
            line = server.wait_for_line(lambda l: "\x01DCC SEND" in l, 30, since=mark)
            self.assertTrue(line.startswith("PRIVMSG carol :\x01DCC SEND b.bin "), line)
            ini = varn_e2e.read_ini(v.ini)
            self.assertEqual([ini.get("dccnicks", "n0"), ini.get("dccnicks", "n1")],
                             ["carol", "bob"])
            varn_e2e.open_from_menu(v, 117, SEND)
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_PACKET), "2048")
            self.assertEqual(self.dialog(v, SEND, "checked", SEND_FILL_SPACES), "1")
            self.dialog(v, SEND, "click", 2)
            self.dialog(v, SEND, "gone")
            self.assertEqual(0, v.close())

    def test_send_dialog_counts_a_long_selection_whole_and_refuses_what_does_not_fit(self):
        # 130 files whose names together are longer than any path: every one is counted,
        # and Send says that too many are selected and keeps the dialog open.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            many = os.path.join(v.folder, "many")
            os.makedirs(many)
            for i in range(130):
                with open(os.path.join(many, "a_file_with_a_long_name_number_%03d.bin" % i),
                          "wb") as f:
                    f.write(b"x" * 10)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Status")
            keys.type("/dcc send bob " + wine_path(os.path.join(many, "*.bin")))
            keys.key("Return")
            self.dialog(v, SEND, "wait")
            left, top, right, bottom = [int(x) for x in self.dialog(v, SEND, "rect", FILE_LIST)
                                        .split()]
            keys.click(left + 40, top + 10)
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, SEND, "gettext", SEND_COUNT) == "1 file", 15))
            keys.key("shift+End")
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.dialog(v, SEND, "gettext", SEND_COUNT) == "130 files", 15),
                self.dialog(v, SEND, "gettext", SEND_COUNT))
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_TOTAL), "1k")
            mark = server.mark()
            self.dialog(v, SEND, "click", 1)
            # The message box comes over the dialog, under the dialog's caption.
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("dialog", SEND, "gettext", 0xFFFF).stdout.strip()
                == "Too many files selected!", 15))
            self.dialog(v, SEND, "click", 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("dialog", SEND, "gettext", SEND_COUNT).stdout.strip()
                == "130 files", 15))
            self.dialog(v, SEND, "click", 2)
            self.dialog(v, SEND, "gone")
            self.assertFalse(any("DCC SEND" in l for l in server.lines()[mark:]))
            self.assertEqual(0, v.close())

    def test_chat_nick_dialog_keeps_the_nick_history(self):
        chat = "Varn DCC Chat"
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra={"dccnicks": {"n0": "bob", "n1": "carol"}})

            def history():
                ini = varn_e2e.read_ini(v.ini)
                return [ini.get("dccnicks", "n%d" % i) for i in range(len(ini["dccnicks"]))] \
                    if ini.has_section("dccnicks") else []
            varn_e2e.open_from_menu(v, 118, chat)
            # The latest nick is shown; Delete takes it out of the history.
            self.assertEqual(self.dialog(v, chat, "gettext", 101), "bob")
            self.dialog(v, chat, "click", 102)
            self.assertTrue(varn_e2e.wait_until(lambda: history() == ["carol"], 15), history())
            # OK: the nick without its trailing blanks, first in the history, and the chat is
            # offered to it.
            self.dialog(v, chat, "settext", 101, "dave  ")
            mark = server.mark()
            self.dialog(v, chat, "click", 1)
            self.dialog(v, chat, "gone")
            line = server.wait_for_line(lambda l: "\x01DCC CHAT" in l, 30, since=mark)
            self.assertTrue(line.startswith("PRIVMSG dave :\x01DCC CHAT chat "), line)
            self.assertEqual(history(), ["dave", "carol"])
            self.assertEqual(0, v.close())

    def test_transfer_windows_keep_to_their_tiles(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extensions=DOWNLOAD)
            for n in range(1, 10):
                self.cmd(v, "/query nick%d" % n)
            # A send waiting for its peer and a finished get.
            self.offer_file(v, server, "tile.bin", data_of(3000))
            data = data_of(4000)
            peer = dcc_peers.SenderPeer(data)
            self.offer(server, "bob", "DCC SEND got.bin %d %d %d" % (LOOPBACK, peer.port, len(data)))
            self.peer_done(v, peer, "got.bin")
            titles = ("Send bob tile.bin", "Get bob got.bin")
            self.assertTrue(varn_e2e.wait_until(
                lambda: all(any(c["title"] == t for c in v.info()[1]) for t in titles), 30))
            keys = input_keys.InputKeys(v)
            keys.focus_editbox("Status")
            keys.key("alt+w", "t")   # Window > Tile

            def overlapping(children):
                return [(a["title"], b["title"]) for i, a in enumerate(children)
                        for b in children[i + 1:]
                        if a["rect"][0] < b["rect"][2] and b["rect"][0] < a["rect"][2] and
                        a["rect"][1] < b["rect"][3] and b["rect"][1] < a["rect"][3]]
            # Tiled, no window lies over another.
            varn_e2e.wait_until(lambda: not overlapping(v.info()[1]), 30)
            frame, children, _ = v.info()
            self.assertEqual(len(children), 12, [c["title"] for c in children])
            self.assertEqual(overlapping(children), [])
            widths = set()
            for child in children:
                left, top, right, bottom = child["rect"]
                # Inside the frame.
                self.assertTrue(frame["rect"][0] <= left and right <= frame["rect"][2] and
                                frame["rect"][1] <= top and bottom <= frame["rect"][3],
                                (child, frame))
                widths.add(right - left)
                # As high as the other windows of its column.
                column = [c["rect"][3] - c["rect"][1] for c in children
                          if c["rect"][0] == left and c is not child]
                if column:
                    self.assertIn(bottom - top, column, child["title"])
            self.assertEqual(len(widths), 1, widths)
            # Their buttons stay inside them.
            for title in titles:
                r = v.ctl("rect", title, 121)
                self.assertEqual(r.returncode, 0, r.stderr)
                button = [int(x) for x in r.stdout.split()[0].split(",")]
                window = [c for c in children if c["title"] == title][0]["rect"]
                self.assertTrue(window[0] <= button[0] and button[2] <= window[2] and
                                window[1] <= button[1] and button[3] <= window[3],
                                (title, button, window))
            self.assertEqual(0, v.close())

    def assert_apart(self, v):
        """The DCC Send dialog's nick box keeps clear of the "Selected:" count beside it."""
        def rect(control):
            r = v.ctl("rect", SEND, control)
            self.assertEqual(r.returncode, 0, r.stderr)
            return [int(x) for x in r.stdout.split()[0].split(",")]
        nick = rect(SEND_NICK)
        for other in (SEND_SELECTED, SEND_COUNT):
            label = rect(other)
            self.assertTrue(nick[2] <= label[0] or nick[0] >= label[2] or
                            nick[3] <= label[1] or nick[1] >= label[3], (nick, label))


class FileDialogKeys(varn_e2e.VarnTest):

    def test_shift_is_as_the_user_left_it_when_a_file_dialog_closes(self):
        # A file dialog opened with Shift held: Shift let go while it is up is up after it,
        # and Shift pressed while it is up and still held is down after it.
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "aliases.ini"), "w", newline="\r\n") as f:
            f.write("[aliases]\nn0=sF2 set %got $sfile(*.*,pick)\nn1=F2 set %got $sfile(*.*,pick)\n")
        v.start()
        chooser = "Varn pick"
        keys = input_keys.InputKeys(v)
        rows = [
            # Shift with F2, Shift while the dialog is up, $mouse.key after (4: Shift down)
            (True, False, "0"),
            (False, True, "4"),
        ]
        for opened_shifted, held_after, key in rows:
            keys.focus_editbox("Status")
            if opened_shifted:
                input_keys.xdotool("keydown", "shift")
            input_keys.xdotool("key", "F2")
            r = v.ctl("dialog", chooser, "wait")
            self.assertEqual(r.returncode, 0, r.stderr)
            input_keys.xdotool("keyup" if opened_shifted else "keydown", "shift")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$mouse.key")[1] == ("4" if held_after else "0"), 15))
            v.ctl("dialog", chooser, "click", 2)
            self.assertEqual(v.ctl("dialog", chooser, "gone").returncode, 0)
            try:
                self.assertEqual(v.eval("$mouse.key")[1], key, (opened_shifted, held_after))
            finally:
                input_keys.xdotool("keyup", "shift")
        self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
