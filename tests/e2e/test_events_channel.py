"""Remote events end to end: a script file that the test writes answers in a channel on a
local ngircd, where a second and a third client talk, join, change modes and send CTCP
requests; a users file gives one of them a higher level."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#events"

SCRIPT = [
    "on 1:TEXT:*hello*:#:quote PRIVMSG $chan :hi $nick",
    "on ^1:TEXT:*secret*:#:haltdef",
    "on 5:TEXT:!level*:#:quote PRIVMSG $chan :level five for $nick",
    "on 1:TEXT:!level*:#:quote PRIVMSG $chan :level one for $nick",
    "#away off",
    "on 1:TEXT:!away*:#:quote PRIVMSG $chan :away is on",
    "#away end",
    "on !1:JOIN:#:set %join $nick $chan $address $wildsite",
    "on 1:OP:#:set %op $opnick $modefirst $modelast",
    "on 1:HELP:#:set %help $hnick $modefirst $modelast",
    "on 1:VOICE:#:set %voice $vnick $modefirst $modelast",
    "on 1:BAN:#:set %ban $banmask $modefirst $modelast",
    "raw 324:*:set %raw324 $numeric $1-",
    "ctcp 1:PING:quote NOTICE $nick :pingevent $1-",
]
USERS = ["5:Boss!*@*"]


def write_lines(path, lines, section=None):
    with open(path, "w", newline="\r\n") as f:
        if section:
            f.write(section + "\n")
            for i, line in enumerate(lines):
                f.write("n%d=%s\n" % (i, line))
        else:
            for line in lines:
                f.write(line + "\n")


class EventsChannelTest(varn_e2e.VarnTest):
    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def shown(self, v, text):
        return text.replace(" ", "") in "".join(self.lines(v, CHANNEL)).replace(" ", "")

    def value(self, v, text, expected, timeout=30):
        got = varn_e2e.wait_until(lambda: v.eval(text)[1] == expected, timeout)
        self.assertEqual(expected, v.eval(text)[1], text)
        return got

    def reply(self, v, peer, text, since=None):
        """Waits for a line the peer receives that ends with the text; on failure the
        program's channel and Status lines are shown."""
        try:
            return peer.wait_for_line(lambda l: l.endswith(text), 30, since=since)
        except irc_peers.PeerTimeout as timeout:
            self.fail("%s\nchannel: %r\nstatus: %r" % (timeout, self.lines(v, CHANNEL),
                                                       self.lines(v, "Status Window")[-20:]))

    def member(self, server, nick, user="peer"):
        """A second client, registered and in the channel."""
        client = irc_peers.IrcClient(server.port)
        self.addCleanup(client.close)
        client.register(nick, user=user)
        client.send("JOIN " + CHANNEL)
        client.wait_for_line(lambda l: " 366 " in l)
        return client

    def start_with_scripts(self, server):
        ini = {"options": {"n0": "0", "n2": "0,0", "n7": "0"},
               "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "events.vrn"},
               "warn": {"script": "off"}}
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        write_lines(os.path.join(v.folder, "events.vrn"), SCRIPT)
        write_lines(os.path.join(v.folder, "remote.ini"), USERS, "[users]")
        return v.start(["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])

    def test_events_answer_in_the_channel(self):
        with irc_peers.Ngircd() as server:
            peer = self.member(server, "Peer")
            boss = self.member(server, "Boss")
            v = self.start_with_scripts(server)
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)

            # A TEXT line answers in the channel.
            peer.send("PRIVMSG %s :well hello there" % CHANNEL)
            self.reply(v, peer, "PRIVMSG %s :hi Peer" % CHANNEL)

            # A "^" line with /haltdef hides the default text; other lines are shown.
            peer.send("PRIVMSG %s :my secret words" % CHANNEL)
            peer.send("PRIVMSG %s :plain words" % CHANNEL)
            self.assertTrue(varn_e2e.wait_until(lambda: self.shown(v, "<Peer> plain words"), 30))
            self.assertFalse(self.shown(v, "my secret words"))

            # Levels from the users file choose the line.
            peer.send("PRIVMSG %s :!level" % CHANNEL)
            self.reply(v, peer, ":level one for Peer")
            boss.send("PRIVMSG %s :!level" % CHANNEL)
            self.reply(v, peer, ":level five for Boss")

            # A group switched on and off.
            mark = peer.mark()
            peer.send("PRIVMSG %s :!away" % CHANNEL)
            peer.send("PRIVMSG %s :hello again" % CHANNEL)
            self.reply(v, peer, ":hi Peer", since=mark)
            self.assertFalse(any("away is on" in l for l in peer.lines()[mark:]))
            self.assertEqual(v.cmd("/enable #away"), 1)
            peer.send("PRIVMSG %s :!away" % CHANNEL)
            self.reply(v, peer, ":away is on")
            self.assertEqual(v.cmd("/disable #away"), 1)
            mark = peer.mark()
            peer.send("PRIVMSG %s :!away" % CHANNEL)
            peer.send("PRIVMSG %s :hello once more" % CHANNEL)
            self.reply(v, peer, ":hi Peer", since=mark)
            self.assertFalse(any("away is on" in l for l in peer.lines()[mark:]))

            # A raw event for a numeric: the channel modes reply.
            self.assertEqual(v.cmd("/mode %s" % CHANNEL), 1)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("%raw324")[1].startswith("324 VarnTest %s +" % CHANNEL), 30),
                v.eval("%raw324")[1])

            # A ctcp event: it matches the request word, not a longer word.
            mark = peer.mark()
            peer.send("PRIVMSG VarnTest :\x01PINGX 1\x01")
            peer.send("PRIVMSG VarnTest :\x01PING 12345\x01")
            self.reply(v, peer, "NOTICE Peer :pingevent PING 12345", since=mark)
            self.assertFalse(any("pingevent PINGX" in l for l in peer.lines()[mark:]))

            v.screenshot("channel")
            self.assertEqual(v.close(), 0)

    def test_join_and_mode_identifiers(self):
        with irc_peers.Ngircd() as server:
            peer = self.member(server, "Peer")
            v = self.start_with_scripts(server)
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)

            self.member(server, "Third", user="third")
            joined = peer.wait_for_line(lambda l: "JOIN" in l and l.startswith(":Third!"), 30)
            address = joined.split(" ")[0][len(":Third!"):]
            host = address.split("@", 1)[1]
            self.value(v, "%join", "Third %s %s *!*@%s" % (CHANNEL, address, host))

            # One line of three changes: first, middle and last.
            peer.send("MODE %s +ohv Third Third Third" % CHANNEL)
            self.value(v, "%op", "Third $true $false")
            self.value(v, "%help", "Third $false $false")
            self.value(v, "%voice", "Third $false $true")
            # A single change is both the first and the last.
            peer.send("MODE %s +b *!*@bad.example" % CHANNEL)
            self.value(v, "%ban", "*!*@bad.example $true $true")
            self.assertEqual(v.close(), 0)


