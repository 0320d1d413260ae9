"""What scripts can ask the running program: windows, channels, nicks and the connection on a
local server with a second client that gives operator and voice; time and file identifiers in
a fixed time zone with fixture files; /vol on a machine without a mixer."""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

CHANNEL = "#state"
# No exit confirmation while connected.
INI = {"options": {"n7": "0"}}

FOX = b"The quick brown fox jumps over the lazy dog"
THREE = b"one\r\ntwo\r\nthree"


class StateTest(varn_e2e.VarnTest):
    def wait_value(self, v, text, expected, timeout=20):
        if not varn_e2e.wait_until(lambda: v.eval(text) == (1, expected), timeout):
            self.fail("%s gave %r, expected %r" % (text, v.eval(text), expected))

    def check_table(self, v, cases):
        for text, expected in cases:
            self.assertEqual(v.eval(text), (1, expected), text)

    def test_windows_channels_and_the_connection(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            peer.send("TOPIC %s :the state of things" % CHANNEL)
            v = self.launch(ini=INI, args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 30)
            self.wait_value(v, "$nick(%s,0)" % CHANNEL, "2")
            # The peer, operator as the first in the channel, gives the client a voice.
            peer.send("MODE %s +v VarnTest" % CHANNEL)
            self.wait_value(v, "$nick(%s,0,v)" % CHANNEL, "1")
            peer.send("PRIVMSG VarnTest :hello you")
            self.wait_value(v, "$query(0)", "1")

            self.check_table(v, [
                ("$me", "VarnTest"),
                ("$server", irc_peers.SERVER_NAME),
                ("$port", str(server.port)),
                ("$network", irc_peers.NETWORK),
                ("$chan(0)", "1"),
                ("$chan(1)", CHANNEL),
                ("$chan(%s).topic" % CHANNEL, "the state of things"),
                ("$chan(%s).status" % CHANNEL, "joined"),
                ("$nick(%s,0)" % CHANNEL, "2"),
                ("$nick(%s,1,o)" % CHANNEL, "Peer"),
                ("$nick(%s,1).pnick" % CHANNEL, "@Peer"),
                ("$nick(%s,0,v)" % CHANNEL, "1"),
                ("$vnick(%s,1)" % CHANNEL, "VarnTest"),
                ("$comchan(Peer,0)", "1"),
                ("$comchan(Peer,1).op", "$true"),
                ("$ial(*!*@*,0)", "2"),
                ("$address(Peer,2)", "*!*@127.0.0.1"),
                ("$query(1)", "Peer"),
                ("$window(%s).type" % CHANNEL, "channel"),
                ("$window(Peer).type", "query"),
                ("$window(Status Window).type", "status"),
                ("$appstate", "normal"),
            ])
            # The windows of the frame, in the order the MDI client keeps them: the active
            # one first.
            _, children, _ = v.info()
            self.assertEqual(v.eval("$window(0)"), (1, str(len(children))))
            n, active = v.eval("$active")
            self.assertEqual(n, 1)
            self.assertIn(active, (CHANNEL, "Peer"))
            self.assertTrue(children[0]["title"].startswith(active), (active, children))
            n, online = v.eval("$online")
            self.assertTrue(online.isdigit(), online)
            # Once the server is gone, so are its name and port.
            v.cmd("/quit")
            self.wait_value(v, "$len($server) $len($port)", "0 0")
            self.assertEqual(v.eval("$online"), (1, "0"))
            self.assertEqual(v.close(), 0)

    def test_time_files_and_volume(self):
        saved = os.environ.get("TZ")
        os.environ["TZ"] = "UTC"
        self.addCleanup(lambda: os.environ.__setitem__("TZ", saved) if saved is not None
                        else os.environ.pop("TZ", None))
        v = varn_e2e.Varn("test_time_files_and_volume", INI)
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "fox.txt"), "wb") as f:
            f.write(FOX)
        with open(os.path.join(v.folder, "three.txt"), "wb") as f:
            f.write(THREE)
        v.start()
        self.check_table(v, [
            ("$timezone", "0"),
            ("$asctime(0)", "Thu Jan 01 00:00:00 1970"),
            ("$asctime(1234567890,yyyy-mm-dd HH:nn:ss)", "2009-02-13 23:31:30"),
            ("$asctime(1234567890,dddd d mmmm, yyyy)", "Friday 13 February, 2009"),
            ("$gmt(1234567890,HH:nn:ss)", "23:31:30"),
            ("$date(1234567890)", "13/02/09"),
            ("$time(1234567890)", "23:31:30"),
            ("$ctime(13 Feb 2009 23:31:30)", "1234567890"),
            ("$duration(694861)", "1wk 1day 1hr 1min 1sec"),
            # Relative names are taken from the program folder.
            ("$file(fox.txt).size", str(len(FOX))),
            ("$lof(three.txt)", str(len(THREE))),
            ("$lines(three.txt)", "3"),
            ("$crc(fox.txt)", "414FA339"),
            ("$crc(three.txt)", "%08X" % zlib.crc32(THREE)),
            ("$crc(missing.txt)", ""),
            ("$isfile(fox.txt) $isdir(logs) $exists(missing.txt)", "$true $true $false"),
            ("$nopath($varnini)", "varn.ini"),
        ])
        # No mixer on this machine: /vol fails with its message, $vol knows nothing, and the
        # program goes on.
        v.cmd("/vol -v 30000")
        message = "* /vol: no mixer device or line to change"
        self.assertEqual(v.eval("$fline(Status Window,%s*,0)" % message), (1, "1"))
        self.assertEqual(v.eval("$len($vol(master)) $len($vol(wav).mute)"), (1, "0 0"))
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
