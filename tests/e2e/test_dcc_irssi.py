"""DCC end to end with irssi as the other side, both on a local ngircd: files sent to irssi
and got from it (active and passive offers), resume of a partial file in both directions and
chats opened from either side. Every received file is compared byte for byte."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcc_peers  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

# irssi's waits (not of wait_until) stretched for a loaded machine.
PATIENCE = varn_e2e.PATIENCE

STATUS = dcc_peers.STATUS
IRSSI = "IrssiPeer"


class DccIrssiTest(dcc_peers.DccTest):
    def start(self, server, dcc_fields=None):
        """The program and irssi on the server, each seeing the other."""
        v = self.launch_dcc(server.port, dcc_fields)
        self.ready(v)
        folder = os.path.join(varn_e2e.OUT, self.id().split(".")[-1] + "-peer")
        os.makedirs(folder, exist_ok=True)
        self.peer = dcc_peers.IrssiPeer(server.port, IRSSI, folder, dcc_peers.free_ports(20))
        self.addCleanup(self.peer.close)
        self.peer.wait_screen("End of MOTD", 30 * PATIENCE)
        self.files = folder
        return v

    def var(self, v, name, expected, timeout=30):
        try:
            super().var(v, name, expected, timeout)
        except AssertionError as e:
            self.fail("%s\nirssi:\n%s" % (e, self.peer.screen()[-2500:]))

    def received(self, v, path, size, timeout=60):
        """The bytes of a received file once it has its size; a failure shows both sides."""
        if not varn_e2e.wait_until(lambda: os.path.exists(path) and os.path.getsize(path) >= size,
                                   timeout):
            self.fail("%s never reached %d bytes; status:\n%s\nirssi:\n%s"
                      % (path, size, "\n".join(self.lines(v, STATUS)[-15:]),
                         self.peer.screen()[-2500:]))
        with open(path, "rb") as f:
            return f.read()

    def file_for_peer(self, name, data):
        path = os.path.join(self.files, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_irssi_sends_files(self):
        with irc_peers.Ngircd() as server:
            v = self.start(server, dcc_fields={15: 1})   # an existing file is resumed
            rows = [
                # file name, size, irssi's command
                ("from-irssi.bin", 300000, "/dcc send %s %s"),
                ("passive.bin", 70000, "/dcc send -passive %s %s"),
            ]
            for name, size, command in rows:
                data = dcc_peers.data_of(size, size)
                path = self.file_for_peer(name, data)
                self.peer.type(command % ("VarnTest", path))
                got = self.received(v, os.path.join(self.download, name), size)
                self.assertEqual(data, got, name)
                self.var(v, "%rcvd", "%s %s 127.0.0.1" % (IRSSI, name))

            # A partial file here: the program asks irssi to resume and gets only the rest.
            # The partial bytes differ from the offered file's, so the result shows that
            # they were kept.
            data = dcc_peers.data_of(200000, 5)
            kept = b"\xaa" * 80000
            os.makedirs(self.download, exist_ok=True)
            with open(os.path.join(self.download, "resumed.bin"), "wb") as f:
                f.write(kept)
            self.peer.type("/dcc send VarnTest %s" % self.file_for_peer("resumed.bin", data))
            self.var(v, "%rcvd", "%s resumed.bin 127.0.0.1" % IRSSI, 60)
            got = self.received(v, os.path.join(self.download, "resumed.bin"), len(data))
            self.assertEqual(kept + data[80000:], got)
            self.assertEqual(0, v.close())

    def test_sends_to_irssi(self):
        with irc_peers.Ngircd() as server:
            v = self.start(server)
            data = dcc_peers.data_of(400000, 9)
            path = os.path.join(v.folder, "to-irssi.bin")
            with open(path, "wb") as f:
                f.write(data)
            self.cmd(v, "/dcc send %s %s" % (IRSSI, dcc_peers.wine_path(path)))
            self.var(v, "%sent", "%s to-irssi.bin 127.0.0.1" % IRSSI, 60)
            got = self.received(v, os.path.join(self.peer.download, "to-irssi.bin"), len(data))
            self.assertEqual(data, got)

            # irssi holds a partial copy (of other bytes): it asks to resume and the program
            # sends only the rest.
            data = dcc_peers.data_of(250000, 11)
            kept = b"\x55" * 100000
            path = os.path.join(v.folder, "again.bin")
            with open(path, "wb") as f:
                f.write(data)
            with open(os.path.join(self.peer.download, "again.bin"), "wb") as f:
                f.write(kept)
            self.peer.type("/set dcc_autoget off")
            self.cmd(v, "/dcc send %s %s" % (IRSSI, dcc_peers.wine_path(path)))
            self.peer.wait_screen("]: again.bin", 20 * PATIENCE)
            self.peer.type("/dcc resume VarnTest again.bin")
            self.var(v, "%sent", "%s again.bin 127.0.0.1" % IRSSI, 60)
            got = self.received(v, os.path.join(self.peer.download, "again.bin"), len(data))
            self.assertEqual(kept + data[100000:], got)
            self.assertEqual(0, v.close())

    def test_chats_with_irssi(self):
        with irc_peers.Ngircd() as server:
            v = self.start(server)
            # The program offers; irssi takes chats automatically.
            self.cmd(v, "/dcc chat %s" % IRSSI)
            self.wait_shown(v, "=" + IRSSI, "DCC Chat connection established", 30)
            self.cmd(v, "/msg =%s hello from varn" % IRSSI)
            self.peer.wait_screen("<VarnTest> hello from varn", 30 * PATIENCE)
            self.peer.type("/msg =VarnTest hello from irssi")
            self.var(v, "%chat", "%s =%s hello from irssi" % (IRSSI, IRSSI))
            self.peer.type("/dcc close chat VarnTest")
            self.wait_shown(v, "=" + IRSSI, "DCC Chat with %s closed" % IRSSI, 30)

            # irssi offers; the program takes it.
            self.cmd(v, "/set %chatopen none")
            self.peer.type("/dcc chat VarnTest")
            self.var(v, "%chatopen", "%s 127.0.0.1" % IRSSI)
            self.peer.wait_screen("DCC CHAT connection with VarnTest", 20 * PATIENCE)
            self.peer.type("/msg =VarnTest second chat")
            self.var(v, "%chat", "%s =%s second chat" % (IRSSI, IRSSI))
            self.cmd(v, "/msg =%s answered" % IRSSI)
            self.peer.wait_screen("<VarnTest> answered", 30 * PATIENCE)
            self.assertEqual(0, v.close())


if __name__ == "__main__":
    varn_e2e.main()
