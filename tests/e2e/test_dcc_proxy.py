"""DCC through the proxy, end to end: with the firewall on for DCC, gets and accepted chats
reach their peers through danted's SOCKS 5 CONNECT; sends, chat offers and the answer to a
passive offer are offered at the address and port where danted listens for the peer (BIND),
with a token; a peer's DCC Server is reached through the proxy too. Every file is compared
byte for byte, every CTCP line as it stands, and danted's own log shows which connections
went through it. The failures: test_dcc_proxy_failures.py."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import varn_e2e  # noqa: E402

# Waits of the peers (not of wait_until) stretched for a loaded machine.
PATIENCE = varn_e2e.PATIENCE

LOOPBACK = dcc_peers.LOOPBACK
ctcp = dcc_peers.ctcp
data_of = dcc_peers.data_of
wine_path = dcc_peers.wine_path


class DccProxyTest(dcc_peers.ProxyDccTest):

    def test_get_and_chat_connect_through_the_proxy(self):
        with self.through_danted() as (server, socks, v):

            data = data_of(60000, 5)
            peer = dcc_peers.SenderPeer(data)
            self.offer(server, "bob", "DCC SEND proxied.bin %d %d %d" % (LOOPBACK, peer.port, len(data)))
            self.peer_done(v, peer, "the get through the proxy")
            path = os.path.join(self.download, "proxied.bin")
            self.assertEqual(data, self.file_bytes(path, size=len(data)))
            self.assertEqual(len(data), peer.acks[-1])
            self.var(v, "%rcvd", "bob proxied.bin 127.0.0.1")
            self.assertTrue(socks.connected_to(peer.port), socks.output())

            chat = dcc_peers.ChatPeer(listen=True)
            self.offer(server, "carol", "DCC CHAT chat %d %d" % (LOOPBACK, chat.port))
            self.assertTrue(chat.connected(30 * PATIENCE))
            self.wait_shown(v, "=carol", "DCC Chat connection established")
            self.assertTrue(self.shown(v, "=carol", "Contacting firewall..."))
            chat.send("through the proxy\r\n")
            self.var(v, "%chat", "carol =carol through the proxy")
            mark = chat.mark()
            self.cmd(v, "/msg =carol and back")
            chat.wait_lines(mark, lambda l: l == "and back", 20 * PATIENCE)
            self.assertTrue(socks.connected_to(chat.port), socks.output())
            chat.close()
            self.assertEqual(0, v.close())

    def test_offers_where_the_proxy_listens(self):
        with self.through_danted() as (server, socks, v):

            # A send: the notice and the offer name danted's listening port, with a token.
            data = data_of(50000, 9)
            self.cmd(v, "/dcc send bob %s" % wine_path(self.write_file(v, "bound.bin", data)))
            self.assertEqual("NOTICE bob :DCC Send bound.bin (127.0.0.1)",
                             server.wait_for_line("NOTICE bob :DCC Send", 30))
            line = self.sent_ctcp(server, "DCC SEND bound.bin")
            m = re.fullmatch(r"PRIVMSG bob :\x01DCC SEND bound.bin 2130706433 (\d+) 50000 (\d+)\x01",
                             line)
            self.assertTrue(m, line)
            port, send_token = int(m.group(1)), int(m.group(2))
            self.assertTrue(socks.bound(port), socks.output())
            self.assertTrue(0 < send_token < 2 ** 31)
            receiver = dcc_peers.ReceiverPeer(port, len(data))
            self.peer_done(v, receiver, "the send through the proxy")
            self.assertEqual(data, bytes(receiver.received))
            self.var(v, "%sent", "bob bound.bin 127.0.0.1")

            # A resume that carries the offer's token is matched to that send.
            data = data_of(20000, 4)
            self.cmd(v, "/dcc send bob %s" % wine_path(self.write_file(v, "again.bin", data)))
            line = self.sent_ctcp(server, "DCC SEND again.bin")
            m = re.fullmatch(r"PRIVMSG bob :\x01DCC SEND again.bin 2130706433 (\d+) 20000 (\d+)\x01",
                             line)
            self.assertTrue(m, line)
            port, token = int(m.group(1)), m.group(2)
            self.offer(server, "bob", "DCC RESUME again.bin %d 6000 %s" % (port, token))
            self.assertEqual("PRIVMSG bob :" + ctcp("DCC ACCEPT file.ext %d 6000" % port),
                             self.sent_ctcp(server, "DCC ACCEPT"))
            receiver = dcc_peers.ReceiverPeer(port, len(data), start=6000)
            self.peer_done(v, receiver, "the resumed send through the proxy")
            self.assertEqual(data[6000:], bytes(receiver.received))

            # A chat offer.
            self.cmd(v, "/dcc chat carol")
            self.assertEqual("NOTICE carol :DCC Chat (127.0.0.1)",
                             server.wait_for_line("NOTICE carol :DCC Chat", 30))
            line = self.sent_ctcp(server, "DCC CHAT")
            m = re.fullmatch(r"PRIVMSG carol :\x01DCC CHAT chat 2130706433 (\d+) (\d+)\x01", line)
            self.assertTrue(m, line)
            self.assertNotEqual(send_token, int(m.group(2)))
            self.assertTrue(socks.bound(int(m.group(1))), socks.output())
            self.assertEqual(["Contacting firewall...", "Waiting for acknowledgement..."],
                             [l for l in self.lines(v, "=carol") if l.endswith("...")])
            chat = dcc_peers.ChatPeer()
            chat.connect(int(m.group(1)))
            self.wait_shown(v, "=carol", "DCC Chat connection established")
            mark = chat.mark()
            self.cmd(v, "/msg =carol over the bound port")
            chat.wait_lines(mark, lambda l: l == "over the bound port", 20 * PATIENCE)
            chat.send("and in again\n")
            self.var(v, "%chat", "carol =carol and in again")
            chat.close()

            # A passive offer: the answer names where danted listens, with the offer's token.
            data = data_of(7000, 2)
            self.offer(server, "dave", "DCC SEND passive.bin %d 0 7000 77" % LOOPBACK)
            line = self.sent_ctcp(server, "DCC SEND passive.bin")
            m = re.fullmatch(r"PRIVMSG dave :\x01DCC SEND passive.bin 2130706433 (\d+) 7000 77\x01",
                             line)
            self.assertTrue(m, line)
            self.assertTrue(socks.bound(int(m.group(1))), socks.output())
            sender = dcc_peers.SenderPeer(data, listen=False)
            sender.connect(int(m.group(1)))
            self.peer_done(v, sender, "the passive get through the proxy")
            self.assertEqual(data, self.file_bytes(os.path.join(self.download, "passive.bin"),
                                                   size=len(data)))
            self.var(v, "%rcvd", "dave passive.bin 127.0.0.1")
            self.assertEqual(0, v.close())

    def test_dcc_server_reached_through_the_proxy(self):
        with self.through_danted() as (server, socks, v):

            data = data_of(30000, 6)
            path = self.write_file(v, "served.bin", data)
            peer = dcc_peers.DccServerPeer(b"121 dave 0\n", size=len(data))
            self.cmd(v, "/dcc send 127.0.0.1:%d %s" % (peer.port, wine_path(path)))
            self.peer_done(v, peer, "the send to a DCC Server through the proxy")
            self.assertEqual("120 VarnTest 30000 served.bin", peer.request)
            self.assertEqual(data, bytes(peer.received))
            self.var(v, "%sent", "dave served.bin 127.0.0.1")
            self.assertTrue(socks.connected_to(peer.port), socks.output())

            peer = dcc_peers.DccServerPeer(b"101 erin\nhi from the server\n", until=b"back\n")
            self.cmd(v, "/dcc chat 127.0.0.1:%d" % peer.port)
            # The line is erin's (the window keeps the name it was opened with).
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("%chat")[1].endswith(" hi from the server"), 30))
            self.assertTrue(v.eval("%chat")[1].startswith("erin "), v.eval("%chat")[1])
            self.cmd(v, "/msg =erin back")
            self.peer_done(v, peer, "the chat with a DCC Server through the proxy")
            self.assertEqual("100 VarnTest", peer.request)
            self.assertEqual(b"back\n", bytes(peer.received))
            self.assertTrue(socks.connected_to(peer.port), socks.output())
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
