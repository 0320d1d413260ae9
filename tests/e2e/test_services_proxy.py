"""The proxy client, end to end: the running program reaches ngircd through danted (SOCKS 4
and 5), microsocks (SOCKS 5 with a user name and password) and tinyproxy (HTTP CONNECT,
plain and with Basic authentication), and joins a channel; a scripted proxy shows the
server's first bytes arriving with the proxy's reply, and a refusal."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import service_peers  # noqa: E402
import varn_e2e  # noqa: E402


class ProxyTest(varn_e2e.VarnTest):

    def socks_ini(self, port, method, user="", password=""):
        socks = {"enabled": "yes", "hostname": "127.0.0.1", "port": str(port), "method": method}
        if user:
            socks["userid"] = user
            # The older plain key: moved to the scrambled one at start.
            socks["password"] = password
        # No retries: each attempt through the scripted proxy is the test's own.
        return {"socks": socks, "options": {"n0": "0,0,0,1,60,0", "n2": "0,0"}}

    def join_through(self, proxy_ini, proxy=None):
        """Starts the program with the proxy settings against a fresh ngircd, checks that
        it registers, joins #varn as the peer sees it, and quits."""
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as peer:
            peer.register("Peer")
            peer.send("JOIN #varn")
            peer.wait_for_line(lambda l: " 366 " in l)
            mark = peer.mark()
            v = self.launch(ini=proxy_ini, args=["-s", "127.0.0.1:%d" % server.port,
                                                 "-j", "#varn"])
            service_peers.wait_window(self, v, "*End of MOTD*", 30)
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 20, since=mark)
            mark = peer.mark()
            peer.send("NAMES #varn")
            names = peer.wait_for_line(lambda l: " 353 " in l, 10, since=mark)
            self.assertIn("VarnTest", names.split(":")[-1].split())
            self.assertEqual(service_peers.window_count(v, "*Firewall*"), 0)
            if proxy is not None and "password" in proxy_ini.get("socks", {}):
                ini = varn_e2e.read_ini(v.ini)
                self.assertFalse(ini.has_option("socks", "password"))
                self.assertNotEqual(ini.get("socks", "pass"), proxy_ini["socks"]["password"])
            self.assertEqual(v.cmd("/quit"), 1)
            self.assertEqual(v.close(), 0)
            return v

    def test_danted_socks4_and_socks5(self):
        with service_peers.Danted() as socks:
            for method in ("4", "5"):
                with self.subTest(method=method):
                    self.join_through(self.socks_ini(socks.port, method))

    def test_microsocks_with_user_and_password(self):
        with service_peers.Microsocks("varnuser", "s3cret!") as socks:
            self.join_through(self.socks_ini(socks.port, "5", "varnuser", "s3cret!"), socks)

    def test_tinyproxy_plain_and_with_authentication(self):
        with service_peers.Tinyproxy() as proxy:
            self.join_through(self.socks_ini(proxy.port, "proxy"))
        with service_peers.Tinyproxy(auth=("varnuser", "s3cret")) as proxy:
            self.join_through(self.socks_ini(proxy.port, "proxy", "varnuser", "s3cret"), proxy)

    def test_scripted_proxy_reply_with_server_bytes_and_a_refusal(self):
        with service_peers.ScriptedProxy() as proxy:
            v = self.launch(ini=self.socks_ini(proxy.port, "proxy"))
            self.assertEqual(v.cmd("/firewall"), 1)
            service_peers.wait_window(self, v, "* Firewall is ON Proxy (127.0.0.1 %d)" % proxy.port)
            self.assertEqual(v.cmd("/server 127.0.0.1:6667"), 1)
            proxy.accept()
            self.assertEqual(proxy.expect_until(b"\r\n\r\n"),
                             b"CONNECT 127.0.0.1:6667 HTTP/1.0\r\n\r\n")
            # The reply in two pieces, the second with the server's first line right after it.
            proxy.send(b"HTTP/1.0 200 Conn")
            proxy.send(b"ection established\r\n\r\n:irc.test NOTICE AUTH :*** hello from behind\r\n")
            service_peers.wait_window(self, v, "*hello from behind*")
            self.assertTrue(proxy.expect_until(b"\n").startswith(b"NICK VarnTest"))
            proxy.close_client()
            service_peers.wait_window(self, v, "*** Disconnected")
            self.assertEqual(v.cmd("/disconnect"), 1)

            self.assertEqual(v.cmd("/firewall on 5"), 1)
            self.assertEqual(v.cmd("/server 127.0.0.1:6667"), 1)
            proxy.accept()
            self.assertEqual(proxy.expect(3), b"\x05\x01\x00")
            proxy.send(b"\x05\xff")
            service_peers.wait_window(self, v, "*** Firewall: Unknown method")
            self.assertEqual(v.cmd("/firewall off"), 1)
            service_peers.wait_window(self, v, "* Firewall is OFF")
            self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
