"""Files dropped onto the running program from another X client (the drag-and-drop protocol
of X, as a file manager speaks it): on a nick of a channel's nick list and on a query window,
with and without Shift held at the drop; each runs the command of the first matching rule of
its list with the nick as $1 and the file as $2-; where no nick is meant (the Status window)
the DCC Send dialog asks for it."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
import xdnd_source  # noqa: E402

STATUS = dcc_peers.STATUS
wine_path = dcc_peers.wine_path
NICKLIST = 1061
CHANNEL = "#drop"
SEND = "Varn DCC Send"                   # the DCC Send dialog and two of its controls
SEND_NICK, FILE_NAME = 152, 0x47c
RULES = {"n0": "*.wav:/echo -s plain $1 $2-", "n1": "*.*:/echo -s other $1 $2-",
         "s0": "*.*:/echo -s shift $1 $2-"}


class DropTest(dcc_peers.ScriptedDccTest):

    def child(self, v, start):
        """The MDI child whose title begins with `start`."""
        for c in v.info()[1]:
            if c["title"].startswith(start):
                return c
        self.fail("no window %r" % start)

    def dialog(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, "%s %s: %s" % (title, args, r.stderr))
        return r.stdout.replace("\r", "").split("\n")[0]

    @staticmethod
    def tiled(v):
        """True when no window of the program lies over another."""
        rects = [c["rect"] for c in v.info()[1]]
        return all(a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]
                   for i, a in enumerate(rects) for b in rects[i + 1:])

    def test_files_dropped_on_nicks(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra={"dragdrop": RULES})
            server.send_line(":VarnTest!varn@127.0.0.1 JOIN :%s" % CHANNEL)
            server.send_line(":irc.test 353 VarnTest = %s :@bob VarnTest" % CHANNEL)
            server.send_line(":irc.test 366 VarnTest %s :End of /NAMES list." % CHANNEL)
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$nick(%s,0)" % CHANNEL)[1] == "2", 30))
            self.cmd(v, "/query bob")
            sounds = os.path.join(v.folder, "with blank.wav")
            note = os.path.join(v.folder, "note.txt")
            for path in (sounds, note):
                with open(path, "wb") as f:
                    f.write(b"x")
            # The keys go to a window of the program's own whose events tell what it saw.
            script = os.path.join(v.folder, "keys.vrn")
            with open(script, "w", newline="\r\n") as f:
                f.write("on *:KEYDOWN:@keys:*:set %key $keyval\n"
                        "on *:KEYUP:@keys:*:set %key none\n")
            self.cmd(v, "/load -rs " + wine_path(script))
            self.cmd(v, "/window -e @keys")
            keys = input_keys.InputKeys(v)
            # Side by side, so that each drop point is on the window meant.
            keys.focus_editbox("Status")
            keys.key("alt+w", "t")
            self.assertTrue(varn_e2e.wait_until(lambda: self.tiled(v), 30))
            channel = self.child(v, CHANNEL)
            r = v.ctl("rect", channel["title"], NICKLIST)
            self.assertEqual(r.returncode, 0, r.stderr)
            left, top, right, bottom = [int(x) for x in r.stdout.split()[0].split(",")]
            on_bob = ((left + right) // 2, top + 6)          # the first row: @bob
            query = self.child(v, "bob")["rect"]
            in_query = ((query[0] + query[2]) // 2, (query[1] + query[3]) // 2)
            rows = [
                # where, Shift, the file, what the rule's command prints
                (on_bob, False, sounds, 'plain bob "%s"' % wine_path(sounds)),
                (on_bob, True, sounds, 'shift bob "%s"' % wine_path(sounds)),
                (in_query, False, note, "other bob %s" % wine_path(note)),
                (in_query, True, note, "shift bob %s" % wine_path(note)),
            ]
            source = xdnd_source.XdndSource()
            self.addCleanup(source.close)
            for point, shift, path, printed in rows:
                keys.focus_editbox("@keys")
                if shift:
                    # Shift held through the drag and the drop, as the user holds it.
                    source.shift(True)
                    self.var(v, "%key", "16")
                before = self.status_count(v)
                try:
                    self.assertTrue(source.drop([path], point[0], point[1]), printed)
                finally:
                    if shift:
                        source.shift(False)
                self.wait_printed(v, before, printed)
                self.assertEqual(len([line for line in self.status_since(v, before)
                                      if line.startswith(("plain ", "other ", "shift "))]), 1,
                                 printed)
            # After the drop the keys go to the editbox of the window dropped on.
            keys.type("abc")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.ctl("editview", "bob").stdout.split()[1:3] == ["3", "3"], 15),
                v.ctl("editview", "bob").stdout)
            self.assertEqual(0, v.close())

    def test_file_dropped_on_a_chat_window_is_for_its_nick(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, extra={"dragdrop": RULES})
            peer = dcc_peers.ChatPeer(listen=True)
            self.addCleanup(peer.close)
            self.offer(server, "bob", "DCC CHAT chat %d %d" % (dcc_peers.LOOPBACK, peer.port))
            self.assertTrue(peer.connected(30 * varn_e2e.PATIENCE))
            self.assertTrue(varn_e2e.wait_until(
                lambda: any(c["title"].startswith("Chat bob") for c in v.info()[1]), 30))
            note = os.path.join(v.folder, "note.txt")
            with open(note, "wb") as f:
                f.write(b"x")
            chat = self.child(v, "Chat bob")["rect"]
            source = xdnd_source.XdndSource()
            self.addCleanup(source.close)
            before = self.status_count(v)
            self.assertTrue(source.drop([note], (chat[0] + chat[2]) // 2,
                                        (chat[1] + chat[3]) // 2))
            self.wait_printed(v, before, "other ")
            self.assertIn("other bob %s" % wine_path(note), self.status_since(v, before))
            self.assertEqual(0, v.close())

    def test_default_rules_play_a_wave_and_send_other_files(self):
        # No rules in the settings: a wave file is a sound request to the nick, any other
        # file (or a wave with Shift held) goes by DCC; names with blanks go in quotes.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            self.cmd(v, "/query bob")
            sounds = os.path.join(v.folder, "sounds")
            os.makedirs(sounds, exist_ok=True)
            wave = os.path.join(sounds, "with blank.wav")
            note = os.path.join(v.folder, "a note.txt")
            for path in (wave, note):
                with open(path, "wb") as f:
                    f.write(b"x" * 100)
            query = self.child(v, "bob")["rect"]
            middle = ((query[0] + query[2]) // 2, (query[1] + query[3]) // 2)
            source = xdnd_source.XdndSource()
            self.addCleanup(source.close)
            rows = [
                # Shift, the file, the request the server sees
                (False, wave, 'PRIVMSG bob :\x01SOUND "with blank.wav"\x01'),
                (True, wave, 'PRIVMSG bob :\x01DCC SEND "with blank.wav" 2130706433 '),
                (False, note, 'PRIVMSG bob :\x01DCC SEND "a note.txt" 2130706433 '),
            ]
            for shift, path, sent in rows:
                mark = server.mark()
                if shift:
                    source.shift(True)
                try:
                    self.assertTrue(source.drop([path], middle[0], middle[1]), sent)
                finally:
                    if shift:
                        source.shift(False)
                line = server.wait_for_line(lambda l: "\x01SOUND" in l or "\x01DCC SEND" in l,
                                            30, since=mark)
                text = line.text if hasattr(line, "text") else line
                self.assertTrue(text.startswith(sent), (text, sent))
            self.assertEqual(0, v.close())

    def test_file_dropped_on_the_status_window_asks_for_the_nick(self):
        # The Status window names no nick: the dropped file comes up in the DCC Send dialog,
        # chosen, with the nick left for the user to give; Send sends it to that nick.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            note = os.path.join(v.folder, "a note.txt")
            with open(note, "wb") as f:
                f.write(b"x" * 100)
            status = self.child(v, "Status")["rect"]
            source = xdnd_source.XdndSource()
            self.addCleanup(source.close)
            mark = server.mark()
            self.assertTrue(source.drop([note], (status[0] + status[2]) // 2,
                                        (status[1] + status[3]) // 2))
            self.dialog(v, SEND, "wait")
            self.assertEqual(self.dialog(v, SEND, "gettext", SEND_NICK), "")
            self.assertEqual(self.dialog(v, SEND, "gettext", FILE_NAME), "a note.txt")
            self.dialog(v, SEND, "settext", SEND_NICK, "bob")
            self.dialog(v, SEND, "click", 1)
            self.dialog(v, SEND, "gone")
            line = server.wait_for_line(lambda l: "\x01DCC SEND" in l, 30, since=mark)
            text = line.text if hasattr(line, "text") else line
            self.assertTrue(text.startswith('PRIVMSG bob :\x01DCC SEND "a note.txt" 2130706433 '),
                            text)
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
