"""Connection and window commands driven as a user does: /linesep into a named window from
the Status window, /close -i of ended transfers and chats, the finger query about a host, the
removal of a mask the ignore list does not hold, the ident listener closing after it answered
during the connection's set-up, CTCP replies held by flood protection, /localinfo -h through
the lookup queue, and DCC chats and sends to a host name."""
import os
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import service_peers  # noqa: E402
import varn_e2e  # noqa: E402
from dcc_peers import ScriptedDccTest, ctcp, data_of, wine_path  # noqa: E402
from service_peers import options_line, wait_window, window_count, window_lines  # noqa: E402

STATUS = "Status Window"
FINGER = "Finger Window"
RED = (255, 0, 0)   # palette colour 4: the CTCP text colour by default
N1_FIELDS = 33
WAIT = 60 * varn_e2e.PATIENCE


def children(v):
    return [c["title"] for c in v.info()[1]]


def listener():
    s = socket.socket()
    s.bind((irc_peers.HOST, 0))
    s.listen(2)
    s.settimeout(WAIT)
    return s


def read_line(conn):
    data = b""
    while not data.endswith(b"\n"):
        chunk = conn.recv(1)
        if not chunk:
            break
        data += chunk
    return data


class WindowCommandsTest(varn_e2e.VarnTest):

    def test_linesep_prints_into_the_window_it_names(self):
        v = self.launch()
        self.assertEqual(v.cmd("/window @c"), 1)
        self.assertEqual(v.cmd("/echo @c one"), 1)
        self.assertEqual(v.cmd("/echo -s abc"), 1)
        before = window_count(v, "*")
        # The command runs in the Status window; the window named takes the separator.
        self.assertEqual(v.cmd("/linesep @c"), 1)
        self.assertEqual(window_lines(v, "@c"), ["one", "-"])
        self.assertEqual(window_count(v, "*"), before)
        self.assertEqual(window_lines(v, STATUS)[-1], "abc")
        # With -s the Status window takes it whatever follows; a window that does not exist
        # is an error.
        self.assertEqual(v.cmd("/linesep -s @c"), 1)
        self.assertEqual(window_lines(v, STATUS)[-1], "-")
        self.assertEqual(v.cmd("/linesep @nosuch"), 0)
        wait_window(self, v, "* /linesep: *window*")
        self.assertEqual(window_lines(v, "@c"), ["one", "-"])
        self.assertEqual(v.close(), 0)

    def test_ignore_remove_of_a_mask_not_listed_is_reported(self):
        v = self.launch()
        for command, result, shown in (
                ("/ignore -r nobody!*@*", 0, "* /ignore: nobody!*@* isn't in ignore list"),
                ("/ignore someone!*@*", 1, "*** Added someone!*@* to ignore list"),
                ("/ignore -r someone!*@*", 1, "*** Removed someone!*@* from ignore list"),
                ("/ignore -r someone!*@*", 0, "* /ignore: someone!*@* isn't in ignore list")):
            before = window_count(v, shown)
            self.assertEqual(v.cmd(command), result, command)
            wait_window(self, v, shown, count=before + 1)
        self.assertEqual(v.close(), 0)


class FingerQueryTest(varn_e2e.VarnTest):

    def test_a_host_query_names_the_host(self):
        with service_peers.ScriptedProxy() as peer:
            v = self.launch(ini={"ports": {"finger": str(peer.port)}})
            ends = lambda: "".join(window_lines(v, "Finger Window")).count("End of finger session")
            for n, (target, query) in enumerate((("@127.0.0.1", b"@127.0.0.1\r\n"),
                                                 ("someone@127.0.0.1", b"someone\r\n"))):
                self.assertEqual(v.cmd("/finger " + target), 1)
                conn = peer.accept(WAIT)
                self.assertEqual(read_line(conn), query, target)
                conn.sendall(b"answer line\r\n")
                peer.close_client()
                # The session ends before the next begins.
                self.assertTrue(varn_e2e.wait_until(lambda: ends() > n, 20),
                                window_lines(v, "Finger Window"))
            self.assertIn("Attempting to finger @127.0.0.1", "".join(window_lines(v, "Finger Window")))
            self.assertEqual(v.close(), 0)


def history(v):
    """The finger history of the settings file."""
    ini = varn_e2e.read_ini(v.ini)
    return {k: ini[s][k] for s in ini.sections() if s.lower() == "finger" for k in ini[s]}