# Files for the scripted server: each fires at most one line per event, in list order.
SCRIPTED = {
    "first.vrn": [
        # A "!" line stops the file: the level 1 line it passed over still runs, and the
        # channel text is hidden.
        "on ^1:TEXT:*stop*:#:set %stop remembered $clevel",
        "on ^5:TEXT:*stop*:#:!",
        "on 1:TEXT:*order*:#:set %order %order first",
        "on me:1:JOIN:#:set %mejoin $nick",
        "on !1:JOIN:#:set %otherjoin $nick",
        "on ^1:TEXT:*hush*:#:haltdef",
    ],
    "second.vrn": [
        "on 1:TEXT:*order*:#:set %order %order second",
        "on 1:TEXT:*:?:set %query $chan $target $event $wildsite $fulladdress $site",
        "on 1:TEXT:*:@:set %opmsg $target $chan",
        "ctcp 1:VERSION:set %ctcp $event $nick $1-",
        "on 1:BAN:#:set %ban $banmask $bnick",
        "on 1:NICK:set %nick $nick $newnick",
        # "&": only while no line of the event has halted it; "@": only where the user is an
        # operator.
        "on &^1:TEXT:*hush*:#:set %hush fired",
        "on ^1:TEXT:*hush*:#:set %hush $halted",
        "on @1:TEXT:*opcheck*:#:set %op $chan",
        "on 1:TEXT:*opcheck*:#:set %notop $chan",
    ],
}


