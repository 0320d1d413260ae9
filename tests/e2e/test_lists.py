"""Channel lists, end to end: the Channels Folder's joins on connect, the Channels List with its
filters and list file, the channel modes dialog, the Links List, and hostile list replies from a
scripted server."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

NO_EXIT_QUESTION = {"options": {"n0": "0", "n1": "1,0,1", "n2": "0,0", "n7": "0"}}
LIST_WINDOW = "Channels List"

# List Channels dialog controls.
LIST_MATCH, LIST_TOPICS, LIST_MIN, LIST_MAX, LIST_APPLY = 101, 102, 103, 104, 111


def ini_with(**sections):
    ini = {k: dict(v) for k, v in NO_EXIT_QUESTION.items()}
    for name, keys in sections.items():
        ini.setdefault(name, {}).update(keys)
    return ini


class ListsTest(varn_e2e.VarnTest):
    def list_lines(self, v, window=LIST_WINDOW):
        n, text = v.eval("$line(%s,0,1)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d,1)" % (window, i))[1] for i in range(1, count + 1)]

    def listed_channels(self, v):
        return sorted(line.strip().split("\t")[0] for line in self.list_lines(v) if line.strip())

    def wait_listed(self, v, expected, timeout=20):
        if not varn_e2e.wait_until(lambda: self.listed_channels(v) == sorted(expected), timeout):
            self.fail("listed %r, expected %r" % (self.listed_channels(v), sorted(expected)))

    def dialog(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def joined(self, v):
        n, text = v.eval("$chan(0)")
        count = int(text) if n == 1 and text.isdigit() else 0
        return sorted(v.eval("$chan(%d)" % i)[1].lower() for i in range(1, count + 1))

    def test_folder_joins_on_connect_and_the_channels_list(self):
        key = "k$1%x"
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            for channel in ("#keyed", "#open1", "#open2", "#topical", "#crowd"):
                peer.send("JOIN " + channel)
                peer.wait_for_line(lambda l, c=channel: " 366 " in l and c in l)
            peer.send("MODE #keyed +k " + key)
            peer.send("TOPIC #topical :find me here")
            peer.wait_for_line(lambda l: "TOPIC #topical" in l)
            folder = {
                "n0": '#keyed,"with a key",%s,All,1' % key,
                "n1": "open1,,,,1",
                "n2": "#open2,,,TestNet,1",
                "n3": "#elsewhere,,,OtherNet,1",
                "n4": "#notauto",
            }
            v = self.launch(ini=ini_with(chanfolder=folder),
                            args=["-s", "127.0.0.1:%d" % server.port])
            # The keyed entry with its key, the keyless ones of this network by one comma join.
            expected = ["#keyed", "#open1", "#open2"]
            if not varn_e2e.wait_until(lambda: self.joined(v) == expected, 30):
                self.fail("joined %r, expected %r" % (self.joined(v), expected))

            # The whole list, then written to the network's list file.
            self.assertEqual(v.cmd("/list"), 1)
            # ngircd lists its own "&SERVER" channel too.
            self.wait_listed(v, ["#crowd", "#keyed", "#open1", "#open2", "#topical", "&SERVER"])
            path = os.path.join(v.folder, "TestNet.txt")
            self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(path), 10), "no TestNet.txt")
            with open(path, encoding="latin-1") as f:
                saved = f.read().splitlines()
            self.assertTrue(saved[0].startswith("irc.test"), saved[0])
            self.assertIn("#topical 1 find me here", saved[1:])
            self.assertIn("#open1 2", saved[1:])

            # The dialog's filters show the saved list again: the topic match ...
            varn_e2e.open_from_menu(v, 106, "List Channels")
            self.dialog(v, "List Channels", "settext", LIST_MATCH, "*find*")
            self.dialog(v, "List Channels", "click", LIST_TOPICS)
            self.dialog(v, "List Channels", "click", LIST_APPLY)
            self.wait_listed(v, ["#topical"])
            # ... a mask on names with the user bounds ...
            self.dialog(v, "List Channels", "settext", LIST_MATCH, "#open*")
            self.dialog(v, "List Channels", "click", LIST_TOPICS)
            self.dialog(v, "List Channels", "settext", LIST_MIN, "2")
            self.dialog(v, "List Channels", "click", LIST_APPLY)
            self.wait_listed(v, ["#open1", "#open2"])
            self.dialog(v, "List Channels", "settext", LIST_MATCH, "")
            self.dialog(v, "List Channels", "settext", LIST_MIN, "0")
            self.dialog(v, "List Channels", "settext", LIST_MAX, "1")
            self.dialog(v, "List Channels", "click", LIST_APPLY)
            self.wait_listed(v, ["#crowd", "#topical", "&SERVER"])
            self.dialog(v, "List Channels", "click", 1)
            self.dialog(v, "List Channels", "gone")

    def test_channel_modes_dialog_reads_the_lists_and_sends_the_least_lines(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_EXIT_QUESTION)
            v.cmd("/server 127.0.0.1:%d" % server.port)
            server.wait_for_connection(30)
            nick = server.register()
            # A join typed before the welcome is read would not be sent.
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 20))
            v.cmd("/join #m")
            server.wait_for_line("JOIN #m", 20)
            when = "1700000000"
            join = [
                ":%s!u@h JOIN :#m" % nick,
                ":irc.test 332 %s #m :the topic" % nick,
                ":irc.test 333 %s #m Peer %s" % (nick, when),
                ":irc.test 353 %s = #m :@%s Peer" % (nick, nick),
                ":irc.test 366 %s #m :End of NAMES list" % nick,
            ]
            server.send("".join(l + "\r\n" for l in join).encode("latin-1"))
            server.wait_for_line("MODE #m", 20)
            modes = [
                ":irc.test 324 %s #m +ntlk 5 sekret" % nick,
                ":irc.test 329 %s #m %s" % (nick, when),
            ]
            server.send("".join(l + "\r\n" for l in modes).encode("latin-1"))
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$chan(#m).mode")[1].startswith("+ntlk"), 20), v.eval("$chan(#m).mode"))

            self.assertEqual(v.cmd("/channel #m"), 1)
            for letter in "beI":
                server.wait_for_line("MODE #m +" + letter, 20)
            lists = [
                ":irc.test 367 %s #m *!*@bad.example Peer %s" % (nick, when),
                ":irc.test 367 %s #m *!*@worse.example Peer %s" % (nick, when),
                ":irc.test 367 %s #m *!*@odd.example Peer soon" % nick,
                ":irc.test 368 %s #m :End of Channel Ban List" % nick,
                ":irc.test 348 %s #m *!*@friend.example Peer %s" % (nick, when),
                ":irc.test 349 %s #m :End of Channel Exception List" % nick,
                ":irc.test 346 %s #m *!*@guest.example Peer %s" % (nick, when),
                ":irc.test 347 %s #m :End of Channel Invite List" % nick,
            ]
            server.send("".join(l + "\r\n" for l in lists).encode("latin-1"))
            title = "Channel Modes #m"
            self.assertEqual(self.dialog(v, title, "gettext", 101), "the topic")
            self.assertEqual(self.dialog(v, title, "gettext", 109), "5")
            self.assertEqual(self.dialog(v, title, "gettext", 111), "sekret")
            self.assertEqual(self.dialog(v, title, "gettext", 113), "Bans &List:")
            self.assertEqual(v.eval("$ibl(#m,0)")[1], "3")
            # The list shows the setter and the date; a time that is no number as it came.
            rows = self.dialog(v, title, "listtext", 112).replace("\r", "").split("\n")[1:]
            self.assertEqual(len(rows), 3, rows)
            self.assertTrue(rows[0].startswith("*!*@bad.example\tPeer Nov 1"), rows)
            self.assertEqual(rows[2], "*!*@odd.example\tPeer soon")
            # Moderated on, topic lock off, a new limit: one line of simple modes, one with the
            # limit; the topic and key are unchanged and not sent.
            count = len(server.lines())
            self.dialog(v, title, "click", 103)
            self.dialog(v, title, "click", 105)
            self.dialog(v, title, "settext", 109, "10")
            self.dialog(v, title, "click", 1)
            self.dialog(v, title, "gone")
            server.wait_for_line("MODE #m +m-t", 20)
            server.wait_for_line("MODE #m +l 10", 20)
            v.cmd("/raw PING :done")
            server.wait_for_line("PING :done", 20)
            sent = [l for l in server.lines()[count:] if not l.startswith("PING")]
            self.assertEqual(sent, ["MODE #m +m-t", "MODE #m +l 10"])

    def test_links_list_shows_two_linked_servers_as_a_tree(self):
        hub_port, leaf_port = irc_peers.free_port(), irc_peers.free_port()
        while leaf_port == hub_port:
            leaf_port = irc_peers.free_port()
        hub_block = ("[Server]\n\tName = leaf.test\n\tHost = 127.0.0.1\n\tPort = %d\n"
                     "\tMyPassword = hubpass\n\tPeerPassword = leafpass\n" % leaf_port)
        leaf_block = ("[Server]\n\tName = irc.test\n\tMyPassword = leafpass\n"
                      "\tPeerPassword = hubpass\n")
        with irc_peers.Ngircd(port=leaf_port, name="leaf.test", extra=leaf_block), \
                irc_peers.Ngircd(port=hub_port, extra=hub_block) as hub, \
                irc_peers.IrcClient(hub.port) as peer:
            peer.register("Peer")

            def linked():
                since = len(peer.lines())
                peer.send("LINKS")
                peer.wait_for_line(lambda l: " 365 " in l, 10, since=since)
                return any(" 364 " in l and "leaf.test" in l for l in peer.lines()[since:])
            self.assertTrue(varn_e2e.wait_until(linked, 60, interval=2), "the servers did not link")
            v = self.launch(ini=NO_EXIT_QUESTION, args=["-s", "127.0.0.1:%d" % hub.port])
            peer.send("WHOIS VarnTest")
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$server")[1] != "" and v.eval("$me")[1] == "VarnTest", 30))
            v.cmd("/links")

            def tree():
                return self.list_lines(v, "Links List")
            self.assertTrue(varn_e2e.wait_until(lambda: len(tree()) == 2, 30), tree())
            lines = tree()
            self.assertTrue(lines[0].startswith("irc.test (0)"), lines)
            self.assertTrue(lines[1].startswith("\tleaf.test (1)"), lines)

    def test_hostile_list_replies_write_nothing_outside_and_run_nothing(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_EXIT_QUESTION)
            v.cmd("/server 127.0.0.1:%d" % server.port)
            server.wait_for_connection(30)
            server.wait_for_line("USER ", 30)
            nick = "VarnTest"
            burst = [
                ":evil 001 %s :Welcome to the ..\\..\\..\\escaped IRC Network %s" % (nick, nick),
                ":evil 004 %s evil u2.10 iow ntklmo" % nick,
                ":evil 005 %s CHANTYPES=# NETWORK=../../escaped :are supported" % nick,
                ":evil 376 %s :End of MOTD" % nick,
            ]
            server.send("".join(l + "\r\n" for l in burst).encode("latin-1"))
            v.cmd("/set %dollar 1")
            self.assertEqual(v.cmd("/list"), 1)
            server.wait_for_line("LIST", 20)
            replies = [
                ":evil 321 %s Channel :Users Name" % nick,
                ":evil 322 %s #$me 5 :$me %%dollar $findfile(c:\\,*,1) ../../x" % nick,
                ":evil 322 %s #../../../escaped 3 :path" % nick,
                ":evil 322 %s #%s 9 :too long" % (nick, "a" * 60),
                ":evil 322 %s # 9 :too short" % nick,
                ":evil 322 %s #tab\tbed 9 :tab" % nick,
                ":evil 322 %s #fine 7" % nick,
                ":evil 323 %s :End of /LIST" % nick,
            ]
            server.send("".join(l + "\r\n" for l in replies).encode("latin-1"))
            self.wait_listed(v, ["#$me", "#../../../escaped", "#fine"])
            topic = [l for l in self.list_lines(v) if "#$me" in l][0]
            self.assertIn("$me %dollar $findfile(c:\\,*,1)", topic)
            # The network name named a path: the list goes to the default file in the folder.
            path = os.path.join(v.folder, "channels.txt")
            self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(path), 10))
            # Nothing named after the hostile paths appeared in the folders above the program's
            # (other test programs write into the shared output folder at the same time).
            for up in range(1, 5):
                parent = os.path.abspath(os.path.join(v.folder, *([".."] * up)))
                self.assertEqual([n for n in os.listdir(parent) if "escaped" in n], [], parent)
            for name in os.listdir(v.folder):
                self.assertNotIn("escaped", name)
            with open(path, encoding="latin-1") as f:
                saved = f.read().splitlines()
            self.assertEqual(saved[1:], ["#$me 5 $me %dollar $findfile(c:\\,*,1) ../../x",
                                         "#../../../escaped 3 path", "#fine 7"])
            # Showing the saved list again does not ask the server.
            count = len(server.lines())
            varn_e2e.open_from_menu(v, 106, "List Channels")
            self.dialog(v, "List Channels", "settext", LIST_MATCH, "#f*")
            self.dialog(v, "List Channels", "click", LIST_APPLY)
            self.wait_listed(v, ["#fine"])
            self.dialog(v, "List Channels", "click", 1)
            self.dialog(v, "List Channels", "gone")
            self.assertEqual([l for l in server.lines()[count:] if l.startswith("LIST")], [])

            # Links replies naming paths and identifiers are shown as they came.
            v.cmd("/links")
            server.wait_for_line(lambda l: l.upper().startswith("LINKS"), 20)
            links = [
                ":evil 364 %s evil evil :0 the $me hub" % nick,
                ":evil 364 %s $me%%x.evil evil :1 %%dollar" % nick,
                ":evil 364 %s ..\\..\\x evil :1 path" % nick,
                ":evil 365 %s * :End of /LINKS list" % nick,
            ]
            server.send("".join(l + "\r\n" for l in links).encode("latin-1"))
            self.assertTrue(varn_e2e.wait_until(lambda: len(self.list_lines(v, "Links List")) == 3, 20))
            self.assertEqual(self.list_lines(v, "Links List"),
                             ["evil (0) the $me hub", "\t$me%x.evil (1) %dollar", "\t..\\..\\x (1) path"])
            # Nothing named after the hostile paths appeared in the folders above the program's
            # (other test programs write into the shared output folder at the same time).
            for up in range(1, 5):
                parent = os.path.abspath(os.path.join(v.folder, *([".."] * up)))
                self.assertEqual([n for n in os.listdir(parent) if "escaped" in n], [], parent)


if __name__ == "__main__":
    varn_e2e.main()
