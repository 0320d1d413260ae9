"""Agent characters, their speech of IRC messages and voice commands, end to end, against the
stand-ins of the agent server and the voice-command recogniser (tests/e2e/agent_standin),
which the test registers in its own Wine prefix. The stand-ins write every call they get into
a log file; the test reads it, and drives their notifications through a hook file."""
import os
import re
import shutil
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

STATUS = "Status Window"
CHANNEL = "#agents"
STANDIN = os.path.join(os.path.dirname(os.path.abspath(varn_e2e.VARNCTL_EXE)), "varn_standin.dll")
CLASSES = [
    "{D45FD2FC-5C6E-11D1-9EC1-00C04FD7081F}",  # the agent server
    "{6D40D820-0BA7-11CE-A166-00AA004CD65C}",  # the voice-command recogniser
    "{E02D16C0-C743-11CD-80E5-00AA003E4B50}",  # its engine modes
]
OPTIONS = "Varn Options"
OPTIONS_LIST = 104
CMD_OPTIONS = 102
SPEECH, EVENTS, LEXICON = "IRC Agent Speech", "IRC Agent Events", "IRC Agent Lexicon"
AG_CHAR, AG_SIZE, AG_CHANNELS, AG_PRIVATE, AG_OTHER = 640, 642, 649, 650, 651
AG_EVENTS, AG_LEXICON, AG_SPEECH = 652, 653, 654
BASE_INI = {"options": {"n0": "0", "n2": "0,0", "n7": "0"}, "warn": {"script": "off"},
            "rfiles": {"n0": "remote.ini", "n1": "remote.ini", "n2": "agent.vrn"}}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def plain(text):
    return re.sub(r"\x03(\d{1,2}(,\d{1,2})?)?|[\x02\x0f\x16\x1f]", "", text)


def reg(*args):
    varn_e2e.ensure_display()
    varn_e2e.warm_desktop()
    return varn_e2e.wine_reg(*args)


# Whether the stand-in's classes are registered for the next program started.
registered = False


def register(on):
    global registered
    registered = on
    for clsid in CLASSES:
        key = "HKLM\\Software\\Classes\\CLSID\\" + clsid
        if on:
            for args in (("/ve", "/d", windows_path(STANDIN)),
                         ("/v", "ThreadingModel", "/d", "Apartment")):
                run = reg("add", key + "\\InprocServer32", *args, "/f")
                assert run.returncode == 0, "reg add %s: %s%s" % (key, run.stdout, run.stderr)
        else:
            reg("delete", key, "/f")


