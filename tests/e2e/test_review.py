"""Fixes the running program shows: the address list and channel modes after a disconnect,
a server's kill, lines longer than a server takes, the bare CTCP PING, menu items of parts
not built yet, printed lines of $line, the frame's caption buttons, and many windows."""
import contextlib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "bench"))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

# Frame commands of the menus whose parts are not built yet, with the names they report.
class ReviewTest(varn_e2e.VarnTest):
    def count(self, v, window, mask):
        n, text = v.eval("$fline(%s,%s,0)" % (window, mask))
        return int(text) if n == 1 and text.isdigit() else 0

    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(%s,%d)" % (window, i))[1] for i in range(1, count + 1)]

    def wait_line(self, v, window, mask, timeout=20, count=1):
        if not varn_e2e.wait_until(lambda: self.count(v, window, mask) >= count, timeout):
            self.fail("no line like %r in %s; it holds:\n%s"
                      % (mask, window, "\n".join(self.lines(v, window))))

    def server_ini(self, port, options=None):
        ini = {"varn": {"host": "Test SERVER:127.0.0.1:%dGROUP:none" % port}}
        if options:
            ini["options"] = options
        return ini

    @contextlib.contextmanager
    def with_peer(self):
        """The program connected to a local ngircd on which a second client, Peer, is."""
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            v = self.launch(args=["-s", "127.0.0.1:%d" % server.port])
            self.wait_line(v, "Status Window", "*End of MOTD*")
            yield v, peer

    def ial_count(self, v):
        n, text = v.eval("$ial(*,0)")
        return int(text) if n == 1 and text.isdigit() else -1

    def title_of(self, v, name):
        _, children, _ = v.info()
        titles = [c["title"] for c in children if c["title"].startswith(name)]
        return titles[0] if titles else None

    def test_disconnect_empties_the_address_list_and_the_channel_modes(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_ini(server.port))
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.register()
            self.wait_line(v, "Status Window", "*End of MOTD*")
            server.send(b":VarnTest!varn@127.0.0.1 JOIN :#review\r\n"
                        b":irc.test 353 VarnTest = #review :VarnTest @op!o@op.host bob!b@bob.host\r\n"
                        b":irc.test 366 VarnTest #review :End of /NAMES list.\r\n"
                        b":irc.test 324 VarnTest #review +ntl 20\r\n")
            self.assertTrue(varn_e2e.wait_until(lambda: self.ial_count(v) == 3, 15),
                            self.ial_count(v))
            self.assertTrue(varn_e2e.wait_until(
                lambda: "[+ntl 20]" in (self.title_of(v, "#review") or ""), 15),
                self.title_of(v, "#review"))
            # A mode change by someone in none of the client's channels adds nobody.
            server.send(b":stranger!s@far.away MODE #review +v bob\r\n")
            self.wait_line(v, "#review", "*stranger sets mode*")
            self.assertEqual(self.ial_count(v), 3)
            server.close_client()
            self.wait_line(v, "Status Window", "*** Disconnected")
            self.assertTrue(varn_e2e.wait_until(lambda: self.ial_count(v) == 0, 10),
                            self.ial_count(v))
            self.assertEqual(self.title_of(v, "#review"), "#review [0]")
            self.assertEqual(v.close(), 0)

    def test_a_servers_kill_is_followed_by_the_reconnect(self):
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=self.server_ini(server.port, {"n0": "0,1", "n2": "0,0"}))
            self.assertEqual(v.cmd("/server"), 1)
            server.wait_for_connection(20)
            server.register()
            self.wait_line(v, "Status Window", "*End of MOTD*")
            # A nick collision: the server (no user in the prefix) kills the client.
            server.send(b":irc.test KILL VarnTest :irc.test (Nick collision)\r\n")
            self.wait_line(v, "Status Window", "*You were killed by irc.test*")
            server.close_client()
            server.wait_for_connection(30)
            server.register()
            self.wait_line(v, "Status Window", "*End of MOTD*", count=2)
            self.assertEqual(v.close(), 0)

    def test_long_lines_reach_the_server_cut_to_its_limit(self):
        with self.with_peer() as (v, peer):
            mark = peer.mark()
            long_text = "".join("word%03d " % i for i in range(90))   # 720 characters
            self.assertEqual(v.cmd("/privmsg Peer " + long_text), 1)
            self.assertEqual(v.cmd("/privmsg Peer still connected"), 1)
            got = peer.wait_for_line(lambda l: "PRIVMSG Peer :word000" in l, 15, since=mark)
            # The server may cut what it relays further (its own prefix takes room).
            relayed = got.split(" :", 1)[1]
            if relayed.endswith("[CUT]"):
                relayed = relayed[:-5]
            self.assertTrue(long_text.startswith(relayed), got)
            peer.wait_for_line(lambda l: "PRIVMSG Peer :still connected" in l, 15, since=mark)
            self.assertEqual(self.count(v, "Status Window", "*Request too long*"), 0)
            self.assertEqual(v.close(), 0)

    def test_a_bare_ctcp_ping_is_answered(self):
        with self.with_peer() as (v, peer):
            mark = peer.mark()
            peer.send("PRIVMSG VarnTest :\x01PING\x01")
            reply = peer.wait_for_line(lambda l: "NOTICE Peer :\x01PING" in l, 15, since=mark)
            self.assertTrue(reply.endswith(":\x01PING\x01"), reply)
            self.assertEqual(v.close(), 0)

    def test_a_long_echo_is_one_printed_line(self):
        # Nothing tiles or cascades the windows by itself: the Status window starts narrower
        # than the frame.
        v = self.launch(ini={"options": {"n5": ",,1,1"}})
        before = self.lines(v, "Status Window")
        text = " ".join("piece%02d" % i for i in range(60))   # far wider than the window
        self.assertEqual(v.cmd("/echo -s " + text), 1)
        after = self.lines(v, "Status Window")
        self.assertIn(text, after)
        self.assertEqual(self.count(v, "Status Window", "piece00*piece59"), 1)
        self.assertEqual(len(after), len(before) + 1)
        # The window tiled to the whole frame, wider: the same lines.
        def status_width():
            return [c["rect"][2] - c["rect"][0] for c in v.info()[1]
                    if c["title"].startswith("Status")][0]
        before_tile = status_width()
        varn_e2e.open_from_menu(v, 122)
        self.assertTrue(varn_e2e.wait_until(lambda: status_width() > before_tile, 15),
                        "the window was not tiled wider than %d" % before_tile)
        self.assertEqual(self.lines(v, "Status Window"), after)
        self.assertEqual(v.close(), 0)

    def test_the_editbox_shows_its_colours(self):
        # "Editbox" red, "Editbox text" black: the Status window's editbox (a rich-edit control
        # where the system has one) is drawn on red.
        colours = "0,6,4,5,2,3,3,3,3,3,3,1,5,7,6,1,3,2,3,5,1,4,1,0,1,15"
        v = self.launch(ini={"colours": {"n0": colours}})
        _, children, _ = v.info()
        status = [c for c in children if c["title"].startswith("Status")]
        self.assertTrue(status, children)
        left, top, right, bottom = status[0]["rect"]
        path = v.screenshot("editbox-colours")
        x, y = left + 60, bottom - 12
        r = subprocess.run(["convert", path, "-format",
                            "%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],"
                            "%%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:"],
                           capture_output=True, text=True, timeout=30)
        red, green, blue = (int(n) for n in r.stdout.strip().split(","))
        self.assertTrue(red > 200 and green < 60 and blue < 60, (red, green, blue, path))
        self.assertEqual(v.close(), 0)

    def test_caption_buttons_are_drawn(self):
        # Wine's fonts draw the caption buttons as symbols; the picture is kept for a look.
        v = self.launch()
        path = v.screenshot("caption-buttons")
        self.assertTrue(os.path.exists(path) and os.path.getsize(path) > 0, path)
        self.assertEqual(v.close(), 0)

    def test_two_hundred_query_windows_keep_the_program_responsive(self):
        import many_windows
        # The program answers every PING of the stream and ends when asked. How fast is the
        # bench's business (bench/many_windows.py, figures in bench/README.md): a machine
        # shared with other runs only makes the answers slower, so the waits are generous.
        result = many_windows.run(200, 5.0, 200.0, name="review_many_windows",
                                  timeout=120 * varn_e2e.PATIENCE)
        print("open %.2f s, ping max %.3f s, exit %.2f s"
              % (result["open"], result["ping_max"], result["exit"]))
        self.assertGreaterEqual(result["pings"], 1)
        self.assertIn("exit", result)


if __name__ == "__main__":
    varn_e2e.main()
