"""The program against a second real server, InspIRCd on 127.0.0.1 with a configuration of the
tests' own: an operator prefix ("!"), prefixes beyond "@" and "+" (PREFIX=(yqaohv)!~&@%+),
STATUSMSG, WATCH, and ban and invite exceptions. Connection, channel, numeric and notify
paths, with a second client of the test as the other side; and the same replies from a
scripted server where the exact lines matter."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402
from service_peers import options_line, wait_window, window_lines  # noqa: E402

CHANNEL = "#interop"
# [options] n1 fields: 0 queries open for new messages, 24 notify on, 28 ident only while
# connecting.
N1_FIELDS = 33
CODES = re.compile(r"\x03(\d{1,2}(,\d{1,2})?)?|[\x02\x0f\x16\x1f]")


class InspircdTest(varn_e2e.VarnTest):

    def nicklist(self, v, channel=CHANNEL):
        n, text = v.eval("$line(%s,0,1)" % channel)
        count = int(text) if n == 1 and text.isdigit() else 0
        return sorted(v.eval("$line(%s,%d,1)" % (channel, i))[1] for i in range(1, count + 1))

    def wait_nicks(self, v, expected, channel=CHANNEL):
        if not varn_e2e.wait_until(lambda: self.nicklist(v, channel) == sorted(expected), 20):
            self.fail("nick list %r, expected %r" % (self.nicklist(v, channel), expected))

    def wait_text(self, v, window, text, timeout=20):
        """Waits for a line of the window that holds the text once its codes are stripped
        (compared here: the signs of the text mean nothing to the program's masks)."""
        def found():
            return any(text in CODES.sub("", line) for line in window_lines(v, window))
        if not varn_e2e.wait_until(found, timeout):
            self.fail("no line with %r in %s; it holds:\n%s"
                      % (text, window, "\n".join(window_lines(v, window))))

    def child_title(self, v, prefix):
        _, children, _ = v.info()
        titles = [c.get("title", "") for c in children]
        found = [t for t in titles if t.startswith(prefix)]
        return found[0] if found else "not among %r" % titles

    def test_connection_channel_and_status_messages(self):
        ini = {"options": {"n0": "0", "n1": options_line({0: 1, 28: 1}, N1_FIELDS)}}
        with irc_peers.Inspircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send(irc_peers.Inspircd.OPER_LINE)
            peer.wait_for_line(lambda l: " 381 " in l)
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])

            # Registration, the feature tokens and the end of the message of the day.
            wait_window(self, v, "*End of message of the day*", 30)
            self.assertEqual(v.eval("$me"), (1, "VarnTest"))
            self.assertEqual(v.eval("$network"), (1, irc_peers.NETWORK))
            self.assertTrue(self.child_title(v, "Status: VarnTest %s on " % irc_peers.NETWORK)
                            .startswith("Status:"), self.child_title(v, "Status"))

            # The channel's names: the server operator is "!Peer" (the operator prefix).
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 30)
            self.wait_nicks(v, ["!Peer", "VarnTest"])
            self.assertEqual(v.eval("$nick(%s,0)" % CHANNEL), (1, "2"))
            self.assertEqual(v.eval("$nick(%s,0,!)" % CHANNEL), (1, "1"))
            self.assertTrue(self.child_title(v, CHANNEL).startswith("%s [2]" % CHANNEL),
                            self.child_title(v, CHANNEL))

            # The prefixes of the server's own: founder, then each one below it.
            peer.send("MODE %s +qa VarnTest VarnTest" % CHANNEL)
            self.wait_nicks(v, ["!Peer", "~VarnTest"])
            self.assertEqual(v.eval("$nick(%s,0,&)" % CHANNEL), (1, "1"))

            # Messages to the members of a rank: every sign STATUSMSG names, in the channel
            # window; none opens a query.
            for number, sign in enumerate("~&@%+"):
                peer.send("PRIVMSG %s%s :for rank %d" % (sign, CHANNEL, number))
                self.wait_text(v, CHANNEL, "*Peer:%s%s* for rank %d" % (sign, CHANNEL, number))
            peer.send("NOTICE %%%s :a notice for half-operators" % CHANNEL)
            self.wait_text(v, CHANNEL, "-Peer:%%%s- a notice for half-operators" % CHANNEL)
            peer.send("PRIVMSG &%s :\x01ACTION waves\x01" % CHANNEL)
            self.wait_text(v, CHANNEL, "* Peer:& waves")
            self.assertEqual(v.eval("$window(Peer)"), (1, ""))

            # Exceptions and invite exceptions are lists of the server's own; modes and the
            # nick list follow a change of rank.
            peer.send("MODE %s +eI *!*@excepted.example *!*@invited.example" % CHANNEL)
            wait_window(self, v, "*Peer sets mode: +eI*", window=CHANNEL)
            peer.send("MODE %s -qa VarnTest VarnTest" % CHANNEL)
            self.wait_nicks(v, ["!Peer", "VarnTest"])
            peer.send("PART %s :leaving" % CHANNEL)
            self.wait_nicks(v, ["VarnTest"])
            self.assertEqual(v.cmd("/quit"), 1)
            wait_window(self, v, "*** Disconnected")
            self.assertEqual(v.close(), 0)

    def test_watch_follows_a_nick_that_is_away(self):
        ini = {"notify": {"n0": "Peer", "n1": "Ghost"},
               "options": {"n0": "0", "n1": options_line({0: 1, 24: 1, 28: 1}, N1_FIELDS)}}
        with irc_peers.Inspircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("AWAY :out for lunch")
            peer.wait_for_line(lambda l: " 306 " in l)
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            # The server answers the watch of an away nick with 609, not 604.
            wait_window(self, v, "*** Peer is on IRC*", 30)
            self.assertEqual(v.eval("$notify(Peer).ison"), (1, "$true"))
            self.assertEqual(v.eval("$notify(Ghost).ison"), (1, "$false"))
            # The window opened hidden, then shown.
            self.assertEqual(v.cmd("/notify -h"), 1)
            self.assertTrue(self.child_title(v, "Notify List").startswith("Notify List (1/2)"))
            self.assertEqual(v.eval("$window(Notify List).state"), (1, "hidden"))
            self.assertEqual(v.cmd("/notify"), 1)
            self.assertEqual(v.eval("$window(Notify List).state"), (1, "normal"))

            # Gone, back, away and back again: 605, 600, 598 and 599 follow the nick.
            peer.close("bye")
            wait_window(self, v, "*** Peer has left IRC*")
            self.assertEqual(v.eval("$notify(Peer).ison"), (1, "$false"))
            with irc_peers.IrcClient(server.port) as again:
                again.register("Peer")
                wait_window(self, v, "*** Peer is on IRC*", count=2)
                again.send("AWAY :gone again")
                wait_window(self, v, "*Peer*gone again*")
                again.send("AWAY")
                wait_window(self, v, "*Peer*no longer away*")
                self.assertEqual(v.eval("$notify(Peer).ison"), (1, "$true"))
                self.assertEqual(len([l for l in window_lines(v) if "Peer is on IRC" in l]), 2)
            self.assertEqual(v.close(), 0)

    def test_replies_of_such_a_server_from_a_scripted_one(self):
        ini = {"notify": {"n0": "Peer"},
               "options": {"n1": options_line({0: 1, 24: 1, 28: 1}, N1_FIELDS)}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(20)
            server.wait_for_line("USER ", 20)
            # The welcome text names one network ("Test"), the feature tokens another.
            burst = irc_peers.welcome_burst("VarnTest").replace(
                b"PREFIX=(ov)@+ CHANTYPES=# NETWORK=TestNet",
                b"PREFIX=(yqaohv)!~&@%+ CHANTYPES=# NETWORK=TokenNet WATCH=32", 1)
            server.send(burst)
            self.assertEqual(server.wait_for_line("WATCH", 20), "WATCH C +Peer")
            wait_window(self, v, "*End of MOTD*")
            self.assertEqual(v.eval("$network"), (1, "TokenNet"))
            self.assertTrue(self.child_title(v, "Status: VarnTest TokenNet on ")
                            .startswith("Status:"), self.child_title(v, "Status"))
            server.send(b":irc.test 609 VarnTest Peer pu peer.example 1700000000 :is away\r\n"
                        b":irc.test 607 VarnTest :End of WATCH list\r\n")
            wait_window(self, v, "*** Peer is on IRC (pu@peer.example)")
            self.assertEqual(v.eval("$notify(Peer).ison"), (1, "$true"))

            # Names with the operator prefix, with and without an address; no STATUSMSG:
            # the prefix signs stand for it.
            self.assertEqual(v.cmd("/join %s" % CHANNEL), 1)
            server.wait_for_line("JOIN %s" % CHANNEL, 10)
            server.send((":VarnTest!u@h JOIN :{c}\r\n"
                         ":irc.test 353 VarnTest = {c} :!Peer @VarnTest !~Boss!bu@boss.example\r\n"
                         ":irc.test 353 VarnTest = {c} :%Half!hu@half.example +Voice\r\n"
                         ":irc.test 366 VarnTest {c} :End of /NAMES list.\r\n")
                        .format(c=CHANNEL).encode())
            self.wait_nicks(v, ["!Peer", "@VarnTest", "!Boss", "%Half", "+Voice"])
            self.assertEqual(v.eval("$nick(%s,0)" % CHANNEL), (1, "5"))
            self.assertEqual(v.eval("$address(Boss,5)"), (1, "Boss!bu@boss.example"))
            self.assertEqual(v.eval("$address(Half,5)"), (1, "Half!hu@half.example"))
            self.assertTrue(self.child_title(v, CHANNEL).startswith("%s [5]" % CHANNEL),
                            self.child_title(v, CHANNEL))
            server.send((":Half!hu@half.example PRIVMSG %{c} :to the half-operators\r\n"
                         ":irc.test NOTICE @{c} :from the server\r\n").format(c=CHANNEL).encode())
            self.wait_text(v, CHANNEL, "*Half:%%%s* to the half-operators" % CHANNEL)
            wait_window(self, v, "*from the server*")
            self.assertEqual(v.eval("$window(Half)"), (1, ""))
            server.close_client()
            wait_window(self, v, "*** Disconnected")
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