class FingerWindowTest(varn_e2e.VarnTest):
    """What the user sees of a finger session: the Finger window on the screen."""

    def red_in_finger_window(self, label):
        """The points of the Finger window on the screen drawn in palette colour 4."""
        box = [c["rect"] for c in self.v.info()[1] if c["title"] == FINGER][0]
        return chrome_screen.grab(label).points(RED, box)

    def start_finger(self, peer, target=b"someone"):
        self.v = self.launch(ini={"ports": {"finger": str(peer.port)}})
        self.assertEqual(self.v.cmd("/finger %s@127.0.0.1" % target.decode()), 1)
        peer.accept(WAIT)
        self.assertEqual(peer.expect_until(b"\n"), target + b"\r\n")

    def test_the_answer_shows_in_the_window(self):
        with service_peers.ScriptedProxy() as peer:
            self.start_finger(peer)
            # Two answer lines in red (colour code 4) and an empty one.
            peer.send(b"\x034Login: someone   Name: Some One\r\n\r\n"
                      b"\x034Plan: nothing at all\r\n")
            peer.close_client()
            v = self.v
            self.assertTrue(varn_e2e.wait_until(
                lambda: "End of finger session" in window_lines(v, FINGER), 20),
                window_lines(v, FINGER))
            self.assertEqual(window_lines(v, FINGER)[-4:],
                             ["\x034Login: someone   Name: Some One", " ",
                              "\x034Plan: nothing at all", "End of finger session"])
            # No list box hides the text: the window's text area shows the lines.
            r = v.ctl("rect", FINGER, "1061")
            self.assertFalse(r.returncode == 0 and r.stdout.split()[-1] == "1",
                             "a list box covers the Finger window: " + r.stdout)
            self.assertTrue(varn_e2e.wait_until(
                lambda: len(self.red_in_finger_window("finger-answer")) > 40, 30),
                "the answer is not on the screen")
            v.screenshot("finger-answer")
            self.assertEqual(v.close(), 0)

    def test_cancel_from_the_window_menu_shows_in_the_ctcp_colour(self):
        with service_peers.ScriptedProxy() as peer:
            # The peer takes the query and does not answer.
            self.start_finger(peer)
            v = self.v
            self.assertEqual(v.eval("$colour(CTCP text)")[1], "4")
            self.assertNotEqual(v.eval("$colour(Info text)")[1], "4")
            self.assertTrue(varn_e2e.wait_until(
                lambda: "Attempting to finger someone@127.0.0.1" in window_lines(v, FINGER), 20),
                window_lines(v, FINGER))
            self.assertEqual(self.red_in_finger_window("finger-running"), [])
            # The window's menu holds "Cancel Finger" while the session runs.
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(FINGER)
            left, top, right, bottom = keys.child_rect(FINGER)
            keys.click((left + right) // 2, (top + bottom) // 2, button=3)
            keys.key("Down", "Return")
            self.assertTrue(varn_e2e.wait_until(
                lambda: window_lines(v, FINGER)[-1:] == ["Finger Cancelled"], 20),
                window_lines(v, FINGER))
            self.assertEqual(peer.client.recv(10), b"", "the session was not closed")
            # The only line in the CTCP colour is the cancel.
            self.assertTrue(varn_e2e.wait_until(
                lambda: len(self.red_in_finger_window("finger-cancelled")) > 20, 30),
                "no line in the CTCP colour")
            v.screenshot("finger-cancelled")
            self.assertEqual(v.close(), 0)


    def test_the_finger_window_logs_as_its_key_says_and_its_menu_switches_it(self):
        with service_peers.ScriptedProxy() as peer:
            # The window's [logging] key is read as it opens.
            v = self.v = self.launch(ini={"ports": {"finger": str(peer.port)},
                                          "logging": {"finger": "on"}})
            self.assertEqual(v.cmd("/finger someone@127.0.0.1"), 1)
            peer.accept(WAIT)
            self.assertEqual(peer.expect_until(b"\n"), b"someone\r\n")
            peer.send(b"Login: someone   Name: Some One\r\n")
            peer.close_client()
            self.assertTrue(varn_e2e.wait_until(
                lambda: "End of finger session" in window_lines(v, FINGER), 20),
                window_lines(v, FINGER))
            keys = input_keys.InputKeys(v)
            left, top, _, _ = keys.child_rect(FINGER)
            path = os.path.join(v.folder, "logs", "finger.log")
            # "&Logging..." of the window's own menu (a click on its icon) stops it, then
            # starts it again.
            for said, key in (("* Logging for Finger Window halted", "off"),
                              ("* Logging Finger Window to '%s'" % wine_path(path), "on")):
                keys.click(left + 9, top + 9)
                keys.key("l")
                self.assertTrue(varn_e2e.wait_until(
                    lambda: said in window_lines(v, FINGER), 20), window_lines(v, FINGER))
                self.assertEqual(varn_e2e.read_ini(v.ini)["logging"]["finger"], key)
            self.assertEqual(v.close(), 0)
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
            self.assertRegex(text, r"(?s)^\r\nSession Start\r\n"
                                   r"Trying 127\.0\.0\.1\r\n.*"
                                   r"\r\nLogin: someone   Name: Some One\r\n"
                                   r"End of finger session\r\nSession Close\r\n\r\n"
                                   r"\r\nSession Start\r\n\* Logging Finger Window to [^\r\n]*\r\n"
                                   r"Session Close\r\n\r\n$")

    def test_a_long_line_without_a_line_feed_is_shown_in_pieces(self):
        with service_peers.ScriptedProxy() as peer:
            self.start_finger(peer)
            # A hostile peer: 2086 bytes and no line feed, then the end of the connection.
            peer.send(b"A" * 1018 + b"B" * 1018 + b"C" * 50)
            peer.close_client()
            v = self.v
            self.assertTrue(varn_e2e.wait_until(
                lambda: "End of finger session" in window_lines(v, FINGER), 20),
                window_lines(v, FINGER))
            # Each 1018 characters make a line (a window line keeps 949 of them).
            self.assertEqual(window_lines(v, FINGER)[-4:],
                             ["A" * 949, "B" * 949, "C" * 50, "End of finger session"])
            self.assertEqual(v.close(), 0)

    def test_the_dialog_and_the_finger_keep_one_history(self):
        with service_peers.ScriptedProxy() as peer:
            ini = {"ports": {"finger": str(peer.port)},
                   "finger": {"n0": "old@127.0.0.1", "n1": "other@127.0.0.1"}}
            v = self.v = self.launch(ini=ini)
            # The Finger dialog offers the history; Delete takes the old address out of it.
            varn_e2e.open_from_menu(v, 112, "Varn Finger")
            for args in (("select", 178, 0), ("click", 179), ("click", 2), ("gone",)):
                r = v.ctl("dialog", "Varn Finger", *args)
                self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(history(v), {"n0": "other@127.0.0.1"})
            # A finger puts its address first; the deleted one stays out.
            self.assertEqual(v.cmd("/finger someone@127.0.0.1"), 1)
            peer.accept(WAIT)
            peer.expect_until(b"\n")
            self.assertEqual(history(v), {"n0": "someone@127.0.0.1", "n1": "other@127.0.0.1"})
            self.assertEqual(v.close(), 0)

    def test_a_closed_port_is_reported(self):
        port = irc_peers.free_port()
        v = self.launch(ini={"ports": {"finger": str(port)}})
        self.assertEqual(v.cmd("/finger someone@127.0.0.1"), 1)
        self.assertTrue(varn_e2e.wait_until(
            lambda: "Unable to connect to finger address" in window_lines(v, FINGER), 30),
            window_lines(v, FINGER))
        self.assertEqual(window_lines(v, FINGER)[-2:],
                         ["Trying 127.0.0.1", "Unable to connect to finger address"])
        self.assertEqual(v.close(), 0)


class ConnectionServicesTest(varn_e2e.VarnTest):

    def test_ident_listener_closes_after_answering_during_set_up(self):
        ident_port = irc_peers.free_port()
        ini = {"ident": {"active": "yes", "userid": "joe", "system": "UNIX",
                         "port": str(ident_port)},
               "options": {"n1": options_line({0: 1, 27: 1, 28: 1}, N1_FIELDS)}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(20)
            server.wait_for_line("USER ", 20)
            with server._client_lock:
                client_port = server._client.getpeername()[1]
            request = "%d, %d\r\n" % (client_port, server.port)
            answer = ("%d, %d : USERID : UNIX : joe\r\n" % (client_port, server.port)).encode()
            # Two requesters at once are both answered.
            first = socket.create_connection((irc_peers.HOST, ident_port), timeout=WAIT)
            second = socket.create_connection((irc_peers.HOST, ident_port), timeout=WAIT)
            self.addCleanup(first.close)
            self.addCleanup(second.close)
            for conn in (first, second):
                conn.sendall(request.encode())
            for conn in (first, second):
                self.assertEqual(read_line(conn), answer)
            # The registration is not complete: once the answered requesters' grace ends, the
            # listener closes and nobody else can connect.
            def closed():
                try:
                    socket.create_connection((irc_peers.HOST, ident_port), timeout=2).close()
                    return False
                except OSError:
                    return True
            self.assertTrue(varn_e2e.wait_until(closed, 20), "the ident listener stayed open")
            self.assertEqual(v.close(), 0)

    def test_flood_protection_holds_ctcp_replies_to_many_users(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(20)
            server.register()
            wait_window(self, v, "*End of MOTD*")
            # The throttle of automatic replies is off; flood protection is on with the
            # Flood page's CTCP replies box at its default.
            self.assertEqual(v.cmd("/flood -c"), 1)
            self.assertEqual(v.cmd("/flood 300"), 1)
            mark = server.mark()
            for n in range(8):
                server.send_line(":user%d!u@host%d.example PRIVMSG VarnTest :%s"
                                 % (n, n, ctcp("PING 1234567890123456789012")))
            check = server.wait_for_line(lambda l: "FLOODCHECK" in l, 20, since=mark)
            self.assertEqual(check, "NOTICE VarnTest :FLOODCHECK")

            def replies():
                return [l for l in server.lines()[mark:] if l.startswith("NOTICE user")]
            held = replies()
            self.assertTrue(0 < len(held) < 8, held)
            # The check comes back: the rest go out.
            server.send_line(":VarnTest!u@h NOTICE VarnTest :FLOODCHECK")
            self.assertTrue(varn_e2e.wait_until(lambda: len(replies()) >= 8, 20), replies())
            self.assertEqual(v.close(), 0)

    def test_localinfo_h_looks_the_host_up_through_the_queue(self):
        v = self.launch()
        script = os.path.join(v.folder, "local.vrn")
        with open(script, "w", newline="\r\n") as f:
            f.write("alias relocal { localinfo oldhost 10.1.2.3 | localinfo -h | echo -s now $host $ip }\n")
        self.assertEqual(v.cmd("/load -rs " + wine_path(script)), 1)
        # The commands run as one script: the lookup's answer comes after it is done.
        self.assertEqual(v.cmd("/relocal"), 1)
        wait_window(self, v, "now oldhost 10.1.2.3")
        host = socket.gethostname()
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$host")[1] == host, 20),
                        v.eval("$host"))
        # The address is the one the system's resolver gave for the name.
        self.assertRegex(v.eval("$ip")[1], r"^\d+\.\d+\.\d+\.\d+$")
        self.assertNotEqual(v.eval("$ip")[1], "10.1.2.3")
        self.assertEqual(v.close(), 0)


class DccHostNameTest(ScriptedDccTest):

    def test_close_i_closes_ended_transfers_and_chats(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            # An offer whose sender never listens: the get ends failed, its window stays.
            closed = listener()
            port = closed.getsockname()[1]
            closed.close()
            self.offer(server, "bob", "DCC SEND file.txt 2130706433 %d 100" % port)
            self.var(v, "%getfail", "bob file.txt")
            self.assertTrue(any("Get bob file.txt" in t for t in children(v)), children(v))
            # A chat to a DCC Server that stands.
            peer = listener()
            self.addCleanup(peer.close)
            self.cmd(v, "/dcc chat 127.0.0.1:%d" % peer.getsockname()[1])
            conn, _ = peer.accept()
            self.addCleanup(conn.close)
            self.assertEqual(read_line(conn), b"100 VarnTest\n")
            conn.sendall(b"101 Peer\n")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("%chatopen")[1].startswith("Peer"), 30), v.eval("%chatopen"))
            self.cmd(v, "/close -gci")
            self.assertTrue(varn_e2e.wait_until(
                lambda: not any("Get bob" in t for t in children(v)), 20), children(v))
            self.assertTrue(any("Chat Peer" in t for t in children(v)), children(v))
            # The chat ends: now -i closes its window too.
            conn.close()
            self.wait_shown(v, STATUS, "DCC Chat with Peer: closed", 30)
            self.cmd(v, "/close -ci")
            self.assertTrue(varn_e2e.wait_until(
                lambda: not any("Chat" in t for t in children(v)), 20), children(v))
            self.assertEqual(v.close(), 0)

    def test_chat_and_send_to_a_name_that_does_not_resolve(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.start(server)
            path = os.path.join(v.folder, "named.bin")
            with open(path, "wb") as f:
                f.write(data_of(3000, 5))
            self.cmd(v, "/dcc chat varn-nothing.invalid:5959")
            self.wait_shown(v, "=varn-nothing.invalid", "Unable to resolve Address!", 30)
            self.assertFalse(self.shown(v, "=varn-nothing.invalid", "Invalid IP address"))
            self.cmd(v, '/dcc send varn-nothing.invalid:5959 "%s"' % wine_path(path))
            self.var(v, "%sendfail", "varn-nothing.invalid:5959 named.bin")
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
