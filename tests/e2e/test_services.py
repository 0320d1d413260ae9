"""The side services, end to end: the notify list with ISON (ngircd) and with WATCH (a
scripted server), finger both ways (the system's finger server, and the program's own
answering a client), the ident server answering, /dns, and flood protection holding a line
back until the server has caught up."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import service_peers  # noqa: E402
import varn_e2e  # noqa: E402
from service_peers import options_line, wait_window, window_count, window_lines  # noqa: E402

# [options] n1 fields of the services: 24 notify on, 28 ident only while connecting,
# 29 finger server, 30 show finger requests.
N1_FIELDS = 33


class ServicesTest(varn_e2e.VarnTest):

    def test_notify_with_ison_on_ngircd(self):
        ini = {"notify": {"n0": "Peer NOTE:a friend", "n1": "+Ghost"},
               "options": {"n0": "0", "n1": options_line({0: 1, 24: 1, 28: 1}, N1_FIELDS)}}
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            wait_window(self, v, "*** Peer is on IRC*[a friend]", 30)
            self.assertEqual(v.eval("$notify(0)"), (1, "2"))
            self.assertEqual(v.eval("$notify(2)"), (1, "Ghost"))
            self.assertEqual(v.eval("$notify(peer).ison"), (1, "$true"))
            self.assertEqual(v.eval("$notify(Peer).note"), (1, "a friend"))
            self.assertEqual(v.eval("$notify(Ghost).whois"), (1, "$true"))
            self.assertEqual(v.eval("$notify(Ghost).ison"), (1, "$false"))
            # The list is edited with /notify.
            self.assertEqual(v.cmd("/notify Other someone"), 1)
            wait_window(self, v, "*** Added Other to notify list")
            self.assertEqual(v.cmd("/notify other"), 1)
            wait_window(self, v, "* /notify: other is already in list")
            self.assertEqual(v.cmd("/notify -r Other"), 1)
            wait_window(self, v, "*** Removed Other from notify list")
            self.assertEqual(v.cmd("/notify -r Other"), 1)
            wait_window(self, v, "* /notify: Other not in list")
            # The next poll (30 seconds) finds that Peer has gone.
            peer.close("bye")
            wait_window(self, v, "*** Peer has left IRC [a friend]", 90)
            wait_window(self, v, "*** No one in your notify list is on IRC", 5)
            self.assertEqual(v.eval("$notify(Peer).ison"), (1, "$false"))
            self.assertEqual(v.cmd("/notify off"), 1)
            wait_window(self, v, "*** Notify is OFF")
            self.assertEqual(v.cmd("/quit"), 1)
            self.assertEqual(v.close(), 0)
            saved = varn_e2e.read_ini(v.ini)
            self.assertEqual(saved.get("notify", "n0"), "Peer NOTE:a friend")
            self.assertEqual(saved.get("notify", "n1"), "+Ghost")

    def test_notify_with_watch_on_a_scripted_server(self):
        ini = {"notify": {"n0": "Peer", "n1": "Ghost"},
               "options": {"n1": options_line({0: 1, 24: 1, 28: 1}, N1_FIELDS)}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(20)
            server.wait_for_line("USER ", 20)
            burst = irc_peers.welcome_burst("VarnTest").replace(
                b" 375 ", b" 005 VarnTest WATCH=128 :are supported\r\n:irc.test 375 ", 1)
            server.send(burst)
            self.assertEqual(server.wait_for_line("WATCH", 20), "WATCH C +Peer +Ghost")
            server.send(b":irc.test 604 VarnTest Peer pu peer.example 1700000000 :is online\r\n"
                        b":irc.test 605 VarnTest Ghost * * 0 :is offline\r\n"
                        b":irc.test 607 VarnTest :End of WATCH l\r\n")
            wait_window(self, v, "*** Peer is on IRC (pu@peer.example)")
            self.assertEqual(v.cmd("/notify Third"), 1)
            self.assertEqual(server.wait_for_line("WATCH +", 10), "WATCH +Third")
            server.send(b":irc.test 601 VarnTest Peer pu peer.example 1700000100 :logged offline\r\n")
            wait_window(self, v, "*** Peer has left IRC")
            self.assertFalse([l for l in server.lines() if l.startswith("ISON")])
            self.assertEqual(v.close(), 0)

    def test_finger_both_ways(self):
        folder_file = "finger.txt"
        ini = {"options": {"n1": options_line({0: 1, 24: 1, 28: 1, 29: 1, 30: 1}, N1_FIELDS)},
               "files": {"finger": folder_file}}
        server_port = irc_peers.free_port()
        with service_peers.Fingerd() as fingerd:
            # The program's finger client and server use one port setting: first the client
            # against the system's finger server.
            ini["ports"] = {"finger": str(fingerd.port)}
            v = self.launch(ini=ini)
            self.assertEqual(v.cmd("/finger root@127.0.0.1"), 1)
            # The Finger window is narrow: its lines wrap, so the text is read as one.
            text = varn_e2e.wait_until(
                lambda: "".join(window_lines(v, "Finger Window")).count("End of finger session")
                and "".join(window_lines(v, "Finger Window")), 20)
            self.assertTrue(text, window_lines(v, "Finger Window"))
            self.assertTrue(text.startswith("Trying 127.0.0.1Attempting to finger root@127.0.0.1"),
                            text)
            self.assertIn("Login: root", text)
            # The answer's TABs are expanded to 8-column stops.
            self.assertNotIn("\t", text)
            login = text.index("Login: root")
            self.assertEqual((text.index("Name: root") - login) % 8, 0, text)
            # (The query line about a host itself is checked against a scripted peer in
            # test_connection_commands.)
            self.assertEqual(v.close(), 0)
        # Then the program's server, asked by a client of the test.
        with open(os.path.join(v.folder, folder_file), "w", newline="\n") as f:
            f.write("[default]\nNobody here by that name.\n[varn]\nVarn is listening.\n\n"
                    "$ Nick: $me\n\n\n")
        ini["ports"] = {"finger": str(server_port)}
        v2 = varn_e2e.Varn(self.id().split(".")[-1] + "_server", ini)
        self.addCleanup(v2.kill)
        with open(os.path.join(v2.folder, folder_file), "w", newline="\n") as f:
            f.write("[default]\nNobody here by that name.\n[varn]\nVarn is listening.\n\n"
                    "$ Nick: $me\n\n\n")
        v2.start()
        self.assertTrue(irc_peers.wait_for_port(server_port, 20))
        self.assertEqual(service_peers.ask(server_port, "varn\r\n"),
                         b"Varn is listening.\n\nNick: VarnTest\n")
        self.assertEqual(service_peers.ask(server_port, "someone\r\n"),
                         b"Nobody here by that name.\n")
        wait_window(self, v2, "* Finger server query [varn] by 127.0.0.1")
        self.assertEqual(v2.close(), 0)

    def test_ident_answers_about_its_own_connection(self):
        ident_port = irc_peers.free_port()
        ini = {"ident": {"active": "yes", "userid": "joe two", "system": "UNIX",
                         "port": str(ident_port)},
               "options": {"n1": options_line({0: 1, 24: 1, 27: 1, 28: 0}, N1_FIELDS)}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(20)
            server.register()
            wait_window(self, v, "*End of MOTD*")
            with server._client_lock:
                client_port = server._client.getpeername()[1]
            request = "%d, %d\r\n" % (client_port, server.port)
            self.assertEqual(service_peers.ask(ident_port, request),
                             ("%d, %d : USERID : UNIX : joe\r\n" % (client_port, server.port)).encode())
            wait_window(self, v, "*** Identd request from 127.0.0.1")
            # Anything but a question about its own connection is closed without a word.
            for other in ("%d, %d\r\n" % (client_port, server.port + 1), "hello\r\n",
                          "%d, %d%s\r\n" % (client_port, server.port, " " * 20)):
                self.assertEqual(service_peers.ask(ident_port, other), b"", other)
            self.assertEqual(v.cmd("/identd off"), 1)
            wait_window(self, v, "*** Identd is OFF")
            self.assertFalse(irc_peers.wait_for_port(ident_port, 2))
            self.assertEqual(v.cmd("/identd on sam"), 1)
            wait_window(self, v, "*** Identd is ON (sam)")
            self.assertTrue(irc_peers.wait_for_port(ident_port, 10))
            self.assertEqual(v.close(), 0)

    def test_dns_of_a_name_an_address_and_a_name_that_does_not_resolve(self):
        # A DNS event line shows what its identifiers read.
        v = varn_e2e.Varn(self.id().split(".")[-1],
                          {"rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "dns.vrn"}})
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "dns.vrn"), "w", newline="\r\n") as f:
            f.write("on 1:DNS:echo -s dns event < $+ $naddress $+ > < $+ $iaddress $+ >"
                    " < $+ $raddress $+ > < $+ $address $+ >\n")
        v.start()
        self.assertEqual(v.cmd("/dns"), 1)
        wait_window(self, v, "* /dns: no addresses being resolved")
        for target in ("localhost", "127.0.0.1", "varn-nothing.invalid"):
            self.assertEqual(v.cmd("/dns " + target), 1)
        wait_window(self, v, "*** Resolved localhost to 127.0.0.1")
        wait_window(self, v, "*** Resolved 127.0.0.1 to ?*")
        wait_window(self, v, "*** Unable to resolve varn-nothing.invalid", 30)
        lines = [l for l in window_lines(v) if l.startswith("*** Resolved") or l.startswith("*** Unable")]
        self.assertEqual(len(lines), 3, lines)
        self.assertTrue(lines[0].startswith("*** Resolved localhost"), lines)
        events = [l for l in window_lines(v) if l.startswith("dns event")]
        self.assertEqual(events[0], "dns event <localhost> <127.0.0.1> <127.0.0.1> <127.0.0.1>")
        # The reverse lookup: the host name found is the name, the address looked up the
        # address.
        host = events[1].split("<")[1].split(">")[0]
        self.assertTrue(host, events)
        self.assertEqual(events[1], "dns event <%s> <127.0.0.1> <%s> <127.0.0.1>" % (host, host))
        self.assertEqual(events[2], "dns event <varn-nothing.invalid> <> <> <>")
        self.assertEqual(v.close(), 0)

    def test_flood_protection_holds_an_answer_until_the_check_returns(self):
        # A long finger reply text: the answer alone passes the trigger.
        ini = {"text": {"finger": "plan " + "x" * 250}}
        with irc_peers.ScriptedServer() as server:
            v = self.launch(ini=ini, args=["-s", "127.0.0.1:%d" % server.port])
            server.wait_for_connection(20)
            server.register()
            wait_window(self, v, "*End of MOTD*")
            self.assertEqual(v.cmd("/flood 100"), 1)
            wait_window(self, v, "*** Flood protection is ON")
            wait_window(self, v, "*** Trigger: 100? Queue: 30? User: 10? Ignore: 0")
            # The counters start when the server first speaks: a line sent since gives them
            # bytes, and the answer would pass the trigger: it is held and the check goes out
            # instead.
            self.assertEqual(v.cmd("/raw PRIVMSG #x :first"), 1)
            server.wait_for_line("PRIVMSG #x :first", 10)
            mark = server.mark()
            server.send(b":bob!b@bob.example PRIVMSG VarnTest :\x01FINGER\x01\r\n")
            self.assertEqual(server.wait_for_line("NOTICE VarnTest", 10, since=mark),
                             "NOTICE VarnTest :FLOODCHECK")
            time.sleep(1.5)
            self.assertFalse([l for l in server.lines()[mark:] if l.startswith("NOTICE bob")])
            self.assertEqual(v.cmd("/flood"), 1)
            wait_window(self, v, "*** 1 messages waiting in queue")
            # A typed line is never held.
            self.assertEqual(v.cmd("/raw PRIVMSG #x :typed"), 1)
            server.wait_for_line("PRIVMSG #x :typed", 10, since=mark)
            # The check comes back: the answer goes, and the check is not shown.
            server.send(b":VarnTest!varn@client.example NOTICE VarnTest :FLOODCHECK\r\n")
            answer = server.wait_for_line("NOTICE bob", 10, since=mark)
            self.assertTrue(answer.startswith("NOTICE bob :\x01FINGER Varn Test"), answer)
            self.assertTrue(answer.endswith("x)\x01"), answer)
            self.assertEqual(window_count(v, "*FLOODCHECK*"), 0)
            self.assertEqual(v.cmd("/flood off"), 1)
            wait_window(self, v, "*** Flood protection is OFF")
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
