"""Other programs, end to end: a DDE client and server of the tests' own talk to the running
program, and scripts call a DLL of the tests' own with /dll and $dll."""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import irc_peers  # noqa: E402
import varn_e2e  # noqa: E402

TOOLS = os.path.dirname(varn_e2e.VARNCTL_EXE)
DDEPEER = os.path.join(TOOLS, "ddepeer.exe")
TESTDLL = os.path.join(TOOLS, "testdll.dll")
COMDLL = os.path.join(TOOLS, "comdll.dll")
# No confirmation when the program closes while connected.
CONNECTED_INI = {"options": {"n0": "0", "n2": "0,0", "n7": "0"}}


def peer(*args, timeout=60):
    """Runs the DDE peer once; (exit code, answer text or None)."""
    r = subprocess.run(["wine", DDEPEER] + [str(a) for a in args], env=varn_e2e.wine_env(),
                       capture_output=True, text=True, timeout=timeout, errors="replace")
    answer = None
    for line in r.stdout.replace("\r", "").split("\n"):
        if line.startswith("answer "):
            answer = line[len("answer "):]
        elif line == "answer":
            answer = ""
    return r.returncode, answer


def read_text(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


class DdeServer:
    """The tests' DDE server under a service name, serving until stopped."""

    def __init__(self, service, name):
        self.folder = os.path.join(varn_e2e.OUT, name)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.proc = subprocess.Popen(["wine", DDEPEER, "serve", service,
                                      self.wine_path(self.folder)],
                                     env=varn_e2e.wine_env(), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        if not varn_e2e.wait_until(lambda: os.path.exists(self.path("ready.txt")), 60):
            self.stop()
            raise AssertionError("the DDE server did not start")

    @staticmethod
    def wine_path(path):
        return "Z:" + path.replace("/", "\\")

    def path(self, name):
        return os.path.join(self.folder, name)

    def records(self):
        try:
            with open(self.path("record.txt"), encoding="latin-1") as f:
                return f.read().splitlines()
        except OSError:
            return []

    def stop(self):
        open(self.path("stop.txt"), "w").close()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class ProgramsTest(varn_e2e.VarnTest):
    def status_lines(self, v):
        n, text = v.eval("$line(Status Window,0)")
        count = int(text) if n == 1 and text.isdigit() else 0
        return [v.eval("$line(Status Window,%d)" % i)[1] for i in range(1, count + 1)]

    def wait_status(self, v, text, timeout=15):
        if not varn_e2e.wait_until(lambda: any(text in l for l in self.status_lines(v)), timeout):
            self.fail("no Status line with %r:\n%s" % (text, "\n".join(self.status_lines(v))))

    def ask(self, topic, item=None):
        args = ["request", "Varn", topic] + ([item] if item is not None else [])
        code, answer = peer(*args)
        self.assertEqual(code, 0, "request %s failed" % topic)
        return answer

    def test_dde_topics_of_the_running_program(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as other:
            other.register("Peer")
            other.send("JOIN #dd")
            other.wait_for_line(lambda l: " 366 " in l)
            v = self.launch(ini=CONNECTED_INI, args=["-s", "127.0.0.1:%d" % server.port])
            self.assertTrue(varn_e2e.wait_until(lambda: self.ask("CONNECTED") == "connected", 30))
            self.assertEqual(self.ask("EVALUATE", "$calc(2+3)"), "5")
            self.assertEqual(self.ask("VERSION"), "Varn32 5.91")
            self.assertEqual(self.ask("NICKNAME"), "VarnTest")
            self.assertEqual(self.ask("PORT"), str(server.port))
            self.assertEqual(self.ask("SERVERPORT"), "127.0.0.1:%d" % server.port)
            self.assertEqual(self.ask("SERVER"), "127.0.0.1")
            self.assertTrue(self.ask("INIFILE").endswith("\\varn.ini"))
            self.assertEqual(self.ask("INIFILE"), self.ask("INIFILE").lower())
            self.assertTrue(self.ask("EXENAME").endswith("\\varn.exe"))
            # A command runs as typed: the join reaches the server.
            mark = other.mark()
            self.assertEqual(peer("execute", "Varn", "COMMAND", "/join #dd")[0], 0)
            other.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 30, since=mark)
            self.assertTrue(varn_e2e.wait_until(
                lambda: sorted((self.ask("USERS", "#dd") or "").split()) == ["@Peer", "VarnTest"],
                15), self.ask("USERS", "#dd"))
            self.assertEqual(self.ask("CHANNELS"), "#dd")
            self.assertEqual(self.ask("USERS", "#nowhere"), "")
            # CONNECT to the server already connected only joins; its values are data.
            mark = other.mark()
            self.assertEqual(peer("poke", "Varn", "CONNECT", "ITEM",
                                  "127.0.0.1:%d,#cc,0" % server.port)[0], 0)
            self.assertTrue(varn_e2e.wait_until(lambda: "#cc" in self.ask("CHANNELS").split(), 15))
            peer("poke", "Varn", "CONNECT", "ITEM", "127.0.0.1,#x /quit,0")
            # "$me" is a channel name here, never evaluated.
            peer("poke", "Varn", "CONNECT", "ITEM", "127.0.0.1,$me,0")
            self.assertTrue(varn_e2e.wait_until(
                lambda: "#$me" in self.ask("CHANNELS").split(), 15), self.ask("CHANNELS"))
            self.assertEqual(self.ask("CONNECTED"), "connected")
            self.assertEqual(sorted(self.ask("CHANNELS").split()), ["#$me", "#cc", "#dd"])
            self.assertEqual(v.close(), 0)

    def dde_ready(self):
        """Waits until the program's DDE server answers."""
        self.assertTrue(varn_e2e.wait_until(lambda: peer("request", "Varn", "VERSION")[0] == 0,
                                            30), "the DDE server does not answer")

    def test_requests_to_the_own_service_from_its_clients(self):
        v = self.launch()
        self.dde_ready()
        # From a script the program's own service answers as any other would.
        self.assertEqual(v.eval("$dde(Varn,VERSION,x)"), (1, "Varn32 5.91"))
        self.assertEqual(v.eval("$dde(Varn,EVALUATE,$ $+ calc(1+1))"), (1, "2"))
        # A client's request whose value asks the same server again: that inner request is
        # refused (empty), and the server keeps answering the next clients.
        self.assertEqual(self.ask("EVALUATE", "< $dde(Varn,VERSION,x) >"), "<  >")
        self.assertEqual(self.ask("EVALUATE", "$isdde(Varn)"), "$true")
        self.assertEqual(peer("execute", "Varn", "COMMAND",
                              "//echo -s inner: $dde(Varn,VERSION,x) :end")[0], 0)
        self.wait_status(v, "inner:  :end")
        for _ in range(3):
            self.assertEqual(self.ask("VERSION"), "Varn32 5.91")
        self.assertEqual(v.eval("$calc(6*7)"), (1, "42"))
        self.assertEqual(v.close(), 0)

    def test_server_switched_off_by_its_own_client(self):
        v = self.launch()
        self.dde_ready()
        self.assertEqual(peer("execute", "Varn", "COMMAND", "/echo -s first execute")[0], 0)
        self.wait_status(v, "first execute")
        # The switch is made once the callback that ran it has returned.
        self.assertEqual(peer("execute", "Varn", "COMMAND", "/ddeserver off")[0], 0)
        self.wait_status(v, "*** DDE Server is OFF")
        self.assertEqual(v.eval("$dde"), (1, "$false"))
        self.assertNotEqual(peer("request", "Varn", "VERSION")[0], 0)
        # The program goes on, and its server comes back under a new name from a client of
        # that name.
        self.assertEqual(v.cmd("/ddeserver on VarnAgain"), 1)
        self.assertEqual(peer("execute", "VarnAgain", "COMMAND", "/ddeserver on VarnThird")[0], 0)
        self.wait_status(v, "*** DDE Server is ON (VarnThird)")
        self.assertEqual(peer("request", "VarnThird", "VERSION")[1], "Varn32 5.91")
        self.assertEqual(v.eval("$ddename"), (1, "VarnThird"))
        self.assertEqual(v.close(), 0)
        self.assertEqual(varn_e2e.read_ini(v.ini).get("dde", "ServiceName"), "VarnThird")

    def test_device_names_with_a_colon_are_refused(self):
        v = self.launch()
        self.dde_ready()
        # (what runs, the command or identifier named in its error, the device's name)
        rows = [
            ("//echo -s $read(COM1:)", "$read", "COM1:"),
            ("//echo -s $read(AUX :)", "$read", "AUX :"),
            ("/filter -ff COM1: out.txt *", "/filter", "COM1:"),
            ("/hload t COM1:", "/hload", "COM1:"),
            ("/play -s COM1:", "/play", "COM1:"),
            ("/write COM1: x", "/write", "COM1:"),
        ]
        self.assertEqual(v.cmd("/hmake t 10"), 1)
        for line, what, device in rows:
            self.assertEqual(v.cmd(line), 0, line)
            if not varn_e2e.wait_until(lambda: any(
                    l.startswith("* %s: '" % what) and
                    l.endswith("\\%s' is a device, not a file" % device)
                    for l in self.status_lines(v)), 15):
                self.fail("no error of %r:\n%s" % (line, "\n".join(self.status_lines(v))))
        # Asked by another program, too.
        self.assertEqual(self.ask("EVALUATE", "< $read(COM1:) >"), "")
        self.assertEqual(v.eval("$calc(6*7)"), (1, "42"))
        self.assertFalse(os.path.exists(os.path.join(v.folder, "out.txt")))
        self.assertEqual(v.close(), 0)

    def test_name_in_use_with_the_check_on(self):
        holder = DdeServer("Varn", "dde-holder")
        try:
            v = self.launch(ini={"dde": {"CheckName": "on"}})
            self.wait_status(v, "*** DDE name 'Varn' is in use")
            self.assertEqual(v.eval("$dde"), (1, "$false"))
            self.assertEqual(v.eval("$ddename"), (1, "Varn"))
            # Under another name it starts.
            self.assertEqual(v.cmd("/ddeserver on VarnOther"), 1)
            self.wait_status(v, "*** DDE Server is ON (VarnOther)")
            self.assertEqual(v.eval("$dde"), (1, "$true"))
            self.assertEqual(peer("request", "VarnOther", "VERSION")[1], "Varn32 5.91")
            self.assertEqual(v.close(), 0)
            ini = varn_e2e.read_ini(v.ini)
            self.assertEqual(ini.get("dde", "ServiceName"), "VarnOther")
            self.assertEqual(ini.get("dde", "CheckName"), "on")
        finally:
            holder.stop()

    def test_dde_client(self):
        server = DdeServer("PeerSvc", "dde-peer")
        try:
            v = self.launch()
            self.assertEqual(v.eval("$dde(PeerSvc,ANSWER,hello)"), (1, "answer of hello"))
            self.assertEqual(v.eval("$isdde(PeerSvc)"), (1, "$true"))
            self.assertEqual(v.eval("$isdde(NoSuchService)"), (1, "$false"))
            # A server that never answers: the request ends at its delay, empty.
            self.assertEqual(v.eval("$dde(PeerSvc,SILENT,x,2)"), (1, ""))
            self.assertEqual(v.eval("$dde(NoSuchService,ANSWER,x,1)"), (1, ""))
            # Queued pokes and executes.
            self.assertEqual(v.cmd("/dde PeerSvc POKED THING some data"), 1)
            self.assertEqual(v.cmd("/dde -e PeerSvc EXECUTED run-this"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: len(server.records()) >= 2, 15),
                            server.records())
            self.assertIn("POKED THING some data", server.records())
            self.assertTrue(any(r.startswith("EXECUTED") and r.endswith("run-this")
                                for r in server.records()), server.records())
            self.assertEqual(v.close(), 0)
        finally:
            server.stop()

    def test_speech_program_over_dde(self):
        v = self.launch()
        spare = DdeServer("TASSDDE", "dde-tassdde")
        try:
            self.assertEqual(v.cmd("/speak hello there"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: spare.records(), 15))
            self.assertEqual(spare.records(), ["TALK ITEM hello there"])
            # The first speech program answers when it runs.
            first = DdeServer("MONOLOG", "dde-monolog")
            try:
                self.assertEqual(v.cmd("/speak second words"), 1)
                self.assertTrue(varn_e2e.wait_until(lambda: first.records(), 15))
                self.assertEqual(first.records(), ["TALK ITEM second words"])
            finally:
                first.stop()
            self.assertEqual(spare.records(), ["TALK ITEM hello there"])
            self.assertEqual(v.cmd("/speak"), 0)
            self.assertEqual(v.close(), 0)
        finally:
            spare.stop()

    def browser_launch(self, name, options=None):
        """A program whose browser is a recorder named like a browser with a DDE service."""
        folder = os.path.join(varn_e2e.OUT, name + "-browser")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        recorder = os.path.join(folder, "opera.exe")
        shutil.copy(os.path.join(TOOLS, "argrecord.exe"), recorder)
        ini = {"files": {"browser": DdeServer.wine_path(recorder)}}
        if options:
            ini["options"] = options
        return self.launch(ini=ini), os.path.join(folder, "args.txt")

    def test_browser_over_dde(self):
        v, started = self.browser_launch("dde-browser")
        # The browser's service comes up once the program runs.
        browser = DdeServer("OPERA", "dde-browser")
        try:
            # The window last used, then brought to the front.
            self.assertEqual(v.cmd("/url http://a.example/one"), 1)
            expected = ['WWW_OpenURL "http://a.example/one","",0x0,0x4,"","",""',
                        "WWW_Activate 0xFFFFFFFF,0x0"]
            self.assertTrue(varn_e2e.wait_until(lambda: len(browser.records()) >= 2, 15))
            self.assertEqual(browser.records(), expected)
            # A new window is asked for and left where the browser puts it.
            self.assertEqual(v.cmd("/url -n http://a.example/two"), 1)
            expected.append('WWW_OpenURL "http://a.example/two","",0xFFFFFFFF,0x4,"","",""')
            self.assertTrue(varn_e2e.wait_until(lambda: len(browser.records()) >= 3, 15))
            # The page the browser shows.
            self.assertEqual(v.eval("$url"), (1, "http://page.example/now"))
            self.assertEqual(v.eval("$url.addr"), (1, "http://page.example/now"))
            self.assertEqual(v.eval("$url.desc"), (1, "Page Now"))
            # Three requests for the page. On a loaded machine a late acknowledgement can end
            # a request on the kept conversation before the browser has read it (the browser
            # then finds its item gone); the program asks once more on a new conversation.
            asked = browser.records()[len(expected):]
            self.assertEqual(browser.records()[:len(expected)], expected)
            self.assertGreaterEqual(asked.count("WWW_GetWindowInfo 0xFFFFFFFF"), 3, asked)
            self.assertTrue(all(r.startswith("WWW_GetWindowInfo") for r in asked), asked)
            expected += asked
            self.assertFalse(os.path.exists(started))
            # Without the service the browser program is started, and nobody tells a page.
            browser.stop()
            self.assertEqual(v.cmd("/url http://a.example/three"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(started), 20),
                            "the browser was not started")
            self.assertEqual(v.eval("$url"), (1, ""))
            self.assertEqual(v.close(), 0)
            self.assertTrue(varn_e2e.wait_until(
                lambda: read_text(started) == "http://a.example/three\n", 15))
            self.assertEqual(browser.records(), expected)
        finally:
            browser.stop()

    def test_browser_started_for_a_new_activated_window(self):
        # With both a new window and its activation wanted, the browser program is started.
        v, started = self.browser_launch(
            "dde-browser-both", {"n4": "1,1000,0,0,1,0,0,0,0,0,0,1,1,1,0,1,1,0,0,1,0"})
        browser = DdeServer("OPERA", "dde-browser-both")
        try:
            self.assertEqual(v.cmd("/url http://a.example/both"), 1)
            self.assertTrue(varn_e2e.wait_until(lambda: os.path.exists(started), 20),
                            "the browser was not started")
            self.assertEqual(v.close(), 0)
            self.assertEqual(browser.records(), [])
        finally:
            browser.stop()

    def copy_dll(self, v):
        shutil.copy(TESTDLL, os.path.join(v.folder, "testdll.dll"))

    def test_dll_results(self):
        v = self.launch()
        self.copy_dll(v)
        folder = DdeServer.wine_path(v.folder)
        self.assertEqual(v.eval("$dll(%s\\testdll.dll,info,)" % folder), (1, "5.91 1 1 1"))
        # By file name: the same loaded copy (LoadDll ran once).
        self.assertEqual(v.eval("$dll(testdll.dll,info,)"), (1, "5.91 1 1 1"))
        self.assertEqual(v.eval("$dll(testdll.dll,three,abc def)"), (1, "got abc def"))
        self.assertEqual(v.eval("$dll(testdll.dll,one,abc)"), (1, ""))
        self.assertEqual(v.eval("$dll(testdll.dll,zero,abc)")[0], 0)
        # 2: the command runs with the parameter text; its return value is the value.
        self.assertEqual(v.eval("$dll(testdll.dll,two,/return r: $chr(36) $+ 1|xyz)"),
                         (1, "r: xyz"))
        self.assertEqual(v.eval("$dll(testdll.dll,two,)"), (1, ""))
        self.assertEqual(v.eval("$dll(testdll.dll,nosuch,)")[0], 0)
        self.assertEqual(v.eval("$dll(testdll.dll,LoadDll,)")[0], 0)
        self.assertEqual(v.eval("$dll(missing.dll,three,)")[0], 0)
        self.assertEqual(v.cmd("/dll testdll.dll nosuch"), 0)
        self.wait_status(v, "* /dll: no such routine 'nosuch'")
        self.assertEqual(v.cmd("/dll testdll.dll two /set $chr(37) $+ fromdll $chr(36) $+ 1|given"), 1)
        self.assertEqual(v.eval("%fromdll"), (1, "given"))
        self.assertEqual(v.cmd("/dll lang.dll three"), 0)
        # Unloaded on request; UnloadDll hears 0.
        self.assertEqual(v.cmd("/dll -u testdll.dll"), 1)
        with open(os.path.join(v.folder, "unload.txt")) as f:
            self.assertEqual(f.read().split("\n")[0], "unload 0")
        self.assertEqual(v.close(), 0)

    def test_dll_command_that_calls_itself_stops(self):
        v = self.launch()
        self.copy_dll(v)
        # The DLL hands back a command that runs the alias again: the nesting stops at the
        # executor's depth, as for an alias that calls itself.
        self.assertEqual(v.cmd("/alias rec { inc %n | dll testdll.dll two /rec }"), 1)
        self.assertEqual(v.cmd("/set %n 0"), 1)
        v.cmd("/rec")
        n, depth = v.eval("%n")
        self.assertEqual(n, 1)
        self.assertGreater(int(depth), 10)
        self.assertLess(int(depth), 200)
        self.assertEqual(v.cmd("/alias rec2 rec2"), 1)
        v.cmd("/rec2")
        self.assertEqual(v.eval("$calc(6*7)"), (1, "42"))
        self.assertEqual(v.close(), 0)

    def test_dll_command_reaches_the_server(self):
        with irc_peers.Ngircd() as server, irc_peers.IrcClient(server.port) as other:
            other.register("Peer")
            other.send("JOIN #z")
            other.wait_for_line(lambda l: " 366 " in l)
            v = self.launch(ini=CONNECTED_INI, args=["-s", "127.0.0.1:%d" % server.port])
            self.copy_dll(v)
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("$server")[1] not in ("", "$null"), 30))
            mark = other.mark()
            self.assertEqual(v.cmd("/dll testdll.dll join"), 1)
            other.wait_for_line(lambda l: "JOIN" in l and "VarnTest" in l, 30, since=mark)
            self.assertEqual(v.close(), 0)

    def test_unload_waits_for_a_running_call(self):
        v = self.launch()
        self.copy_dll(v)
        slow = subprocess.Popen(["wine", varn_e2e.VARNCTL_EXE, "cmd", "/dll testdll.dll slow", "0"],
                                env=varn_e2e.wine_env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            self.assertTrue(varn_e2e.wait_until(
                lambda: os.path.exists(os.path.join(v.folder, "started.txt")), 30))
            self.assertEqual(v.cmd("/dll -u testdll.dll"), 1)
            # The call still runs: the DLL has not been told to unload.
            self.assertFalse(os.path.exists(os.path.join(v.folder, "unload.txt")))
            open(os.path.join(v.folder, "release.txt"), "w").close()
            slow.wait(timeout=60)
        finally:
            if slow.poll() is None:
                slow.kill()
        self.assertTrue(varn_e2e.wait_until(
            lambda: os.path.exists(os.path.join(v.folder, "unload.txt")), 15))
        with open(os.path.join(v.folder, "unload.txt")) as f:
            self.assertEqual(f.read().split("\n")[0], "unload 0")
        self.assertTrue(v.alive())
        self.assertEqual(v.close(), 0)

    def test_com_objects(self):
        v = self.launch()
        self.assertEqual(v.cmd("/comopen z No.Such.ProgId"), 1)
        self.assertEqual(v.eval("$comerr"), (1, "1"))
        self.assertEqual(v.eval("$com(0)"), (1, "0"))
        self.assertEqual(v.cmd("/comopen d Scripting.Dictionary"), 1)
        self.assertEqual(v.eval("$comerr"), (1, "0"))
        self.wait_status(v, "* Opened Com 'd' (Scripting.Dictionary)")
        self.assertEqual(v.cmd("/comopen d Scripting.Dictionary"), 0)
        self.wait_status(v, "* Com 'd' already open")
        self.assertEqual(v.eval("$com(0)"), (1, "1"))
        self.assertEqual(v.eval("$com(1)"), (1, "d"))
        self.assertEqual(v.eval("$com(d).progid"), (1, "Scripting.Dictionary"))
        self.assertEqual(v.eval("$com(d).dispatch"), (1, "$true"))
        self.assertEqual(v.eval("$com(d,Add,1,bstr,k1,bstr,value one)"), (1, "1"))
        self.assertEqual(v.eval("$com(d,Count,2)"), (1, "1"))
        self.assertEqual(v.eval("$com(d).result"), (1, "1"))
        self.assertEqual(v.eval("$com(d,Exists,1,bstr,k1)"), (1, "1"))
        self.assertEqual(v.eval("$com(d).result"), (1, "$true"))
        # By reference: the key handed over in a VARIANT reference is read back by label.
        self.assertEqual(v.eval("$com(d,Item,2,variant bstr key,k1)"), (1, "1"))
        self.assertEqual(v.eval("$com(d).result"), (1, "value one"))
        self.assertEqual(v.eval("$com(d,key)"), (1, "k1"))
        self.assertEqual(v.eval("$com(d,Item,2,bstr* key2,k1)"), (1, "1"))
        self.assertEqual(v.eval("$com(d,key2)"), (1, "k1"))
        # Errors.
        self.assertEqual(v.eval("$com(d,Bad,1)"), (1, "0"))
        self.assertEqual(v.eval("$comerr"), (1, "1"))
        self.assertEqual(v.eval("$com(d).errortext"), (1, "DISP_E_UNKNOWNNAME"))
        self.assertEqual(v.eval("$com(d).error"), (1, str(0x80020006 & 0xFFFF)))
        self.assertEqual(v.eval("$com(d).result"), (1, ""))
        self.assertEqual(v.eval("$com(d,CompareMode,4)"), (1, "0"))
        self.assertEqual(v.eval("$com(d,Add,1,bstr)")[0], 0)
        self.assertEqual(v.eval("$com(d,Add,1,nosuchtype,x)")[0], 0)
        self.assertEqual(v.eval("$com(d,Add,0,bstr,x)")[0], 0)
        self.assertEqual(v.eval("$com(d,Add,1,dispatch,nosuchobject)")[0], 0)
        self.assertEqual(v.eval("$com(nope,Count,2)")[0], 0)
        self.assertEqual(v.cmd("/comreg missing.dll"), 1)
        self.wait_status(v, "* Unable to register Com 'missing.dll'")
        self.assertEqual(v.cmd("/comclose d"), 1)
        self.wait_status(v, "* Closed Com 'd'")
        self.assertEqual(v.cmd("/comclose d"), 1)
        self.wait_status(v, "* No such Com 'd' open")
        self.assertEqual(v.eval("$com(0)"), (1, "0"))
        self.assertEqual(v.close(), 0)

    def test_com_server_registered_by_the_program(self):
        v = self.launch()
        shutil.copy(COMDLL, os.path.join(v.folder, "comdll.dll"))
        self.assertEqual(v.cmd("/comopen t Varn.TestObject"), 1)
        self.assertEqual(v.eval("$comerr"), (1, "1"))
        self.assertEqual(v.cmd("/comreg comdll.dll"), 1)
        self.wait_status(v, "* Registered Com 'comdll.dll'")
        self.assertEqual(self.reg_value("HKCR\\Varn.TestObject\\CLSID"),
                         "{2FB4C3A4-7E30-4FB4-888E-C431E7A698CC}")
        self.assertEqual(v.cmd("/comopen t Varn.TestObject"), 1)
        self.assertEqual(v.eval("$comerr"), (1, "0"))
        # (call, its result, $com(t).result after it)
        rows = [
            ("$com(t,Name,2)", "1", "object"),
            ("$com(t,Name,4,bstr,renamed)", "1", None),
            ("$com(t,Name,2)", "1", "renamed"),
            ("$com(t,Echo,1,bstr,hello there)", "1", "hello there"),
            ("$com(t,Echo,1,i4,5)", "0", ""),
            ("$com(t,Fail,1)", "0", ""),
        ]
        for call, answer, result in rows:
            self.assertEqual(v.eval(call), (1, answer), call)
            if result is not None:
                self.assertEqual(v.eval("$com(t).result"), (1, result), call)
        self.assertEqual(v.eval("$com(t).errortext"), (1, "DISP_E_EXCEPTION"))
        self.assertEqual(v.eval("$com(t).error"), (1, str(0x80020009 & 0xFFFF)))
        self.assertEqual(v.eval("$comerr"), (1, "1"))
        # By reference: a string and a variant holding one are read back by their labels.
        self.assertEqual(v.eval("$com(t,Twice,1,bstr,ab,bstr* out,x)"), (1, "1"))
        self.assertEqual(v.eval("$com(t,out)"), (1, "abab"))
        self.assertEqual(v.eval("$com(t,Twice,1,bstr,cd,variant bstr vout,x)"), (1, "1"))
        self.assertEqual(v.eval("$com(t,vout)"), (1, "cdcd"))
        # A child object handed back opens under its label.
        self.assertEqual(v.eval("$com(t,Child,1,dispatch* kid,t)"), (1, "1"))
        self.assertEqual(v.eval("$com(0)"), (1, "2"))
        self.assertEqual(v.eval("$com(2)"), (1, "kid"))
        self.assertEqual(v.eval("$com(kid,Name,2)"), (1, "1"))
        self.assertEqual(v.eval("$com(kid).result"), (1, "child"))
        self.assertEqual(v.eval("$com(t,Name,2)"), (1, "1"))
        self.assertEqual(v.eval("$com(t).result"), (1, "renamed"))
        self.assertEqual(v.cmd("/comclose kid"), 1)
        self.assertEqual(v.cmd("/comclose t"), 1)
        self.assertEqual(v.cmd("/comreg -u comdll.dll"), 1)
        self.wait_status(v, "* Unregistered Com 'comdll.dll'")
        self.assertIsNone(self.reg_value("HKCR\\Varn.TestObject\\CLSID"))
        self.assertEqual(v.cmd("/comopen t Varn.TestObject"), 1)
        self.assertEqual(v.eval("$comerr"), (1, "1"))
        self.assertEqual(v.close(), 0)

    def reg_value(self, key, name=None):
        r = varn_e2e.wine_reg("query", key, *(["/v", name] if name else ["/ve"]))
        for line in r.stdout.replace("\r", "").split("\n"):
            match = re.match(r"^\s*(.*?)\s+(REG_\w+)\s*(.*)$", line)
            if match:
                return match.group(3)
        return None

    def test_shell_registration(self):
        v = self.launch(ini={"dde": {"ServiceName": "VarnShell"}})
        self.assertEqual(v.close(), 0)
        exe = self.reg_value("HKCR\\ChatFile\\Shell\\open\\command")
        self.assertIsNotNone(exe)
        self.assertTrue(exe.startswith('"') and exe.endswith('varn.exe"'), exe)
        self.assertEqual(exe, exe.lower())
        expected = [
            ("HKCR\\.chat", None, "ChatFile"),
            ("HKCR\\.cha", None, "ChatFile"),
            ("HKCR\\ChatFile", None, "Chat File"),
            ("HKCR\\ChatFile\\DefaultIcon", None, exe),
            ("HKCR\\ChatFile\\Shell\\open\\ddeexec", None, "%1"),
            ("HKCR\\ChatFile\\Shell\\open\\ddeexec\\Application", None, "VarnShell"),
            ("HKCR\\ChatFile\\Shell\\open\\ddeexec\\Topic", None, "Connect"),
            ("HKLM\\Software\\Classes\\irc", None, "URL:IRC Protocol"),
            ("HKLM\\Software\\Classes\\irc", "URL Protocol", ""),
            ("HKLM\\Software\\Classes\\irc", "EditFlags", "02000000"),
            ("HKLM\\Software\\Classes\\irc\\Shell\\open\\command", None, exe),
            ("HKLM\\Software\\Classes\\irc\\Shell\\open\\ddeexec\\Application", None,
             "VarnShell"),
            ("HKLM\\Software\\Classes\\irc\\Shell\\open\\ddeexec\\ifexec", None, "%1"),
            ("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn", "DisplayName",
             "Varn"),
            ("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn",
             "UninstallString", exe + " -uninstall"),
        ]
        for key, name, value in expected:
            self.assertEqual(self.reg_value(key, name), value, (key, name))


if __name__ == "__main__":
    varn_e2e.main()