class AgentTest(varn_e2e.VarnTest):
    # ---- helpers

    def start(self, script=(), ini=None, hold=False, args=()):
        sections = {k: dict(v) for k, v in BASE_INI.items()}
        for k, v in (ini or {}).items():
            sections.setdefault(k, {}).update(v)
        v = varn_e2e.Varn(self.id().split(".")[-1], sections)
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "agent.vrn"), "w", newline="\r\n") as f:
            for line in script:
                f.write(line + "\n")
        with open(os.path.join(v.folder, "remote.ini"), "w", newline="\r\n") as f:
            f.write("[users]\n")
        self.log_path = os.path.join(v.folder, "standin.log")
        self.hook_path = os.path.join(v.folder, "standin.hook")
        os.environ["VARN_STANDIN_LOG"] = windows_path(self.log_path)
        os.environ["VARN_STANDIN_HOOK"] = windows_path(self.hook_path)
        if hold:
            os.environ["VARN_STANDIN_HOLD"] = "1"
        else:
            os.environ.pop("VARN_STANDIN_HOLD", None)
        started = v.start(list(args))
        if registered:
            # The program looks for the agent server from a message it posts to itself at
            # start-up, which a request of ours may pass: wait until it has looked.
            self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$agentver")[1] != "0", 30),
                            "the program never found the agent server")
        return started

    def log(self):
        try:
            with open(self.log_path, encoding="latin-1") as f:
                return [l.rstrip("\n") for l in f]
        except OSError:
            return []

    def wait_log(self, text, timeout=20):
        found = varn_e2e.wait_until(lambda: any(text in l for l in self.log()), timeout)
        if not found:
            self.fail("no call %r in the log:\n%s" % (text, "\n".join(self.log()[-30:])))

    def hook(self, line):
        with open(self.hook_path, "w") as f:
            f.write(line + "\n")

    def lines(self, v, window):
        n, text = v.eval("$line(%s,0)" % window)
        count = int(text) if n == 1 and text.isdigit() else 0
        return [plain(v.eval("$line(%s,%d)" % (window, i))[1]) for i in range(1, count + 1)]

    def last_line(self, v, window=STATUS):
        lines = [l for l in self.lines(v, window) if l != "-"]
        return lines[-1] if lines else ""

    def wait_shown(self, v, text, window=STATUS, timeout=20):
        if not varn_e2e.wait_until(lambda: text in self.lines(v, window), timeout):
            self.fail("no line %r in %s; it holds:\n%s"
                      % (text, window, "\n".join(self.lines(v, window)[-20:])))

    def check(self, v, command, message, result=1):
        self.assertEqual(v.cmd(command), result, command)
        self.assertEqual(self.last_line(v), message, command)

    # ---- without the stand-ins

    def test_without_the_server_every_command_reports_it(self):
        register(False)
        v = self.start()
        rows = [
            ("/gload bob", "* /gload: error loading 'bob' (default)", 0),
            ("/gshow bob", "* /gshow: 'bob' not loaded", 0),
            ("/gtalk bob hello", "* /gtalk: 'bob' not loaded", 0),
            ("/gmove bob 1 2", "* /gmove: 'bob' not loaded", 0),
            ("/gstop bob", "* /gstop: 'bob' not loaded", 0),
            ("/gqreq", "* Agent queuing is OFF", 1),
            ("/vcmd on", "* Voice commands startup failed", 1),
            ("/vcmd", "* Voice commands are OFF", 1),
            ("/vcadd hello", "* Updated voice commands", 1),
            ("/gload", "* /gload: insufficient parameters", 0),
        ]
        for command, message, result in rows:
            self.check(v, command, message, result)
        before = len(self.lines(v, STATUS))
        self.assertEqual(v.cmd("/gunload bob"), 1)
        self.assertEqual(len(self.lines(v, STATUS)), before)
        for identifier in ("$agentver", "$agentstat", "$vcmdstat", "$vcmdver", "$agent(0)"):
            self.assertEqual(v.eval(identifier), (1, "0"), identifier)
        self.assertTrue(v.alive())
        self.assertEqual(v.close(), 0)

    # ---- the commands and the calls they make

    def test_commands_print_their_messages_and_make_their_calls(self):
        register(True)
        v = self.start(hold=True)
        self.assertEqual(v.eval("$agentver"), (1, "2.0"))
        self.assertEqual(v.eval("$agentstat"), (1, "1"))
        self.check(v, "/gload bob", "* Loaded agent 'bob' (default)")
        for call in ("agent Register", "agent Load default -> 1", "char 1 SetAutoPopupMenu 0",
                     "char 1 SetLanguageID 0x0409", "char 1 SetStyle 0xf", "char 1 SetIdleOn 1",
                     "char 1 SetSoundEffectsOn 1", "char 1 SetSize 128,128",
                     "char 1 SetPosition 20,20"):
            self.wait_log(call)
        rows = [
            ("/gload bob", "* /gload: 'bob' (default) already loaded", 0, None),
            ("/gload amy nosuch.acs", "* /gload: error loading 'amy' (nosuch.acs)", 0,
             "agent Load nosuch.acs failed"),
            ("/gshow bob 30 40", "* Showing agent 'bob'", 1, "char 1 SetPosition 30,40"),
            ("/ghide bob", "* Hiding agent 'bob'", 1, "char 1 Hide fast=0"),
            ("/gmove bob 100 120 9000", "* Moving agent 'bob' to 100,120 (5000)", 1,
             "char 1 MoveTo 100,120 speed=5000"),
            ("/gmove bob 50 60 -3", "* Moving agent 'bob' to 50,60", 1,
             "char 1 MoveTo 50,60 speed=0"),
            ("/gsize bob 0 90", "* Sizing agent 'bob' to 0,0", 1, "char 1 SetSize 0,0"),
            ("/gtalk bob Hello there", "* Agent 'bob' talks: Hello there", 1,
             "char 1 Speak [Hello there]"),
            ("/gtalk -k bob hmm", "* Agent 'bob' thinks: hmm", 1, "char 1 Think [hmm]"),
            ("/gplay bob wave", "* Agent 'bob' plays: (wave)", 1, "char 1 Play wave"),
            ("/gplay bob dance", "* /gplay: 'bob' error playing 'dance' (default)", 0,
             "char 1 Play dance failed"),
            ("/gpoint bob 10 20", "* Agent 'bob' points at 10,20", 1, "char 1 GestureAt 10,20"),
            ("/gopts -i bob off", "* Agent 'bob' idle is OFF", 1, "char 1 SetIdleOn 0"),
            ("/gopts -b bob on size", "* Agent 'bob' balloons are ON (size pace hide)", 1, None),
            ("/gopts -n bob 40c", "* Agent 'bob' language id 0x040c", 1,
             "char 1 SetLanguageID 0x040c"),
            ("/gqreq on", "* Agent queuing is ON", 1, None),
            ("/gqreq off", "* Agent queuing is OFF", 1, None),
            ("/gshow nobody", "* /gshow: 'nobody' not loaded", 0, None),
            ("/gmove bob 5", "* /gmove: insufficient parameters", 0, None),
        ]
        for command, message, result, call in rows:
            self.check(v, command, message, result)
            if call:
                self.wait_log(call)
        self.assertEqual(v.eval("$agent(bob).line"), (1, "2"))
        self.assertEqual(v.eval("$agent(1).name"), (1, "bob"))
        self.assertEqual(v.eval("$agent(bob).x"), (1, "50"))
        # A text of control codes only speaks nothing and succeeds.
        speaks = len([l for l in self.log() if " Speak " in l])
        self.assertEqual(v.cmd("//gtalk bob $chr(2) $+ $chr(3)"), 1)
        self.assertEqual(len([l for l in self.log() if " Speak " in l]), speaks)
        # The pending requests are stopped, and the lists emptied.
        self.check(v, "/gstop bob", "* Agent 'bob' stopped")
        self.wait_log("char 1 StopAll -1")
        self.assertEqual(v.eval("$agent(bob).line"), (1, "0"))
        self.hook("release")
        self.check(v, "/gunload bob", "* Unloaded agent 'bob'")
        self.wait_log("agent Unload 1")
        self.assertEqual(v.eval("$agent(0)"), (1, "0"))
        self.assertEqual(v.close(), 0)

    # ---- the AGENT event

    def test_agent_event_names_the_character_and_may_unload_it(self):
        register(True)
        script = [
            "on *:AGENT:{ echo -s agent done $agentname | if ($agentname == amy) gunload amy }",
        ]
        v = self.start(script)
        self.assertEqual(v.cmd("/gload bob"), 1)
        self.assertEqual(v.cmd("/gload amy"), 1)
        self.assertEqual(v.cmd("/gtalk bob first words"), 1)
        self.wait_shown(v, "agent done bob")
        # amy unloads herself inside her own event; the walk over the characters survives.
        self.assertEqual(v.cmd("/gtalk amy second words"), 1)
        self.wait_shown(v, "agent done amy")
        self.wait_log("agent Unload 2")
        self.assertEqual(v.eval("$agent(0)"), (1, "1"))
        self.assertEqual(v.cmd("/gplay bob wave"), 1)
        self.wait_log("notify RequestComplete")
        self.assertTrue(v.alive())
        # The character's menu: a right click adds the two commands, the unload one unloads.
        self.hook("click 1 2 30 40")
        self.wait_log("char 1 ShowPopupMenu 30,40")
        unload = [l for l in self.log() if "AddCommand &Unload Agent" in l][0].split()[-1]
        self.hook("command " + unload)
        self.wait_log("agent Unload 1")
        self.assertTrue(varn_e2e.wait_until(lambda: v.eval("$agent(0)") == (1, "0"), 20))
        self.assertEqual(v.close(), 0)

    # ---- speech of IRC messages

    def test_channel_messages_are_spoken(self):
        register(True)
        ini = {"agent": {"enable": "1,1,1"}, "options": {"n6": "0"}}
        with irc_peers.Ngircd() as server:
            peer = irc_peers.IrcClient(server.port)
            self.addCleanup(peer.close)
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            v = self.start(ini=ini, args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)
            tag = "\\spd=150\\\\pit=60\\\\vol=65535\\"
            peer.send("PRIVMSG %s :Hello There" % CHANNEL)
            self.wait_log("Speak [%speer on #agents says: hello there]" % tag)
            self.assertEqual(v.eval("$agent(1).name"), (1, "varn"))
            peer.send("PRIVMSG %s :again" % CHANNEL)
            self.wait_log("Speak [%speer says: again]" % tag)
            # Tags in the peer's text are spoken as plain text: removed, and any other
            # backslash doubled so that nothing is read as a tag.
            peer.send("PRIVMSG %s :a \\SPD=50\\b \\Chr=\"whisper\"\\c \\sp\\pit=1\\d=9\\ e"
                      % CHANNEL)
            self.wait_log("Speak [%speer says: a b c \\\\spd=9\\\\ e]" % tag)
            # A private message shown without a query window, and the text of a sound
            # request.
            peer.send("PRIVMSG VarnTest :Private Words")
            self.wait_log("Speak [%speer says: private words]" % tag)
            peer.send("PRIVMSG %s :\x01SOUND nosuch.wav Hear This\x01" % CHANNEL)
            self.wait_log("Speak [%speer says: hear this]" % tag)
            spoken = [l for l in self.log() if "Speak" in l]
            self.assertFalse(any("SPD=50" in l or "whisper" in l for l in spoken), spoken)
            self.assertEqual(v.close(), 0)

    def test_channel_events_are_spoken(self):
        register(True)
        ini = {"agent": {"enable": "1,1,1"}}
        with irc_peers.Ngircd() as server:
            peer = irc_peers.IrcClient(server.port)
            self.addCleanup(peer.close)
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            v = self.start(ini=ini, args=["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL])
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)
            tag = "\\spd=150\\\\pit=60\\\\vol=65535\\"
            # What the peer does, and the sentence each is spoken as.
            rows = [
                (None, "You've joined channel #agents"),
                ("MODE %s +o VarnTest" % CHANNEL, "peer on #agents ops for varntest"),
                ("MODE %s +b *!*@bad.example" % CHANNEL, "peer on #agents bans an address"),
                ("MODE %s -o VarnTest" % CHANNEL, "peer on #agents de-ops for varntest"),
                ("MODE %s +n" % CHANNEL, "peer changes modes on #agents"),
                ("TOPIC %s :A New Topic" % CHANNEL,
                 "peer on #agents has changed topic to: a new topic"),
                # The program's own part and join; the server's topic reply on joining.
                ("/part " + CHANNEL, "You've left channel #agents"),
                ("/join " + CHANNEL, "Topic on #agents is: a new topic"),
                ("NOTICE %s :Note \\spd=1\\ this" % CHANNEL, "peer on #agents notice: note  this"),
                # The notice's channel was spoken last: the action leaves it out.
                ("PRIVMSG %s :\x01ACTION Waves\x01" % CHANNEL, "peer: waves"),
                ("NOTICE %s :Again" % CHANNEL, "peer notice: again"),
                ("PRIVMSG %s :\x01PING 123\x01" % CHANNEL, "peer on #agents sends ctcp: ping 123"),
                ("NICK Other", "peer has changed nickname to other"),
                ("PART %s" % CHANNEL, "other has left channel #agents"),
                ("JOIN %s" % CHANNEL, "other has joined channel #agents"),
                ("QUIT :bye", "other has quit IRC"),
            ]
            for line, sentence in rows:
                if line and line.startswith("/"):
                    self.assertEqual(v.cmd(line), 1, line)
                elif line:
                    peer.send(line)
                self.wait_log("Speak [%s%s]" % (tag, sentence))
            # Events of the connection.
            self.wait_log("Speak [%sYou've connected to " % tag)
            self.assertEqual(v.cmd("/away gone"), 1)
            self.wait_log("Speak [%sYou have been marked as being away]" % tag)
            self.assertEqual(v.cmd("/away"), 1)
            self.wait_log("Speak [%sYou are no longer marked as being away]" % tag)
            self.assertEqual(v.close(), 0)

    def speak_ini(self, v):
        """The keys of [speak] (a channel's key starts with "#", which the ini reader would
        take for a comment)."""
        keys, inside = {}, False
        with open(v.ini, encoding="latin-1") as f:
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    inside = line.lower() == "[speak]"
                elif inside and "=" in line:
                    key, _, value = line.partition("=")
                    keys[key.lower()] = value
        return keys

    def test_a_window_switched_off_is_not_spoken_also_after_a_restart(self):
        register(True)
        ini = {"agent": {"enable": "1,1,1"}}
        with irc_peers.Ngircd() as server:
            peer = irc_peers.IrcClient(server.port)
            self.addCleanup(peer.close)
            peer.register("Peer")
            peer.send("JOIN " + CHANNEL)
            peer.wait_for_line(lambda l: " 366 " in l)
            args = ["-s", "127.0.0.1:%d" % server.port, "-j", CHANNEL]
            v = self.start(ini=ini, args=args)
            peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60)
            tag = "\\spd=150\\\\pit=60\\\\vol=65535\\"
            # The channel window's system menu (a click on its icon): Agent, Off.
            keys = input_keys.InputKeys(v)
            keys.focus_editbox(CHANNEL)
            left, top, _, _ = keys.child_rect(CHANNEL)
            keys.click(left + 9, top + 9)
            keys.key("Down", "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Return")
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.speak_ini(v).get(CHANNEL) == "off", 20), self.speak_ini(v))
            for run in range(2):
                # The channel's text is not spoken; the private message after it is.
                peer.send("PRIVMSG %s :channel words %d" % (CHANNEL, run))
                peer.send("PRIVMSG VarnTest :private words %d" % run)
                self.wait_log("Speak [%speer says: private words %d]" % (tag, run))
                self.assertFalse([l for l in self.log() if "channel words" in l])
                self.assertEqual(v.close(), 0)
                if run == 0:
                    mark = peer.mark()
                    v.log = open(os.path.join(varn_e2e.OUT, v.name + ".log"), "a")
                    v.start(args)
                    peer.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 60, since=mark)

    def test_a_failed_character_load_switches_the_speech_off_for_good(self):
        register(False)
        with irc_peers.Ngircd() as server:
            v = self.start(ini={"agent": {"enable": "1,1,1"}},
                           args=["-s", "127.0.0.1:%d" % server.port])
            # The connection is an event to speak: the load fails and the switches go off.
            self.assertTrue(varn_e2e.wait_until(
                lambda: self.agent_ini(v)[0].get("enable") == "0,0,0", 60),
                self.agent_ini(v))
            self.assertEqual(v.close(), 0)
            self.assertEqual(self.agent_ini(v)[0].get("enable"), "0,0,0")

    def test_sends_are_spoken(self):
        register(True)
        v = self.start(ini={"agent": {"enable": "0,0,1"}})
        tag = "\\spd=150\\\\pit=60\\\\vol=65535\\"
        data = bytes(range(256)) * 20
        path = os.path.join(v.folder, "spoken.bin")
        with open(path, "wb") as f:
            f.write(data)
        listener = socket.socket()
        self.addCleanup(listener.close)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(60 * varn_e2e.PATIENCE)
        command = "/dcc send 127.0.0.1:%d %s" % (listener.getsockname()[1], windows_path(path))
        # A peer DCC Server that takes the file.
        self.assertEqual(v.cmd(command), 1)
        conn, _ = listener.accept()
        self.addCleanup(conn.close)
        conn.settimeout(60 * varn_e2e.PATIENCE)
        request = b""
        while not request.endswith(b"\n"):
            request += conn.recv(1)
        self.assertEqual(request, b"120 VarnTest %d spoken.bin\n" % len(data))
        conn.sendall(b"121 Peer 0\n")
        got = b""
        while len(got) < len(data):
            block = conn.recv(65536)
            if not block:
                break
            got += block
            conn.sendall(struct.pack(">I", len(got)))
        self.assertEqual(got, data)
        self.wait_log("Speak [%sSending file spoken.bin to peer]" % tag)
        self.wait_log("Speak [%sDCC Send of file spoken.bin to peer completed]" % tag)
        self.assertEqual(v.close(), 0)

    def test_gets_are_spoken(self):
        register(True)
        port = irc_peers.free_port()
        v = self.start(ini={"agent": {"enable": "0,0,1"},
                            "dccserver": {"n0": "1,%d,1,0,0,0" % port},
                            "warn": {"dcc": "off"}})
        tag = "\\spd=150\\\\pit=60\\\\vol=65535\\"
        self.assertEqual(v.cmd("/sreq auto"), 1)
        data = bytes(range(256)) * 8
        # A peer offers a file through the program's DCC Server, once it listens (the program
        # opens it from a message it posts itself at start-up, which a request may pass).
        def connected():
            try:
                return socket.create_connection(("127.0.0.1", port), 60 * varn_e2e.PATIENCE)
            except ConnectionRefusedError:
                return None
        conn = varn_e2e.wait_until(connected, 60, 0.05)
        self.assertIsNotNone(conn, "the DCC Server never listened")
        self.addCleanup(conn.close)
        conn.sendall(b"120 Peer %d taken.bin\n" % len(data))
        reply = b""
        while not reply.endswith(b"\n"):
            reply += conn.recv(1)
        self.assertEqual(reply, b"121 VarnTest 0\n")
        conn.sendall(data)
        acked = 0
        while acked < len(data):
            acked = struct.unpack(">I", conn.recv(4))[0]
        self.wait_log("Speak [%sGetting file taken.bin from peer]" % tag)
        self.wait_log("Speak [%sDCC Get of file taken.bin from peer completed]" % tag)
        self.assertEqual(v.close(), 0)

    def test_chats_are_spoken(self):
        register(True)
        # Chat windows speak as private windows.
        v = self.start(ini={"agent": {"enable": "0,1,0"}})
        tag = "\\spd=150\\\\pit=60\\\\vol=65535\\"
        listener = socket.socket()
        self.addCleanup(listener.close)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(60 * varn_e2e.PATIENCE)
        # A peer DCC Server that takes the chat.
        self.assertEqual(v.cmd("/dcc chat 127.0.0.1:%d" % listener.getsockname()[1]), 1)
        conn, _ = listener.accept()
        conn.settimeout(60 * varn_e2e.PATIENCE)
        request = b""
        while not request.endswith(b"\n"):
            request += conn.recv(1)
        self.assertEqual(request, b"100 VarnTest\n")
        conn.sendall(b"101 Peer\n")
        self.wait_log("Speak [%sDCC Chat with peer connected]" % tag)
        # The peer's text is spoken without its tags.
        conn.sendall(b"Hello \\SPD=50\\There\n")
        self.wait_log("Speak [%speer says: hello there]" % tag)
        conn.sendall(b"\x01ACTION Waves\x01\n")
        self.wait_log("Speak [%speer: waves]" % tag)
        conn.close()
        self.wait_log("Speak [%sDCC Chat with peer closed]" % tag)
        spoken = [l for l in self.log() if "Speak" in l]
        self.assertFalse(any("SPD=50" in l for l in spoken), spoken)
        self.assertEqual(v.close(), 0)

    # ---- the Options dialog's Agents page

    def options(self, v, *args, title=OPTIONS):
        r = v.ctl("dialog", title, *args)
        self.assertEqual(r.returncode, 0, "%s: %s" % (args, r.stderr))
        return r.stdout.replace("\r", "").split("\n")

    def options_rows(self, v):
        return self.options(v, "listtext", OPTIONS_LIST)[1:-1]

    def open_sounds(self, v):
        """Opens the Options dialog with the Sounds category expanded; its rows."""
        varn_e2e.open_from_menu(v, CMD_OPTIONS, OPTIONS)
        rows = self.options_rows(v)
        if "Requests" not in rows:
            self.options(v, "listclick", OPTIONS_LIST, rows.index("Sounds"))
            self.assertTrue(varn_e2e.wait_until(
                lambda: "Requests" in self.options_rows(v), 15), "Sounds did not open")
        return self.options_rows(v)

    def agents_page(self, v):
        rows = self.open_sounds(v)
        self.assertIn("Agents", rows)
        for attempt in range(2):
            self.options(v, "listclick", OPTIONS_LIST, self.options_rows(v).index("Agents"))
            if varn_e2e.wait_until(lambda: self.options(v, "visible", AG_CHAR)[0] == "1", 15):
                return
        self.fail("the Agents page is not shown")

    def sub_dialog(self, v, button, title):
        self.options(v, "click", button)
        self.options(v, "wait", title=title)

    def close_sub_dialog(self, v, title, button=1):
        self.options(v, "click", button, title=title)
        self.options(v, "gone", title=title)

    def agent_ini(self, v):
        ini = varn_e2e.read_ini(v.ini)
        agent = {k.lower(): ini["agent"][k] for k in ini["agent"]} if "agent" in ini else {}
        lexicon = {k.lower(): ini["lexicon"][k] for k in ini["lexicon"]} if "lexicon" in ini else {}
        return agent, lexicon

    def test_agents_page_edits_copies_that_ok_writes_and_cancel_drops(self):
        register(True)
        chars = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "msagent", "chars")
        os.makedirs(chars, exist_ok=True)
        self.addCleanup(shutil.rmtree, os.path.join(chars, ".."), True)
        for name in ("Genie.acs", "merlin.acs"):
            open(os.path.join(chars, name), "w").close()
        v = self.start(ini={"agent": {"enable": "0,1,0", "options": "1,1,1,60,0"},
                            "lexicon": {"n0": "lol,laughing out loud", "n1": "old,entry"}})
        self.agents_page(v)
        self.assertEqual(self.options(v, "gettext", AG_SIZE)[0], "60%")
        self.assertEqual(self.options(v, "checked", AG_CHANNELS)[0], "0")
        self.assertEqual(self.options(v, "checked", AG_PRIVATE)[0], "1")
        # No character set: the first file of the characters folder is chosen.
        first = self.options(v, "gettext", AG_CHAR)[0]
        self.assertIn(first, ("genie.acs", "merlin.acs"))

        self.sub_dialog(v, AG_SPEECH, SPEECH)
        self.assertEqual(self.options(v, "gettext", 101, title=SPEECH)[0], "150")
        self.options(v, "settext", 101, "170", title=SPEECH)
        self.options(v, "settext", 106, "2", title=SPEECH)      # threshold: at least 5
        self.options(v, "settext", 107, "900", title=SPEECH)    # most queued: at most 250
        self.close_sub_dialog(v, SPEECH)
        self.sub_dialog(v, AG_EVENTS, EVENTS)
        self.assertEqual(self.options(v, "checked", 124, title=EVENTS)[0], "1")
        self.options(v, "click", 124, title=EVENTS)              # channel kicks off
        self.close_sub_dialog(v, EVENTS)

        self.sub_dialog(v, AG_LEXICON, LEXICON)
        rows = self.options(v, "listtext", 150, title=LEXICON)[1:-1]
        self.assertEqual(rows, ["lol\tlaughing out loud", "old\tentry"])
        self.options(v, "listclick", 150, 1, title=LEXICON)
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.options(v, "listtext", 150, title=LEXICON)[0] == "old\tentry", 15))
        self.options(v, "click", 154, title=LEXICON)             # Delete
        self.options(v, "settext", 151, " Hello, there", title=LEXICON)
        self.options(v, "settext", 152, "Howdy", title=LEXICON)
        self.options(v, "click", 153, title=LEXICON)             # Add
        self.assertTrue(varn_e2e.wait_until(
            lambda: self.options(v, "listtext", 150, title=LEXICON)[1:-1]
            == ["lol\tlaughing out loud", "Hello\tHowdy"], 15))
        # Test speaks through the first character, loaded for it, with the dialog's entries.
        self.options(v, "settext", 155, "Hello |there| LOL \\spd=50\\", title=LEXICON)
        self.options(v, "click", 156, title=LEXICON)
        self.wait_log("agent Load %s -> 1" % first)
        self.wait_log("char 1 Speak [howdy  there  laughing out loud]")
        self.close_sub_dialog(v, LEXICON)
        # Nothing is written before OK.
        self.assertEqual(self.agent_ini(v)[1].get("n1"), "old,entry")
        self.options(v, "select", AG_SIZE, 9)
        self.options(v, "click", AG_CHANNELS)
        self.options(v, "click", 1)
        self.options(v, "gone")

        agent, lexicon = self.agent_ini(v)
        self.assertEqual(agent["enable"], "1,1,0")
        self.assertEqual(agent["char"], first)
        self.assertEqual(agent["options"], "1,1,1,100,0")
        self.assertEqual(agent["speech"], "170,60,100,1,180,5,250,1,1,1,0,50,1")
        self.assertEqual(agent["channel"], "1,1,1,1,0,1,1,1,1")
        self.assertEqual(lexicon, {"n0": "lol,laughing out loud", "n1": "Hello,Howdy"})
        # The program speaks with them at once.
        tag = "\\spd=170\\\\pit=60\\\\vol=65535\\"
        self.assertEqual(v.cmd("/gtalk -lu varn Hello"), 1)
        self.wait_log("char 1 Speak [%showdy]" % tag)

        # Changed again, then cancelled: neither the file nor the program changes.
        self.agents_page(v)
        self.sub_dialog(v, AG_SPEECH, SPEECH)
        self.assertEqual(self.options(v, "gettext", 101, title=SPEECH)[0], "170")
        self.options(v, "settext", 101, "220", title=SPEECH)
        self.close_sub_dialog(v, SPEECH)
        self.sub_dialog(v, AG_LEXICON, LEXICON)
        self.options(v, "settext", 151, "gg", title=LEXICON)
        self.options(v, "settext", 152, "good game", title=LEXICON)
        self.options(v, "click", 153, title=LEXICON)
        self.close_sub_dialog(v, LEXICON)
        self.options(v, "click", AG_OTHER)
        self.options(v, "click", 2)
        self.options(v, "gone")
        self.assertEqual(self.agent_ini(v), (agent, lexicon))
        self.assertEqual(v.cmd("/gtalk -lu varn gg"), 1)
        self.wait_log("char 1 Speak [%sgg]" % tag)
        self.assertEqual(v.close(), 0)

    def test_without_the_server_the_agents_page_is_absent(self):
        register(False)
        v = self.start()
        rows = self.open_sounds(v)
        self.assertEqual(rows[rows.index("Sounds"):rows.index("Sounds") + 3],
                         ["Sounds", "Requests", "Mouse"])
        self.assertNotEqual(v.ctl("dialog", OPTIONS, "visible", AG_CHAR).returncode, 0)
        self.options(v, "click", 2)
        self.options(v, "gone")
        self.assertEqual(v.close(), 0)

    # ---- voice commands

    def test_voice_commands(self):
        register(True)
        script = ["on *:VCMD:*:@:echo -s heard $1- in $active as $vc"]
        v = self.start(script)
        self.assertEqual(v.eval("$vcmdstat"), (1, "1"))
        rows = [
            ("/vcadd hello,hello", "* Updated voice commands"),
            ("/vcadd hello", "* No change to voice commands"),
            ("/vcadd open sesame,bye", "* Updated voice commands"),
            ("/vcrem nothing", "* No change to voice commands"),
            ("/vcrem sesame", "* Updated voice commands"),
            ("/vcmd", "* Voice commands are OFF"),
            ("/vcmd on", "* Voice commands are ON"),
        ]
        for command, message in rows:
            self.check(v, command, message)
        self.assertEqual(v.eval("$vcmd(0)"), (1, "3"))
        self.assertEqual(v.eval("$vcmd(2)"), (1, "open"))
        self.wait_log("voice Register Varn")
        self.wait_log("voice MenuCreate Varn Main")
        self.wait_log("voice Set [hello||open||bye]")
        self.assertEqual(v.eval("$vcmdstat"), (1, "3"))
        self.assertEqual(v.eval("$vcmdver"), (1, "Test Voice Works, Listener One"))
        self.check(v, "/vcmd sleep", "* Voice commands asleep")
        self.assertEqual(v.eval("$vcmdstat"), (1, "2"))
        self.check(v, "/vcmd", "* Voice commands are ON")
        self.assertIn("* Voice commands awake", self.lines(v, STATUS)[-6:])
        self.assertEqual(v.eval("$vcmdstat"), (1, "3"))
        # A recognised phrase raises VCMD in the active window (a custom window here).
        self.assertEqual(v.cmd("/window -a @talk"), 1)
        self.hook("recognize hello")
        self.wait_shown(v, "heard hello in @talk as hello")
        self.assertEqual(v.eval("$vc"), (1, "hello"))
        self.check(v, "/vcmd 99", "* Voice commands are ON (Test Voice Works, Listener One)")
        self.check(v, "/vcmd 2", "* Voice commands are ON (Second Engines, Listener Two)")
        self.check(v, "/vcmd -c", "* Voice commands are ON")
        self.assertEqual(v.eval("$vcmd(0)"), (1, "0"))
        self.check(v, "/vcmd -l", "* Voice commands list empty")
        self.check(v, "/vcmd off", "* Voice commands are OFF")
        self.assertEqual(v.eval("$vcmdstat"), (1, "1"))
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
