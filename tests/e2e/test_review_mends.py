"""Fixes found by the review of the running program: USERHOST replies matched to the requests
they answer, the /firewall and /flood reports and where they go, /dcc send failures, and
addresses caught without the mark that ends their sentence."""
import contextlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
from dcc_peers import wine_path  # noqa: E402

STATUS = "Status Window"
CHANNEL = "#mends"


class ReviewMendsTest(varn_e2e.VarnTest):
    def count(self, v, window, mask):
        n, text = v.eval("$fline(%s,%s,0)" % (window, mask))
        return int(text) if n == 1 and text.isdigit() else 0

    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def wait_line(self, v, window, mask, timeout=20, count=1):
        if not varn_e2e.wait_until(lambda: self.count(v, window, mask) >= count, timeout):
            self.fail("no line like %r in %s; it holds:\n%s\nStatus ends:\n%s"
                      % (mask, window, "\n".join(self.lines(v, window)),
                         "\n".join(self.lines(v, STATUS)[-8:])))

    @contextlib.contextmanager
    def with_peer(self):
        """The program connected to a local ngircd on which a second client, Peer, is."""
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            v = self.launch(args=["-s", "127.0.0.1:%d" % server.port])
            self.wait_line(v, STATUS, "*End of MOTD*")
            yield v, peer

    def test_userhost_replies_complete_the_requests_they_answer(self):
        with self.with_peer() as (v, peer):
            users = os.path.join(v.folder, "remote.ini")

            def user_lines():
                if not os.path.exists(users):
                    return []
                with open(users) as f:
                    return f.read().splitlines()
            # The user's own USERHOST of a nick nobody has is answered first, with an empty
            # reply: the /guser after it waits for its own.
            for asked, level in (("/userhost ghost", 7), ("/raw userhost ghost", 8)):
                self.assertEqual(v.cmd(asked), 1, asked)
                self.assertEqual(v.cmd("/guser %d Peer 2" % level), 1)
                self.wait_line(v, STATUS, "* Added *!*@127.0.0.1 (%d) to user list" % level)
                entry = "n0=%d:*!*@127.0.0.1" % level
                self.assertTrue(varn_e2e.wait_until(lambda: entry in user_lines(), 15),
                                user_lines())
            self.assertEqual(self.count(v, STATUS, "userhost: no such user"), 2,
                             "\n".join(self.lines(v, STATUS)[-20:]))
            self.assertEqual(self.count(v, STATUS, "* /guser: no such user"), 0)
            # A nick nobody has, asked by /guser itself, is reported.
            self.assertEqual(v.cmd("/guser 5 NoSuchNick"), 1)
            self.wait_line(v, STATUS, "* /guser: no such user")
            self.assertEqual(v.close(), 0)

    def test_reports_go_to_the_window_the_command_ran_in(self):
        # The commands are typed in the channel's editbox, as a user does.
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            # No question at exit, whatever is still open.
            v = self.launch(ini={"options": {"n7": ",".join(["0"] * 12)}},
                            args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
            self.wait_line(v, CHANNEL, "*Now talking in %s*" % CHANNEL, 60)
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(CHANNEL)
            status_lines = self.count(v, STATUS, "*")
            rows = [("/firewall on 4", "* Firewall is ON Socks4 (no address specified)"),
                    ("/firewall off", "* Firewall is OFF"),
                    ("/flood 100", "*** Trigger: 100*Queue: 30*User: 10*Ignore: 0"),
                    ("/flood off", "*** Flood protection is OFF"),
                    # /dcc send fails where it cannot send.
                    ("/dcc send", "* /dcc: insufficient parameters"),
                    ("/dcc send Peer nothing?.zip", "* /dcc: no such file 'nothing?.zip'")]
            for typed, text in rows:
                keys.type(typed)
                keys.key("Return")
                self.wait_line(v, CHANNEL, text)
            self.assertEqual(self.count(v, CHANNEL, "*** Flood protection is ON"), 1)
            self.assertEqual(self.count(v, STATUS, "*"), status_lines,
                             "\n".join(self.lines(v, STATUS)[-10:]))
            # A mask that matches sends what it matches.
            with open(os.path.join(v.folder, "mends1.bin"), "wb") as f:
                f.write(b"m" * 100)
            mark = peer.mark()
            self.assertEqual(v.cmd("/dcc send Peer %s" % wine_path(
                os.path.join(v.folder, "mends?.bin"))), 1)
            peer.wait_for_line(lambda l: "\x01DCC SEND mends1.bin " in l, 30, since=mark)
            self.assertEqual(v.close(), 0)

    def test_caught_addresses_leave_the_mark_that_ends_the_sentence(self):
        with self.with_peer() as (v, peer):
            peer.send("PRIVMSG VarnTest :see www.xy.com, and (http://q.example/a.)")
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$url(0)")[1] == "2", 20),
                            v.eval("$url(0)"))
            # Caught by kind of address: web addresses with a scheme first.
            self.assertEqual(v.eval("$url(1)")[1], "http://q.example/a")
            self.assertEqual(v.eval("$url(2)")[1], "www.xy.com")
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
