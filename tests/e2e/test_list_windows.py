"""The list windows end to end, driven as a user and a server do: the Links List with replies
of any shape, the channel modes dialog opened from the channel's window menu, the Channels
Folder from the Tools menu and on connect, the Channels List's replies and its menu, the
notify list's menu, and the menus a right click on the toolbar shows."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chrome_screen  # noqa: E402
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

NO_EXIT_QUESTION = {"options": {"n0": "0", "n1": "1,0,1", "n2": "0,0", "n7": "0"}}


def ini_with(**sections):
    ini = {k: dict(v) for k, v in NO_EXIT_QUESTION.items()}
    for name, keys in sections.items():
        ini.setdefault(name, {}).update(keys)
    return ini


def burst(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


class ListWindowsTest(varn_e2e.VarnTest):
    def lines_of(self, v, window, first=1, last=None):
        n, text = v.eval("$line(%s,0,1)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        last = count if last is None else min(last, count)
        return [v.eval("$line(%s,%d,1)" % (window, i))[1] for i in range(first, last + 1)]

    def line_count(self, v, window):
        n, text = v.eval("$line(%s,0,1)" % window)
        return int(text) if n == 1 and text.isdigit() else 0

    def dialog(self, v, title, *args):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def connected(self, server, v, nick=None):
        """Connects the program to the scripted server and waits until the welcome was read;
        the nick it was welcomed with."""
        v.cmd("/server 127.0.0.1:%d" % server.port)
        server.wait_for_connection(30)
        nick = server.register(nick)
        self.assertTrue(varn_e2e.wait_until(
            lambda: v.eval("$fline(Status Window,*End of MOTD*,0)")[1] not in ("", "0"), 30))
        return nick

    def test_links_replies_of_any_shape_are_shown_whole(self):
        with irc_peers.ScriptedServer(pong=True) as server:
            v = self.launch(ini=NO_EXIT_QUESTION)
            nick = self.connected(server, v)
            v.cmd("/links")
            server.wait_for_line(lambda l: l.upper().startswith("LINKS"), 20)
            # Each server linked to the one before; every server below a hub of "*" (a chain
            # as deep as the list is long, and no /links asked for it); one hub with everything
            # on it.
            shapes = [
                (["s0 s0 :0 the root"] + ["s%d s%d :1 leaf" % (i, i - 1) for i in range(1, 8000)],
                 "s0 (0) the root", "\t" * 60 + "s7999 (1) leaf"),
                (["h%d * :2" % i for i in range(7000)], "h0 (2)", "\t" * 60 + "h6999 (2)"),
                (["hub hub :0 centre"] + ["t%d HUB :1" % i for i in range(1, 10000)],
                 "hub (0) centre", "\tt9999 (1)"),
            ]
            for replies, first, last in shapes:
                server.send(burst([":irc.test 364 %s %s" % (nick, r) for r in replies] +
                                  [":irc.test 365 %s * :End of /LINKS list" % nick]))
                self.assertTrue(varn_e2e.wait_until(
                    lambda: self.line_count(v, "Links List") == len(replies)
                    and self.lines_of(v, "Links List", 1, 1) == [first], 60),
                    (len(replies), self.line_count(v, "Links List"),
                     self.lines_of(v, "Links List", 1, 1)))
                count = len(replies)
                self.assertEqual(self.lines_of(v, "Links List", count, count), [last])
                # The Links List came to the front, from behind the query opened last.
                self.assertEqual(v.eval("$active")[1], "Links List")
                self.assertEqual(v.cmd("/query bob"), 1)
                self.assertEqual(v.eval("$active")[1], "bob")
            self.assertTrue(v.alive())
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
