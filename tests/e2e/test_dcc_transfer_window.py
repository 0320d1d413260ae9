"""The transfer window of a send or a get, driven as a user sees it: its fields, the status
history, the buttons a finished transfer offers (Open, Open Folder, Resend, Close) and what
they do, against scripted DCC peers on 127.0.0.1; and the offer a send makes of its file."""
import os
import re
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

STATUS = dcc_peers.STATUS
LOOPBACK = dcc_peers.LOOPBACK
wine_path = dcc_peers.wine_path
data_of = dcc_peers.data_of
WAIT = 60 * varn_e2e.PATIENCE

# Controls of a transfer window.
HEADING, FILE, SIZE, PEER_LABEL, PEER, FOLDER = 100, 102, 104, 105, 106, 108
HISTORY, FIRST, SECOND, THIRD = 118, 119, 120, 121


class TransferWindowTest(dcc_peers.ScriptedDccTest):

    def control(self, v, title, control):
        """(shown, text) of a control of the transfer window whose title begins with title."""
        r = v.ctl("childtext", title, control)
        self.assertEqual(0, r.returncode, r.stderr)
        shown, _, text = r.stdout.replace("\r", "").partition("\n")
        # varnctl writes the control's line breaks and backslashes out as C does.
        text = re.sub(r"\\(.)", lambda m: {"r": "\r", "n": "\n"}.get(m.group(1), m.group(1)),
                      text.rstrip("\n"))
        return shown == "1", text

    def buttons(self, v, title):
        """The texts of the buttons the window shows, first to third."""
        return [text for shown, text in (self.control(v, title, c) for c in (FIRST, SECOND, THIRD))
                if shown]

    def history(self, v, title):
        return self.control(v, title, HISTORY)[1].split("\r\n")

    def titles(self, v):
        return [c["title"] for c in v.info()[1]]

    def wait_title(self, v, title):
        self.assertTrue(varn_e2e.wait_until(lambda: title in self.titles(v), 30), self.titles(v))

    def press(self, keys, v, title, control):
        r = v.ctl("rect", title, control)
        self.assertEqual(r.returncode, 0, r.stderr)
        left, top, right, bottom = [int(x) for x in r.stdout.split()[0].split(",")]
        keys.click((left + right) // 2, (top + bottom) // 2)

    def test_a_complete_get_offers_open_and_asks_before_opening_a_page(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            keys = input_keys.InputKeys(v)
            data = data_of(1500)
            peer = dcc_peers.SenderPeer(data)
            self.offer(server, "bob", "DCC SEND page.html %d %d %d" % (LOOPBACK, peer.port, 1500))
            self.peer_done(v, peer, "page.html")
            self.var(v, "%rcvd", "bob page.html 127.0.0.1")
            title = "Get bob page.html"
            self.wait_title(v, title)
            self.assertEqual("Receiving File", self.control(v, title, HEADING)[1])
            self.assertEqual("page.html", self.control(v, title, FILE)[1])
            self.assertEqual("From:", self.control(v, title, PEER_LABEL)[1])
            self.assertEqual("bob (127.0.0.1)", self.control(v, title, PEER)[1])
            self.assertEqual(wine_path(self.download) + "\\", self.control(v, title, FOLDER)[1])
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.history(v, title)[-1] == "Transfer complete", 30),
                self.history(v, title))
            self.assertEqual(["Open", "Open Folder", "Close"], self.buttons(v, title))
            self.press(keys, v, title, FIRST)
            box = "Varn"
            self.assertEqual(0, v.ctl("dialog", box, "wait").returncode)
            # The question's two paragraphs (the console doubles its line breaks).
            self.assertEqual(
                ["The file '%s\\page.html' may contain programs or macros. Opening it may cause "
                 "damage to your computer, or may install a virus or trojan on your system."
                 % wine_path(self.download), "Are you sure you want to open it?"],
                [line for line in v.ctl("dialog", box, "gettext", 0xFFFF).stdout.splitlines()
                 if line])
            self.assertEqual(0, v.ctl("dialog", box, "click", 7).returncode)   # No
            self.assertEqual(0, v.ctl("dialog", box, "gone").returncode)
            self.assertEqual(0, v.close())

    def test_a_failed_send_offers_resend_and_a_complete_one_only_close(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            keys = input_keys.InputKeys(v)
            data = data_of(20000)
            port = self.offer_file(v, server, "cut.bin", data)
            title = "Send bob cut.bin"
            peer = dcc_peers.ReceiverPeer(port, len(data), close_at=4096)
            self.peer_done(v, peer, "cut.bin")
            self.var(v, "%sendfail", "bob cut.bin")
            self.wait_title(v, title)
            self.assertEqual("Sending File", self.control(v, title, HEADING)[1])
            self.assertEqual("To:", self.control(v, title, PEER_LABEL)[1])
            self.assertEqual("bob (127.0.0.1)", self.control(v, title, PEER)[1])
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.buttons(v, title) == ["Resend", "Close"], 30), self.buttons(v, title))
            history = self.history(v, title)
            self.assertEqual(["Initiating DCC Send", "Sending request", "Awaiting reply",
                              "Connection established", "Sending file"], history[:5])
            self.assertEqual("Transfer incomplete", history[-1], history)
            # Resend offers the file again under a new port.
            mark = server.mark()
            self.press(keys, v, title, FIRST)
            line = server.wait_for_line(lambda l: "\x01DCC SEND cut.bin " in l, WAIT, mark)
            self.assertIn("PRIVMSG bob :\x01DCC SEND cut.bin 2130706433 ", line)
            # Running again: the window offers Cancel alone.
            self.assertTrue(varn_e2e.wait_until(
                lambda: [t for t in self.titles(v) if t.endswith(title)], 30))
            running = [t for t in self.titles(v) if t.endswith(title)][0]
            self.assertEqual(["Cancel"], self.buttons(v, running))
            self.assertEqual("Initiating DCC Send", self.history(v, running)[-3:][0])
            port = int(line.split()[-2])
            peer = dcc_peers.ReceiverPeer(port, len(data))
            self.peer_done(v, peer, "cut.bin again")
            self.var(v, "%sent", "bob cut.bin 127.0.0.1")
            self.assertEqual(data, bytes(peer.received))
            self.assertTrue(varn_e2e.wait_until(lambda: self.buttons(v, title) == ["Close"], 30),
                            self.buttons(v, title))
            self.assertEqual("Transfer complete", self.history(v, title)[-1])
            # Close closes the window, and the send goes with it.
            self.assertEqual("1", v.eval("$send(0)")[1])
            self.press(keys, v, title, THIRD)
            self.assertTrue(varn_e2e.wait_until(lambda: title not in self.titles(v), 30))
            self.assertEqual("0", v.eval("$send(0)")[1])
            self.assertEqual(0, v.close())

    def test_fill_spaces_offers_a_name_without_blanks(self):
        # With Fill Spaces on, the offer writes the blanks of the name as "_", unquoted; the
        # notice before it names the file as it is.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={1: 1})
            path = os.path.join(v.folder, "two blanks here.bin")
            with open(path, "wb") as f:
                f.write(data_of(700))
            mark = server.mark()
            self.cmd(v, '/dcc send bob "%s"' % wine_path(path))
            line = self.sent_ctcp(server, "DCC SEND ")
            self.assertRegex(line, r"^PRIVMSG bob :\x01DCC SEND two_blanks_here.bin 2130706433 "
                                   r"\d+ 700\x01$")
            self.assertIn("NOTICE bob :DCC Send two blanks here.bin (127.0.0.1)",
                          [l.text if hasattr(l, "text") else l for l in server.lines()[mark:]])
            self.assertEqual(0, v.close())

    def test_a_get_that_cannot_connect_shows_itself_ended(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            closed = socket.socket()
            closed.bind(("127.0.0.1", 0))
            port = closed.getsockname()[1]
            closed.close()   # nothing listens there
            self.offer(server, "bob", "DCC SEND shut.bin %d %d 100" % (LOOPBACK, port))
            self.var(v, "%getfail", "bob shut.bin")
            # Not running: the title has no percentage.
            title = "Get bob shut.bin"
            self.wait_title(v, title)
            self.assertEqual(["Accepting send", "Connection failed"], self.history(v, title))
            self.assertEqual(["Close"], self.buttons(v, title))
            self.assertEqual(0, v.close())

    def test_a_file_server_send_that_timed_out_offers_resend(self):
        # A send the file server started times out quietly in its window (the windows of
        # finished sends stay open): the window then shows it finished.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server, dcc_fields={6: 10})   # the transfer time-out, in seconds
            home = os.path.join(v.folder, "served")
            os.makedirs(home)
            with open(os.path.join(home, "a.txt"), "wb") as f:
                f.write(data_of(3000))
            self.cmd(v, "/fserve bob 1 %s" % wine_path(home))
            line = self.sent_ctcp(server, "DCC CHAT")
            peer = dcc_peers.ChatPeer()
            peer.connect(int(re.search(r"DCC CHAT chat 2130706433 (\d+)", line).group(1)))
            peer.wait_lines(0, lambda l: l == "[\\]", WAIT)
            peer.send("get a.txt\n")
            self.sent_ctcp(server, "DCC SEND a.txt ")
            # Nobody takes the offer.
            title = "Send bob a.txt"
            self.assertTrue(varn_e2e.wait_until(
                lambda: any(t.endswith(title) for t in self.titles(v)) and
                self.history(v, [t for t in self.titles(v) if t.endswith(title)][0])[-1] ==
                "Transfer timed out", 60), self.titles(v))
            self.assertIn(title, self.titles(v))
            self.assertEqual(["Resend", "Close"], self.buttons(v, title))
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