class ScriptedServerEvents(varn_e2e.VarnTest):
    """Events of exact server lines from a scripted server."""

    def sync(self, server):
        """Waits until the program has handled every line sent before: it answers a PING
        after them."""
        self.token = getattr(self, "token", 0) + 1
        mark = server.mark()
        server.send_line("PING :sync%d" % self.token)
        server.wait_for_line(lambda l: l.startswith("PONG") and ("sync%d" % self.token) in l,
                             30 * varn_e2e.PATIENCE, since=mark)

    def test_event_lines_of_several_files(self):
        with irc_peers.ScriptedServer() as server:
            ini = {"options": {"n0": "0", "n2": "0,0", "n7": "0"},
                   "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "first.vrn",
                              "n3": "second.vrn"},
                   "warn": {"script": "off"}}
            v = varn_e2e.Varn(self.id().split(".")[-1], ini)
            self.addCleanup(v.kill)
            for name, lines in SCRIPTED.items():
                write_lines(os.path.join(v.folder, name), lines)
            write_lines(os.path.join(v.folder, "remote.ini"), ["5:Boss!*@*"], "[users]")
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(60)
            server.register("VarnTest")
            server.send_line(":irc.test 005 VarnTest STATUSMSG=@+ :are supported")
            server.send_line(":VarnTest!me@here.example JOIN #c")
            server.send_line(":irc.test 353 VarnTest = #c :@VarnTest Boss Peer")
            server.send_line(":irc.test 366 VarnTest #c :End of /NAMES list.")
            server.send_line(":Peer!peer@peer.example.org JOIN #c")
            server.send_line(":VarnTest!me@here.example JOIN #d")
            server.send_line(":Peer!peer@peer.example.org PRIVMSG #c :hush now")
            server.send_line(":Peer!peer@peer.example.org PRIVMSG #c :opcheck")
            server.send_line(":Peer!peer@peer.example.org PRIVMSG #d :opcheck")
            server.send_line(":Boss!boss@boss.example.org PRIVMSG #c :please stop now")
            server.send_line(":Peer!peer@peer.example.org PRIVMSG #c :in order")
            server.send_line(":Peer!peer@peer.example.org PRIVMSG VarnTest :just us")
            server.send_line(":Peer!peer@peer.example.org PRIVMSG @#c :ops only")
            server.send_line(":Peer!peer@peer.example.org PRIVMSG VarnTest :\x01VERSION\x01")
            server.send_line(":Peer!peer@peer.example.org MODE #c +b Bad!*@*")
            server.send_line(":Peer!peer@peer.example.org NICK :Peer2")
            self.sync(server)
            rows = [
                ("%stop", "remembered 1"),
                ("%order", "first second"),
                ("%mejoin", "VarnTest"),
                ("%otherjoin", "Peer"),
                ("%query", "Peer VarnTest text *!*@peer.example.org "
                           "Peer!peer@peer.example.org peer.example.org"),
                ("%opmsg", "@#c #c"),
                ("%ctcp", "ctcp Peer VERSION"),
                ("%ban", "Bad!*@* Bad"),
                ("%nick", "Peer Peer2"),
                ("%hush", "$true"),
                ("%op", "#c"),
                ("%notop", "#d"),
            ]
            got = [(name, v.eval(name)[1]) for name, _ in rows]
            self.assertEqual(rows, got)
            n, text = v.eval("$line(#c,0)")
            shown = "".join(v.eval("$line(#c,%d)" % i)[1] for i in range(1, int(text) + 1))
            self.assertNotIn("please stop now", shown)
            self.assertIn("in order", shown)
            self.assertEqual(v.close(), 0)


    def test_connect_then_perform_then_rejoin(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            # Perform is on and channel windows stay open after a disconnect (the 15th and
            # 13th fields of the first options line); Perform has two lines.
            ini = {"options": {"n0": "0,0,0,1,60,1,99,0,0,0,0,0,1,0,1", "n7": "0"},
                   "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "connect.vrn"},
                   "Perform": {"n0": "quote PERFORMED $me", "n1": "/quote PERFORMED again"},
                   "warn": {"script": "off"}}
            v = varn_e2e.Varn(self.id().split(".")[-1], ini)
            self.addCleanup(v.kill)
            write_lines(os.path.join(v.folder, "connect.vrn"), [
                "on *:CONNECT:{ quote CONNECTED $nick | if (%last) perform off }"])
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(60)
            server.register("VarnTest")
            server.wait_for_line("PERFORMED again", 30)
            sent = [l for l in server.lines() if l.split(" ")[0] in ("CONNECTED", "PERFORMED")]
            self.assertEqual(["CONNECTED VarnTest", "PERFORMED VarnTest", "PERFORMED again"],
                             sent)
            server.send_line(":VarnTest!me@here.example JOIN #k")
            server.send_line(":Peer!peer@peer.example.org MODE #k +k secret")
            self.sync(server)

            # The channel window stays open after the connection ends and is rejoined with
            # its key; a CONNECT line that switches Perform off keeps this connection's
            # Perform list from running.
            self.assertEqual(v.cmd("/set %last yes"), 1)
            server.close_client()
            server.wait_for_disconnect(30)
            mark = server.mark()
            self.assertEqual(v.cmd("/server 127.0.0.1:%d" % server.port), 1)
            server.wait_for_connection(60)
            server.register("VarnTest")
            server.wait_for_line("JOIN #k secret", 30, since=mark)
            sent = [l for l in server.lines()[mark:]
                    if l.split(" ")[0] in ("CONNECTED", "PERFORMED", "JOIN")]
            self.assertEqual(["CONNECTED VarnTest", "JOIN #k secret"], sent)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$line(#k,$line(#k,0))") == (1, "*** Attempting to rejoin..."),
                30), v.eval("$line(#k,$line(#k,0))"))
            self.assertEqual(v.close(), 0)


    def test_notify_events_name_the_nick_of_the_list(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            ini = {"options": {"n7": "0"}, "notify": {"n0": "Friend", "n1": "Pal"},
                   "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "notify.vrn"},
                   "warn": {"script": "off"}}
            v = varn_e2e.Varn(self.id().split(".")[-1], ini)
            self.addCleanup(v.kill)
            write_lines(os.path.join(v.folder, "notify.vrn"), [
                "on *:NOTIFY:set %came %came $nick $address",
                "on *:UNOTIFY:set %went $nick",
            ])
            v.start(["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(60)
            server.send_line(":irc.test 005 VarnTest WATCH=128 :are supported")
            server.register("VarnTest")
            server.wait_for_line("WATCH C +Friend +Pal", 30)
            # The server's answers tell of the nick: the events are about the nick.
            server.send_line(":irc.test 604 VarnTest Friend fr friend.example.org 0 :is online")
            self.sync(server)
            server.send_line(":irc.test 601 VarnTest Friend fr friend.example.org 0 :logged off")
            # A message of a listed nick tells of it too.
            server.send_line(":Pal!pal@pal.example.org PRIVMSG VarnTest :hi")
            self.sync(server)
            self.assertEqual(v.eval("%came"),
                             (1, "Friend fr@friend.example.org Pal pal@pal.example.org"))
            self.assertEqual(v.eval("%went"), (1, "Friend"))
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
