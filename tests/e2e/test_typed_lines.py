"""Lines typed and pasted into a channel window's editbox on a local ngircd, read where they
arrive: the INPUT event sees the typed line and can keep it from being said, a raw line sees
a server line its handler also takes, /alias typed in the editbox keeps its commands as
typed, and a pasted line longer than one command line reaches the other side whole."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#typed"
STATUS = "Status Window"
SCRIPT = [
    "on 1:INPUT:#:if ($1 == hi) halt",
    "raw NOTICE:*:set %rawnotice $nick $1-",
]


def ini_file(folder, name, section, lines):
    with open(os.path.join(folder, name), "w", newline="\r\n") as f:
        f.write("[%s]\n" % section)
        for i, line in enumerate(lines):
            f.write("n%d=%s\n" % (i, line))


class TypedLinesTest(varn_e2e.VarnTest):
    def start(self, args=()):
        ini = {"options": {"n7": "0"}, "rfiles": {"n2": "typed.ini"}}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        ini_file(v.folder, "typed.ini", "script", SCRIPT)
        ini_file(v.folder, "aliases.ini", "aliases", ["keep /echo -s kept"])
        return v.start(args)

    def value(self, v, text):
        n, result = v.eval(text)
        self.assertEqual(n, 1, text)
        return result

    def lines(self, v, window):
        count = self.value(v, "$line(%s,0)" % window)
        return [self.value(v, "$line(%s,%d)" % (window, i))
                for i in range(1, int(count or 0) + 1)]

    def wait_value(self, v, text, expected, timeout=15):
        if not varn_e2e.wait_until(lambda: self.value(v, text) == expected, timeout):
            self.fail("%s is %r, expected %r" % (text, self.value(v, text), expected))

    def in_channel(self, server, peer):
        """The peer in the channel, then the program joined there with the keyboard in the
        channel's editbox. The program and its keys."""
        peer.register("Peer")
        peer.send("JOIN " + CHANNEL)
        peer.wait_for_line(lambda l: " 366 " in l)
        v = self.start(["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
        peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)
        varn_e2e.wait_until(lambda: self.value(v, "$line(%s,0)" % CHANNEL) not in ("", "0"), 15)
        keys = input_keys.InputKeys(v)
        keys.focus_editbox(CHANNEL)
        return v, keys

    def said(self, peer, since):
        """The texts of the channel messages the peer received after the mark."""
        head = "PRIVMSG %s :" % CHANNEL
        return [line.split(head, 1)[1] for line in peer.lines()[since:] if head in line]

    def test_input_halts_a_line_typed_in_a_channel(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.in_channel(server, peer)
            mark = peer.mark()
            keys.type("hi there")
            keys.key("Return")
            keys.type("hello there")
            keys.key("Return")
            peer.wait_for_line(lambda l: ("PRIVMSG %s :hello there" % CHANNEL) in l, 30,
                               since=mark)
            # The program sends in order: the halted line would have come first.
            self.assertEqual(["hello there"], self.said(peer, mark))
            self.assertEqual(v.close(), 0)

    def test_raw_line_fires_on_a_notice(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.in_channel(server, peer)
            peer.send("NOTICE VarnTest :a word in private")
            self.wait_value(v, "%rawnotice", "Peer VarnTest a word in private", 30)
            # The notice's own handler showed it as well.
            self.assertTrue(varn_e2e.wait_until(
                lambda: any("a word in private" in line
                            for window in (STATUS, CHANNEL) for line in self.lines(v, window)),
                15))
            self.assertEqual(v.close(), 0)

    def test_alias_typed_in_the_editbox_keeps_its_commands(self):
        v = self.start()
        keys = input_keys.InputKeys(v)
        keys.focus_editbox("Status")
        keys.type("/alias hi /echo -s Hello $1")
        keys.key("Return")
        self.wait_value(v, "$isalias(hi).alias", "hi /echo -s Hello $1")
        keys.type("/alias t { set %y 1 | echo -s y is %y }")
        keys.key("Return")
        self.wait_value(v, "$isalias(t).alias", "t { set %y 1 | echo -s y is %y }")
        # Both run as written.
        keys.type("/hi world")
        keys.key("Return")
        keys.type("/t")
        keys.key("Return")
        self.assertTrue(varn_e2e.wait_until(
            lambda: any("y is 1" in line for line in self.lines(v, STATUS)), 15))
        self.assertTrue(any("Hello world" in line for line in self.lines(v, STATUS)))
        # The aliases file holds them as typed.
        aliases = varn_e2e.read_ini(os.path.join(v.folder, "aliases.ini"))
        self.assertEqual(["keep /echo -s kept", "hi /echo -s Hello $1",
                          "t { set %y 1 | echo -s y is %y }"],
                         list(aliases["aliases"].values()))
        self.assertEqual(v.close(), 0)

    def test_a_long_pasted_line_reaches_the_peer_whole(self):
        text = "".join("abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7 + i // 36) % 36]
                       for i in range(2000))
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.in_channel(server, peer)
            mark = peer.mark()
            self.paste(v, keys, text)
            keys.key("Return")
            self.assertTrue(varn_e2e.wait_until(
                lambda: len("".join(self.said(peer, mark))) >= len(text), 60),
                "received %r" % self.said(peer, mark))
            pieces = self.said(peer, mark)
            self.assertEqual(text, "".join(pieces))
            self.assertGreaterEqual(len(pieces), 3)
            self.assertEqual(v.close(), 0)

    def edit_view(self, v):
        """The channel editbox's first visible line, caret (start and end) and line count."""
        r = v.ctl("editview", CHANNEL)
        self.assertEqual(r.returncode, 0, r.stderr)
        return [int(x) for x in r.stdout.split()]

    def test_a_long_command_line_runs_as_its_first_949_characters(self):
        # The end of the line is no line of its own: nothing of it is said in the channel.
        text = "/set %long " + "".join("%05d" % i for i in range(240))
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.in_channel(server, peer)
            mark = peer.mark()
            self.paste(v, keys, text)
            keys.key("Return")
            keys.type("after the long line")
            keys.key("Return")
            peer.wait_for_line(lambda l: l.endswith("PRIVMSG %s :after the long line" % CHANNEL),
                               30, since=mark)
            self.assertEqual(["after the long line"], self.said(peer, mark))
            self.assertEqual(self.value(v, "%long"), text[len("/set %long "):949])
            self.assertEqual(v.close(), 0)

    def paste(self, v, keys, text):
        """Puts the text on the display's clipboard and pastes it into the editbox (whose
        $editbox is the first line of what it holds)."""
        clip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=os.environ)
        self.addCleanup(lambda: (clip.kill(), clip.wait()))
        clip.stdin.write(text.encode("ascii"))
        clip.stdin.close()

        def clipboard_holds_text():
            out = subprocess.run(["xclip", "-o", "-selection", "clipboard"],
                                 capture_output=True, env=os.environ, timeout=30)
            return out.stdout == text.encode("ascii")
        self.assertTrue(varn_e2e.wait_until(clipboard_holds_text, 30))
        keys.key("ctrl+v")
        first = text.split("\n")[0]
        self.wait_value(v, "$left($editbox(%s),36)" % CHANNEL, first[:36], 30)

    def test_a_pasted_block_shows_its_first_line_until_enter_sends_it(self):
        block = ["pasted line %02d of the block" % i for i in range(1, 51)]
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.in_channel(server, peer)
            mark = peer.mark()
            self.paste(v, keys, "\n".join(block))
            # The box shows the block's first line at its top, the caret at that line's end,
            # and holds the whole block until Enter.
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.edit_view(v) == [0, len(block[0]), len(block[0]), len(block)], 15),
                self.edit_view(v))
            v.screenshot("pasted")
            self.assertEqual([], self.said(peer, mark))
            keys.key("Return")
            self.assertTrue(varn_e2e.wait_until(
                lambda: len(self.said(peer, mark)) >= len(block), 60), self.said(peer, mark))
            self.assertEqual(block, self.said(peer, mark))
            self.assertEqual(v.close(), 0)

    def test_a_long_typed_line_goes_as_few_full_messages(self):
        # A text without blanks is cut hard; a text of words at the blank nearest the end.
        solid = "".join("-%04d" % i for i in range(400))
        words = " ".join("word%04d" % i for i in range(223))[:2000]
        cases = [(solid, ""), (words, " ")]
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            v, keys = self.in_channel(server, peer)
            for text, joint in cases:
                self.assertEqual(2000, len(text))
                mark = peer.mark()
                self.paste(v, keys, text)
                keys.key("Return")
                self.assertTrue(varn_e2e.wait_until(
                    lambda: len(joint.join(self.said(peer, mark))) >= len(text), 60),
                    "received %r" % self.said(peer, mark))
                pieces = self.said(peer, mark)
                self.assertEqual(text, joint.join(pieces))
                # Each message as long as a line allows (room is kept for the own address
                # while the program does not know it): 2000 characters make five.
                self.assertEqual(5, len(pieces), [len(p) for p in pieces])
                for piece in pieces[:-1]:
                    self.assertGreaterEqual(len(piece), 390, [len(p) for p in pieces])
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
