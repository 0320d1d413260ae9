"""What scripts can ask the running program: windows, channels, nicks and the connection on a
local server with a second client that gives operator and voice, and on a scripted server a
kick and a join again; time and file identifiers in a fixed time zone with fixture files;
/vol on a machine without a mixer; the file dialog of $sfile."""
import os
import shutil
import subprocess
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

    def test_join_states_and_nicks_named_on_a_scripted_server(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=INI, args=["-s", "127.0.0.1:%d" % server.port])
            server.register("VarnTest")
            self.wait_value(v, "$iif($server,up)", "up", 30)
            server.send_line(":VarnTest!u@127.0.0.1 JOIN :#c")
            server.send_line(":irc.test 353 VarnTest = #c :VarnTest @Other +Voiced")
            server.send_line(":irc.test 366 VarnTest #c :End of NAMES list.")
            # Kicked, then joining again once the JOIN is sent, then joined.
            self.wait_value(v, "$chan(#c).status", "joined")
            server.send_line(":Other!o@h KICK #c VarnTest :out")
            self.wait_value(v, "$chan(#c).status", "kicked")
            mark = server.mark()
            self.assertEqual(v.cmd("/join #c"), 1)
            server.wait_for_line(lambda l: l.upper().startswith("JOIN #C"), 15, since=mark)
            self.assertEqual(v.eval("$chan(#c).status"), (1, "joining"))
            server.send_line(":VarnTest!u@127.0.0.1 JOIN :#c")
            server.send_line(":irc.test 353 VarnTest = #c :VarnTest @Other +Voiced")
            server.send_line(":irc.test 366 VarnTest #c :End of NAMES list.")
            self.wait_value(v, "$chan(#c).status", "joined")
            self.wait_value(v, "$nick(#c,0)", "3")
            self.check_table(v, [
                ("$nick(#c,other)", "Other"),
                ("$nick(#c,VOICED).pnick", "+Voiced"),
                ("$nick(#c,Other,+)", ""),
                ("$nick(#c,nobody)", ""),
                ("$opnick(#c,other)", "Other"),
                ("$vnick(#c,other)", ""),
                ("$nick(#c,1)", "Other"),
                ("$nick(#zz,1)", ""),
            ])
            # A negative count is refused, and the line stops there.
            for text in ("$nick(#c,-1)", "$vnick(#c,-2)"):
                self.assertEqual(v.cmd("/clear -s"), 1)
                self.assertEqual(v.cmd("//echo -s got " + text + " | echo -s went on"), 0, text)
                count = int(v.eval("$line(Status Window,0)")[1])
                lines = [v.eval("$line(Status Window,%d)" % n)[1] for n in range(1, count + 1)]
                self.assertIn("* Invalid parameters: " + text.split("(")[0], lines, text)
                self.assertFalse([l for l in lines if "got" in l or "went on" in l], lines)
            self.assertEqual(v.close(), 0)

    def test_the_frame_in_the_tray_says_so(self):
        v = self.launch(ini=INI)
        self.check_table(v, [("$appstate", "normal"), ("$window(-2).state", "normal"),
                             ("$window(-2).icon", "off")])
        # Hidden in the tray: the state says "tray" and the main window's icon is on.
        self.assertEqual(v.cmd("/showvarn -t"), 1)
        self.wait_value(v, "$appstate", "tray")
        self.check_table(v, [("$window(-2).state", "tray"), ("$window(-2).icon", "on")])
        # Restored, it is a normal window again; with the tray icon removed .icon is off.
        self.assertEqual(v.cmd("/showvarn -r"), 1)
        self.wait_value(v, "$appstate", "normal")
        self.assertEqual(v.cmd("/tray off"), 1)
        self.wait_value(v, "$window(-2).icon", "off")
        self.assertEqual(v.eval("$window(@none).icon"), (1, ""))
        self.assertEqual(v.close(), 0)

    def test_a_frame_stored_minimised_starts_and_stays_minimised(self):
        # The frame's stored state 1 with the placement remembered: it opens minimised, a
        # window opened meanwhile does not restore it, and the exit stores the state again.
        v = self.launch(ini={"options": {"n7": "0", "n5": "1"},
                             "windows": {"main": "100,600,100,400,1"}})
        self.check_table(v, [("$window(-2).state", "minimized"), ("$appstate", "minimized")])
        self.assertEqual(v.cmd("/query bob"), 1)
        self.wait_value(v, "$window(bob)", "bob")
        self.check_table(v, [("$window(-2).state", "minimized")])
        self.assertEqual(v.close(), 0)
        main = varn_e2e.read_ini(v.ini).get("windows", "main")
        self.assertEqual(main.split(",")[4], "1", main)

    def test_a_property_it_does_not_know_gives_the_plain_value(self):
        v = self.launch(ini={"options": {"n7": "0"},
                             "highlight": {"n0": "3,0,0,0,,,hello,w*"}})
        for line in ("/notify Bob a note", "/.timerwait -o 0 100 noop", "/window @plain"):
            self.assertEqual(v.cmd(line), 1, line)
        rows = [
            # the identifier, with a known property, and the plain value
            ("$notify(1)", ".note", "a note", "Bob"),
            ("$notify(bob)", ".note", "a note", "Bob"),
            ("$timer(wait)", ".com", "noop", "wait"),
            ("$timer(1)", ".type", "offline", "wait"),
            ("$highlight(1)", ".color", "3", "hello,w*"),
            ("$window(@plain)", ".mdi", "$true", "@plain"),
        ]
        for text, known, value, plain in rows:
            self.assertEqual(v.eval(text), (1, plain), text)
            self.assertEqual(v.eval(text + known), (1, value), text + known)
            self.assertEqual(v.eval(text + ".nosuch"), (1, plain), text + ".nosuch")
        self.assertEqual(v.cmd("/timerwait off"), 1)
        self.assertEqual(v.close(), 0)

    def test_lock_tells_what_the_options_lock(self):
        key = "HKCU\\Software\\Varn"
        self.addCleanup(varn_e2e.wine_reg, "delete", key, "/f")
        v = varn_e2e.Varn("test_lock_tells_what_the_options_lock", INI)
        self.addCleanup(v.kill)
        # No password; channels limited to #allowed, and /dll switched off (2 + 128).
        for name, value in (("LockOptions", "0,130"), ("Channels", "#allowed")):
            r = varn_e2e.wine_reg("add", key + "\\" + name, "/ve", "/d", value, "/f")
            self.assertEqual(r.returncode, 0, r.stderr)
        v.start()
        self.check_table(v, [
            ("$lock(channels)", "$true"),
            ("$lock(#allowed)", "$false"),
            ("$lock(#other)", "$true"),
            ("$lock(dll)", "$true"),
            ("$lock(run)", "$false"),
        ])
        self.assertEqual(v.close(), 0)

    def test_polygons_and_their_corner_counts(self):
        v = self.launch(ini=INI)
        self.check_table(v, [
            ("$inpoly(1,1,0,0,5,0,5,5)", "$true"),
            ("$inpoly(9,9,0,0,5,0,5,5)", "$false"),
            # Two triangles of three corners each, overlapping or apart.
            ("$onpoly(3,3,0,0,5,0,5,5,1,0,6,0,6,6)", "$true"),
            ("$onpoly(3,3,0,0,5,0,5,5,20,20,30,20,30,30)", "$false"),
        ])
        # Counts that do not fit the corners given are refused, also when their sum is so
        # large that it would wrap round to the number of parameters.
        for text in ("$inpoly(1,1,0,0,5)", "$onpoly(3,4,0,0,5,0,5,5,1,0,6,0,6,6)",
                     "$onpoly(2147483647,4,1,2,3,4,5,6)",
                     "$onpoly(4,2147483647,1,2,3,4,5,6)"):
            self.assertEqual(v.eval(text), (0, text), text)
        self.assertEqual(v.eval("$calc(1+1)"), (1, "2"))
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
        os.makedirs(os.path.join(v.folder, "sub"))
        with open(os.path.join(v.folder, "sub", "deep.txt"), "wb") as f:
            f.write(FOX)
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
        # No mixer on this machine: /vol gives up without a word and the line goes on; $vol
        # reads 0 and "$false".
        self.assertEqual(v.cmd("//vol -w 5 | echo -s AFTERVOL"), 1)
        self.assertEqual(v.eval("$line(Status Window,$line(Status Window,0))"), (1, "AFTERVOL"))
        self.assertEqual(v.eval("$fline(Status Window,*/vol*,0)"), (1, "0"))
        self.assertEqual(v.eval("$vol(master) $vol(wav).mute"), (1, "0 $false"))
        # A relative folder is searched in the program folder and found files are named by
        # their full path.
        self.assertEqual(v.eval("$findfile(sub,*.txt,0)"), (1, "1"))
        self.assertEqual(v.eval("$findfile(sub,*.txt,1)"), v.eval("$varndir $+ sub\\deep.txt"))
        self.assertEqual(v.eval("$finddir(.,sub,1)"), v.eval("$varndir $+ sub"))
        self.assertEqual(v.close(), 0)

    def test_a_program_in_a_folder_too_deep_for_a_windows_path_keeps_its_own_settings(self):
        v = varn_e2e.Varn("deep", {"options": {"n7": "0"}, "varn": {"nick": "DeepNick"}})
        self.addCleanup(v.kill)
        # Its full path is well over 259 characters.
        deep = os.path.join(v.folder, *["a folder with a long name %02d" % i for i in range(9)])
        os.makedirs(deep)
        for name in ("varn.exe", "varn.ini", "logs", "sounds"):
            shutil.move(os.path.join(v.folder, name), os.path.join(deep, name))
        self.assertGreater(len("Z:" + os.path.join(deep, "varn.ini")), 300)
        windows_ini = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "varn.ini")
        v.folder, v.ini = deep, os.path.join(deep, "varn.ini")
        v.start()
        self.check_table(v, [
            ("$me", "DeepNick"),
            ("$isfile($varnini)", "$true"),
            ("$readini($varnini,varn,nick)", "DeepNick"),
            # the program's own file is named whole, in a form the file functions take
            ("$isfile($varnexe)", "$true"),
            ("$nopath($varnexe)", "varn.exe"),
        ])
        # What the program writes goes into the file beside it, and nowhere else.
        self.assertEqual(v.cmd("/nick Deeper"), 1)
        self.assertEqual(varn_e2e.read_ini(v.ini).get("varn", "nick"), "Deeper")
        self.assertEqual(v.close(), 0)
        self.assertFalse(os.path.exists(windows_ini))

    def test_sfile_shows_its_button_text(self):
        v = self.launch(ini=INI)
        rows = [
            # the identifier, the dialog's title, the text of its OK button
            ("$sfile($varndir,Choose a file,&Pick)", "Varn Choose a file", "&Pick"),
            ("$sfile($varndir,Plain)", "Varn Plain", None),
        ]
        for text, title, button in rows:
            # The dialog is modal: the request waits for it while the test looks at it.
            asked = subprocess.Popen(["wine", varn_e2e.VARNCTL_EXE, "eval", "< " + text + " >"],
                                     env=v.environment(), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, errors="replace")
            try:
                r = v.ctl("dialog", title, "wait")
                self.assertEqual(r.returncode, 0, r.stderr)
                shown = v.ctl("dialog", title, "gettext", 1).stdout.strip()
                if button:
                    self.assertEqual(shown, button, text)
                else:
                    self.assertNotEqual(shown, "", text)
                self.assertEqual(v.ctl("dialog", title, "click", 2).returncode, 0)
                out, err = asked.communicate(timeout=60 * varn_e2e.PATIENCE)
            finally:
                if asked.poll() is None:
                    asked.kill()
            self.assertIn("<  >", out, err)
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
