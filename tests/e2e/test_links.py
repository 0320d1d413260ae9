"""Where to connect, told by another program: a connection request over DDE (the comma form,
an irc: link, a chat file) while connected elsewhere asks through the Link dialog, whose
three choices do what they say; a chat file that asks first is asked about; a request for the
server being connected to keeps its channel for the join."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

TOOLS = os.path.dirname(varn_e2e.VARNCTL_EXE)
DDEPEER = os.path.join(TOOLS, "ddepeer.exe")
# No confirmation when the program closes while connected.
CONNECTED_INI = {"options": {"n0": "0", "n2": "0,0", "n7": "0"}}
LINK = "Varn Link"
IDOK, IDCANCEL, IDYES, IDNO = 1, 2, 6, 7
CURRENT, REQUEST, CHANGE, JOIN_HERE, RUN_COPY = 101, 102, 103, 104, 105


def peer(*args):
    """Runs the DDE peer once; its exit code."""
    return subprocess.run(["wine", DDEPEER] + [str(a) for a in args], env=varn_e2e.wine_env(),
                          capture_output=True, text=True, timeout=60, errors="replace").returncode


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


class LinkTest(varn_e2e.VarnTest):
    def dialog(self, v, title, *action):
        r = v.ctl("dialog", title, *action)
        self.assertEqual(0, r.returncode, "%s %s: %s" % (title, action, r.stderr))
        return r.stdout.replace("\r", "").strip()

    def connected_to(self, v, server):
        """Starts the program connected to the scripted server and waits for its greeting."""
        v.start(["-s", "127.0.0.1:%d" % server.port])
        server.wait_for_connection(30)
        server.register("VarnTest")
        self.assertTrue(varn_e2e.wait_until(lambda: self.port(v) == server.port, 30))

    @staticmethod
    def port(v):
        """The port of the server the program is connected to (0 when none)."""
        if v.eval("$server")[1] in ("", "$null"):
            return 0
        text = v.eval("$port")[1]
        return int(text) if text.isdigit() else 0

    def test_requests_for_another_server_ask_through_the_link_dialog(self):
        with irc_peers.ScriptedServer(pong=True) as first, \
                irc_peers.ScriptedServer(pong=True) as second:
            v = varn_e2e.Varn(self.id().split(".")[-1], CONNECTED_INI)
            self.addCleanup(v.kill)
            self.connected_to(v, first)
            other = "localhost:%d" % second.port

            # The comma form with a channel: dialog 585 shows both servers; Cancel leaves
            # everything as it was.
            self.assertEqual(0, peer("poke", "Varn", "CONNECT", "ITEM", other + ",other,0"))
            self.dialog(v, LINK, "wait")
            self.assertEqual("127.0.0.1:%d" % first.port, self.dialog(v, LINK, "gettext", CURRENT))
            self.assertEqual(other + " #other", self.dialog(v, LINK, "gettext", REQUEST))
            labels = [(CHANGE, "&Change servers and join the channel"),
                      (JOIN_HERE, "&Join the channel on the current server"),
                      (RUN_COPY, "&Run another copy of Varn"), (IDOK, "Proceed"),
                      (IDCANCEL, "Cancel")]
            for control, label in labels:
                self.assertEqual(label, self.dialog(v, LINK, "gettext", control))
            self.assertEqual("1", self.dialog(v, LINK, "checked", CHANGE))
            self.dialog(v, LINK, "click", IDCANCEL)
            self.dialog(v, LINK, "gone")
            self.assertEqual(1, v.cmd("/echo -s after the cancel"))
            self.assertFalse(any(l.startswith(("QUIT", "JOIN")) for l in first.lines()))

            # Join the channel on the current server.
            mark = first.mark()
            self.assertEqual(0, peer("poke", "Varn", "CONNECT", "ITEM", other + ",#other,0"))
            self.dialog(v, LINK, "click", JOIN_HERE)
            self.dialog(v, LINK, "click", IDOK)
            self.dialog(v, LINK, "gone")
            first.wait_for_line(lambda l: l.startswith("JOIN #other"), 30, since=mark)
            self.assertEqual(0, second.accept_count)
            self.assertEqual(first.port, self.port(v))

            # An irc: link naming another server: change servers; its channel is joined once
            # the new server has greeted.
            self.assertEqual(0, peer("execute", "Varn", "CONNECT",
                                     "irc://%s/linked" % other))
            self.dialog(v, LINK, "wait")
            self.assertEqual(other + " #linked", self.dialog(v, LINK, "gettext", REQUEST))
            self.dialog(v, LINK, "click", IDOK)
            self.dialog(v, LINK, "gone")
            first.wait_for_line(lambda l: l.startswith("QUIT"), 30)
            second.wait_for_connection(30)
            second.register("VarnTest")
            second.wait_for_line(lambda l: l.startswith("JOIN #linked"), 30)
            self.assertTrue(varn_e2e.wait_until(lambda: self.port(v) == second.port, 30))

            # A link without a channel (dialog 586): another copy of the program goes to the
            # first server, this one stays where it is.
            mark = first.mark()
            self.assertEqual(0, peer("execute", "Varn", "CONNECT",
                                     "irc://127.0.0.1:%d" % first.port))
            self.dialog(v, LINK, "wait")
            self.assertEqual("127.0.0.1:%d" % first.port, self.dialog(v, LINK, "gettext", REQUEST))
            self.assertEqual("&Change to the new server", self.dialog(v, LINK, "gettext", CHANGE))
            self.assertNotEqual(0, v.ctl("dialog", LINK, "visible", JOIN_HERE).returncode,
                                "a join choice without a channel")
            self.dialog(v, LINK, "click", RUN_COPY)
            self.dialog(v, LINK, "click", IDOK)
            self.dialog(v, LINK, "gone")
            first.wait_for_connection(30, number=2)
            first.wait_for_line(lambda l: l.startswith("NICK"), 60, since=mark)
            # (Both frames answer varnctl now: this program is seen through its server.)
            self.assertTrue(second.connected)
            self.assertFalse(any(l.startswith("QUIT") for l in second.lines()))

            # Both programs close (a close goes to whichever frame is found first): each one's
            # server sees its client go.
            def both_gone():
                return not first.connected and not second.connected and v.proc.poll() is not None
            for _ in range(6):
                v.ctl("close")
                if varn_e2e.wait_until(both_gone, 10):
                    break
            self.assertTrue(both_gone())
            self.assertEqual(0, v.wait_exit(60))
            self.assertNotEqual(0, v.ctl("wait", "1").returncode, "a frame is left")

    def connected_with_join_alias(self, server):
        """The program connected to the server, with a join alias that keeps the channel it
        was given in %viajoin."""
        v = varn_e2e.Varn(self.id().split(".")[-1], CONNECTED_INI)
        self.addCleanup(v.kill)
        script = os.path.join(v.folder, "join.vrn")
        with open(script, "w", newline="\r\n") as f:
            f.write("alias join { set %viajoin $1- | !join $1- }\n")
        self.connected_to(v, server)
        self.assertEqual(1, v.cmd("/load -rs " + wine_path(script)))
        return v

    def test_joining_on_the_current_server_goes_through_the_join_command(self):
        with irc_peers.ScriptedServer(pong=True) as first:
            # The user's own join alias sees the channel the link asks for.
            v = self.connected_with_join_alias(first)
            mark = first.mark()
            self.assertEqual(0, peer("poke", "Varn", "CONNECT", "ITEM",
                                     "localhost:%d,#other,0" % (first.port + 1)))
            self.dialog(v, LINK, "wait")
            self.dialog(v, LINK, "click", JOIN_HERE)
            self.dialog(v, LINK, "click", IDOK)
            self.dialog(v, LINK, "gone")
            first.wait_for_line(lambda l: l.startswith("JOIN #other"), 30, since=mark)
            self.assertEqual((1, "#other"), v.eval("%viajoin"))
            self.assertEqual(first.port, self.port(v))
            self.assertEqual(0, v.close())

    def test_a_request_for_the_server_connected_to_joins_through_the_join_command(self):
        # No question: the channel is joined on the server already connected to, through the
        # join command, so that the user's own join alias sees it.
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.connected_with_join_alias(server)
            mark = server.mark()
            self.assertEqual(0, peer("poke", "Varn", "CONNECT", "ITEM",
                                     "127.0.0.1:%d,#here,0" % server.port))
            server.wait_for_line(lambda l: l.startswith("JOIN #here"), 30, since=mark)
            self.assertEqual((1, "#here"), v.eval("%viajoin"))
            self.assertEqual(server.port, self.port(v))
            self.assertEqual(0, v.close())

    def test_chat_file_that_asks_first(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=CONNECTED_INI)
            # The frame shows before the DDE service is registered: the requests wait for it.
            self.assertTrue(varn_e2e.wait_until(lambda: peer("request", "Varn", "VERSION") == 0,
                                                30), "the DDE service never answered")
            chat = os.path.join(v.folder, "room.chat")
            varn_e2e.write_ini(chat, {"nschat": {"serverName": "127.0.0.1",
                                                 "port": str(server.port),
                                                 "channelName": "room",
                                                 "confirmPrompt": "1"}})
            question = "Connect to 127.0.0.1 (%d)?" % server.port
            # No: nothing is connected to.
            self.assertEqual(0, peer("execute", "Varn", "CONNECT", wine_path(chat)))
            self.assertEqual(question, self.dialog(v, "Varn32", "gettext", 0xFFFF))
            self.dialog(v, "Varn32", "click", IDNO)
            self.dialog(v, "Varn32", "gone")
            self.assertEqual(0, self.port(v))
            # Yes: connected, and the channel joined after the greeting.
            self.assertEqual(0, peer("execute", "Varn", "CONNECT", wine_path(chat)))
            self.assertEqual(question, self.dialog(v, "Varn32", "gettext", 0xFFFF))
            self.dialog(v, "Varn32", "click", IDYES)
            self.dialog(v, "Varn32", "gone")
            server.wait_for_connection(30)
            self.assertEqual(1, server.accept_count)
            server.register("VarnTest")
            server.wait_for_line(lambda l: l.startswith("JOIN #room"), 30)
            self.assertEqual(0, v.close())

    def test_request_for_the_server_being_connected_to_keeps_its_channel(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=CONNECTED_INI, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(30)
            # Not greeted yet: the channel waits for the end of the message of the day.
            self.assertEqual(0, peer("poke", "Varn", "CONNECT", "ITEM",
                                     "127.0.0.1:%d,#early,0" % server.port))
            # The program has handled the request once a later one is answered.
            self.assertEqual(1, v.cmd("/echo -s after the request"))
            self.assertFalse(any(l.startswith("JOIN") for l in server.lines()))
            server.register("VarnTest")
            server.wait_for_line(lambda l: l.startswith("JOIN #early"), 30)
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
