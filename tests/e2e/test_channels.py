"""Channels and conversation, end to end: the running program on ngircd with a second client
that joins, talks, changes modes, kicks, renames itself and quits."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#varn"


class ChannelsTest(varn_e2e.VarnTest):
    def lines(self, v, window, nicklist=False):
        suffix = ",1" if nicklist else ""
        n, text = v.eval("$line(%s,0%s)" % (window, suffix))
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d%s)" % (window, i, suffix))[1] for i in range(1, count + 1)]

    def count(self, v, window, text):
        """How often the text appears in the window. Long lines are wrapped into pieces in a
        narrow window, so the pieces are joined and blanks are not compared."""
        joined = "".join(self.lines(v, window)).replace(" ", "")
        return joined.count(text.replace(" ", ""))

    def wait_line(self, v, window, text, timeout=15, count=1):
        if not varn_e2e.wait_until(lambda: self.count(v, window, text) >= count, timeout):
            self.fail("no line with %r in %s; it holds:\n%s"
                      % (text, window, "\n".join(self.lines(v, window))))

    def wait_nicks(self, v, expected, timeout=15):
        def matches():
            return sorted(self.lines(v, CHANNEL, nicklist=True)) == sorted(expected)
        if not varn_e2e.wait_until(matches, timeout):
            self.fail("nick list %r, expected %r" % (self.lines(v, CHANNEL, True), expected))

    def test_a_conversation_on_a_local_server(self):
        # Rejoin when kicked; no exit confirmation while connected.
        ini = {"options": {"n0": "0", "n1": "1,0,1", "n2": "0,0", "n7": "0"}}
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            peer.send("TOPIC %s :the first topic" % CHANNEL)
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])

            # The join: the window with the topic and both nicks, the operator first.
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 30)
            self.wait_line(v, CHANNEL, "Now talking in %s" % CHANNEL)
            self.wait_line(v, CHANNEL, "Topic is 'the first topic")
            self.wait_nicks(v, ["@Peer", "VarnTest"])

            # Topic, voice and operator changes.
            peer.send("TOPIC %s :a new topic" % CHANNEL)
            self.wait_line(v, CHANNEL, "Peer changes topic to 'a new topic")
            peer.send("MODE %s +v VarnTest" % CHANNEL)
            self.wait_nicks(v, ["@Peer", "+VarnTest"])
            peer.send("MODE %s +o VarnTest" % CHANNEL)
            self.wait_nicks(v, ["@Peer", "@VarnTest"])
            self.wait_line(v, CHANNEL, "Peer sets mode: +o VarnTest")

            # Channel text, a private message that opens a query, a notice, CTCP.
            peer.send("PRIVMSG %s :hello channel" % CHANNEL)
            self.wait_line(v, CHANNEL, "<Peer> hello channel")
            peer.send("PRIVMSG VarnTest :hello you")
            self.wait_line(v, "Peer", "<Peer> hello you")
            peer.send("NOTICE VarnTest :a notice for you")
            self.wait_line(v, "Peer", "-Peer- a notice for you")
            mark = peer.mark()
            peer.send("PRIVMSG VarnTest :\x01VERSION\x01")
            reply = peer.wait_for_line(lambda l: "NOTICE Peer :\x01VERSION" in l, 15, since=mark)
            self.assertTrue(reply.endswith("\x01"), reply)
            # The reply is shown in the active window (or the Status window).
            peer.send("NOTICE VarnTest :\x01PING 12345\x01")
            windows = ("Status Window", "Peer", CHANNEL)
            if not varn_e2e.wait_until(lambda: any(self.count(v, w, "Peer PING reply")
                                          for w in windows), 15):
                self.fail("the CTCP reply was not shown")

            # A kick, and the rejoin.
            mark = peer.mark()
            peer.send("KICK %s VarnTest :out you go" % CHANNEL)
            self.wait_line(v, CHANNEL, "You were kicked by Peer (out you go")
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 15, since=mark)
            self.wait_nicks(v, ["@Peer", "VarnTest"])

            # A nick change and a quit.
            peer.send("NICK Peer2")
            self.wait_line(v, CHANNEL, "Peer is now known as Peer2")
            self.wait_nicks(v, ["@Peer2", "VarnTest"])
            peer.send("QUIT :gone away")
            self.wait_line(v, CHANNEL, "Peer2 (~peer@127.0.0.1) Quit (")
            self.wait_line(v, CHANNEL, "gone away")
            self.wait_nicks(v, ["VarnTest"])
            v.screenshot("conversation")
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
