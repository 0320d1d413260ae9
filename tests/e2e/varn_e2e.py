"""Runs Varn under Wine for end-to-end tests and drives it through varnctl.

Each test gets a fresh program folder with varn.exe and a seeded varn.ini that answers every
start-up question, starts the program, waits for its "Varn32" frame and, at the end, checks
that the program ended by itself within a time bound.

Paths come from the environment that ctest sets: VARN_EXE, VARNCTL_EXE, VARN_E2E_OUT.
"""
import configparser
import hashlib
import locale
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
VARN_EXE = os.environ.get("VARN_EXE", os.path.join(ROOT, "build", "varn.exe"))
VARNCTL_EXE = os.environ.get("VARNCTL_EXE", os.path.join(ROOT, "build", "tests", "varnctl.exe"))
OUT = os.environ.get("VARN_E2E_OUT", os.path.join(ROOT, "build", "e2e-output"))


def entry_name(argv):
    """The name of a test program's run: its file's name without "test_", and when the run
    takes only some of its tests (named on the command line, as ctest does for a program split
    into several entries), the last part of each name: "dcc_server.test_refusals". None for a
    program that is no test_*.py."""
    stem = os.path.splitext(os.path.basename(argv[0]))[0] if argv else ""
    if not stem.startswith("test_"):
        return None
    chosen = [a.split(".")[-1] for a in argv[1:] if not a.startswith("-")]
    name = ".".join([stem[len("test_"):]] + chosen)
    if len(name) <= ENTRY_NAME_MAX:
        return name
    # Several tests named at once: their names joined would make every path under the folder
    # too long for Windows (the program's own folder is under it too). A short name that
    # stays the same for the same tests stands for them.
    digest = hashlib.sha1(" ".join(chosen).encode("utf-8")).hexdigest()[:10]
    return "%s.%d-%s" % (stem[len("test_"):], len(chosen), digest)


# The longest run folder name: one test's name fits, several seldom do.
ENTRY_NAME_MAX = 80


# Each run of a test program writes into a folder of its own under OUT (its programs' folders,
# logs, Wine prefix), so that runs of one program's parts can go side by side.
ENTRY = entry_name(sys.argv)
if ENTRY:
    OUT = os.path.join(OUT, ENTRY)

# Keys that answer every start-up question of a first run.
SEED_INI = {
    "about": {"show": "magnitude", "version": "5.91"},
    "varn": {"nick": "VarnTest", "anick": "VarnTest_", "user": "Varn Test",
             "email": "varn@example.invalid"},
    "options": {"n0": "0", "n2": "0,0"},
    "dirs": {"logdir": "logs\\", "waves": "sounds\\", "midis": "sounds\\", "mp3s": "sounds\\"},
}

_xvfb = None


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", os.path.join(ROOT, ".wine"))
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    env["WINEARCH"] = "win64"
    return env


def lock_in_registry(test, values):
    """Writes the lock's values (name to value, e.g. LockOptions and Channels) under the
    program's registry key of the test prefix, removed again when the test ends."""
    key = "HKCU\\Software\\Varn"
    test.addCleanup(wine_reg, "delete", key, "/f")
    for name, value in values:
        r = wine_reg("add", key + "\\" + name, "/ve", "/d", value, "/f")
        test.assertEqual(r.returncode, 0, r.stderr)


def wine_reg(*args):
    """Runs Wine's reg with the arguments; the finished process. Under load Wine now and then
    fails to start a process at all: it ends with an error having printed nothing or only
    Wine's own messages, where reg itself always says "reg: ..." when it fails. Such a start
    is tried again."""
    for _ in range(3):
        run = subprocess.run(["wine", "reg"] + list(args), env=wine_env(), capture_output=True,
                             stdin=subprocess.DEVNULL, text=True, errors="replace", timeout=120)
        if run.returncode == 0 or "reg: " in run.stdout + run.stderr:
            break
        sys.stderr.write("wine reg %s: no answer of reg's (exit code %d): %r %r; again\n"
                         % (" ".join(args), run.returncode, run.stdout, run.stderr))
    return run


def varnctl_run(args, env, timeout=60):
    """Runs a varnctl of its own with the arguments; the finished process. varnctl explains
    each of its own failures on stderr; a failure without its word is Wine failing to start
    the process (seen on a heavily loaded machine, with nothing printed or with Wine's
    "Application could not be started"): it never reached the program, so it is tried
    again."""
    for attempt in range(3):
        r = subprocess.run(["wine", VARNCTL_EXE] + [str(a) for a in args], env=env,
                           capture_output=True, text=True, timeout=timeout, errors="replace")
        if r.returncode == 0 or "varnctl" in r.stderr:
            return r
        time.sleep(1)
    return r


def ensure_display():
    """Starts Xvfb (24-bit) on a display number it chooses itself when no display is set."""
    global _xvfb
    if os.environ.get("DISPLAY"):
        return
    read_end, write_end = os.pipe()
    _xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                              "1280x1024x24", "-nolisten", "tcp"],
                             pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number or _xvfb.poll() is not None:
        raise RuntimeError("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number


_private_prefix = None


def isolate():
    """Gives this test program a Wine prefix (a copy of the project's) and a display of its
    own, so that end-to-end test programs can run at the same time. VARN_E2E_SHARED=1 keeps
    the environment's prefix and display."""
    global _private_prefix
    if os.environ.get("VARN_E2E_SHARED") == "1":
        return
    template = os.environ.get("WINEPREFIX", os.path.join(ROOT, ".wine"))
    if ENTRY:
        _private_prefix = os.path.join(OUT, "wine")
    else:
        name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
        _private_prefix = os.path.join(OUT, "wine-" + name)
    shutil.rmtree(_private_prefix, ignore_errors=True)
    subprocess.run(["cp", "-a", template, _private_prefix], check=True)
    # The copy must not name the template's server.
    try:
        os.remove(os.path.join(_private_prefix, "wineserver"))
    except OSError:
        pass
    os.environ["WINEPREFIX"] = _private_prefix
    os.environ.pop("DISPLAY", None)


def release():
    """Stops this program's Wine server and display and removes its private prefix."""
    if _private_prefix:
        subprocess.run(["wineserver", "-k"], env=wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(_private_prefix, ignore_errors=True)
    stop_display()


_desktop_ready = False


def warm_desktop():
    """Starts the Wine server and Wine's desktop once, before anything whose output is read.
    A Wine server started by a process whose output is captured would keep that output open
    for as long as it runs; two processes that start the desktop at the same moment can
    leave one of them waiting for ever."""
    global _desktop_ready
    if not _desktop_ready:
        desktop_start(wine_env())
        _desktop_ready = True


def desktop_start(env):
    """Starts the Wine server and desktop of the prefix and display that env names."""
    quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], **quiet)
    subprocess.run(["wine", VARNCTL_EXE, "info"], timeout=120, **quiet)


def stop_display():
    global _xvfb
    if _xvfb is not None:
        _xvfb.terminate()
        _xvfb.wait()
        _xvfb = None


def add_language_module(v):
    """Puts the tests' language module (lang32.dll, built beside varnctl) into the program's
    folder, where the program looks for it at start-up. Its copies of the dialogs 656, 480,
    481, 620, 530, 410, 720, 780 and 10 (the about box) have captions that end in " (lang)";
    in its copy of the DCC Send file dialog's extra controls (370) "Selected:" reads
    "Selected (lang):"."""
    shutil.copy(os.path.join(os.path.dirname(VARNCTL_EXE), "lang32.dll"),
                os.path.join(v.folder, "lang32.dll"))


def write_ini(path, sections):
    cp = configparser.RawConfigParser()
    cp.optionxform = str
    for section, keys in sections.items():
        cp.add_section(section)
        for k, v in keys.items():
            cp.set(section, k, v)
    with open(path, "w", newline="\r\n") as f:
        cp.write(f, space_around_delimiters=False)


def read_ini(path):
    cp = configparser.RawConfigParser(strict=False, interpolation=None)
    cp.optionxform = str
    with open(path, encoding="latin-1") as f:
        cp.read_file(f)
    return cp


# The requests a serving varnctl takes. "info", "close" and "wait" start a process of
# their own: a program's first start, its windows' activation and the desktop then see the
# same processes come and go as before.
SERVED = ("cmd", "eval", "dialog")


def _read_answers(stream, answers):
    """Puts each answer of a serving varnctl on the queue as (its text, its exit code), the
    text read as a varnctl process's own output is; at the end of its output, what came after
    the last answer, with the code None."""
    encoding = locale.getpreferredencoding(False)

    def text_of(raw):
        text = raw.decode(encoding, errors="replace")
        return text.replace("\r\n", "\n").replace("\r", "\n")
    raw = b""
    with stream:
        for line in stream:
            if line.startswith(b"\x1e"):
                code = line[1:].strip()
                answers.put((text_of(raw), int(code) if code.isdigit() else 2))
                raw = b""
            else:
                raw += line
    answers.put((text_of(raw), None))


# MAX_PATH: the longest path of a program, its folder and its settings file, with the 0.
WINDOWS_PATH_MAX = 260


class Varn:
    """One running program instance in a folder of its own."""

    def __init__(self, name, ini=None):
        self.name = name
        self.folder = os.path.join(OUT, name)
        # Windows takes no longer path for a program and its working folder: the program
        # would start elsewhere and without its settings, and never connect.
        windows_path = "Z:" + os.path.abspath(os.path.join(self.folder, "varn.exe"))
        if len(windows_path) >= WINDOWS_PATH_MAX:
            raise AssertionError("the program's path is too long for Windows (%d characters, "
                                 "at most %d): %s; use a shorter VARN_E2E_OUT"
                                 % (len(windows_path), WINDOWS_PATH_MAX - 1, windows_path))
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(os.path.join(self.folder, "logs"))
        os.makedirs(os.path.join(self.folder, "sounds"))
        shutil.copy(VARN_EXE, os.path.join(self.folder, "varn.exe"))
        sections = {k: dict(v) for k, v in SEED_INI.items()}
        for section, keys in (ini or {}).items():
            sections.setdefault(section, {}).update(keys)
        self.ini = os.path.join(self.folder, "varn.ini")
        write_ini(self.ini, sections)
        self.proc = None
        self.log = open(os.path.join(OUT, name + ".log"), "w")
        self.env = None   # wine_env() at each use, unless set
        self._server = None   # the varnctl that serves requests (see _served)
        self._answers = None
        self._lock = threading.Lock()

    def start(self, args=(), timeout=60):
        ensure_display()
        warm_desktop()
        return self.launch_and_wait(args, timeout * PATIENCE)

    def launch_and_wait(self, args, limit, what="the Varn32 frame"):
        """Starts the program and waits up to limit seconds for its frame. The program ends
        with exit code 1 when it cannot make its window: under Wine a process's first window
        can find the desktop not yet started on a loaded machine. Such a start (or a Wine
        process start that failed) is made again, up to three times in all."""
        for attempt in range(3):
            self.proc = subprocess.Popen(
                ["wine", os.path.join(self.folder, "varn.exe")] + list(args), cwd=self.folder,
                env=self.environment(), stdout=self.log, stderr=subprocess.STDOUT)
            end = time.time() + limit
            while True:
                r = self.ctl("wait", "5", timeout=60)
                if r.returncode == 0:
                    return self
                if self.proc.poll() is not None or time.time() >= end:
                    break
            code = self.proc.poll()
            self.kill()
            if code is None or code == 0:
                break
            self.log.write("[e2e] the program ended with exit code %d before its frame "
                           "appeared (start %d)\n" % (code, attempt + 1))
            self.log.flush()
        self.log.flush()
        raise AssertionError("%s did not appear (the program %s): %s" % (
            what, "was still running" if code is None else "ended with %d" % code, r.stderr))

    def ctl(self, *args, timeout=60):
        args = [str(a) for a in args]
        served = self._served(args, timeout)
        if served is not None:
            return served
        return varnctl_run(args, self.environment(), timeout)

    def _served(self, args, timeout):
        """Runs a request through one varnctl process that stays (a Wine process start costs
        far more than most requests). None when it does not take the request: "ping", words
        that are not plain ASCII on one line, a request already under way on another thread;
        the caller then starts a varnctl of its own."""
        if not args or args[0] not in SERVED:
            return None
        if any(not w.isascii() or any(c in w for c in "\t\r\n") for w in args):
            return None
        line = "\t".join(args) + "\n"
        if not self._lock.acquire(blocking=False):
            return None
        try:
            if self._server is None or self._server.poll() is not None:
                # With the Wine server already running, none is started that would keep
                # the pipe open.
                subprocess.run(["wineserver", "-p"], env=self.environment(),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                self._server = subprocess.Popen(["wine", VARNCTL_EXE, "serve"],
                                                env=self.environment(), stdin=subprocess.PIPE,
                                                stdout=subprocess.PIPE,
                                                stderr=subprocess.DEVNULL)
                self._answers = queue.Queue()
                threading.Thread(target=_read_answers,
                                 args=(self._server.stdout, self._answers), daemon=True).start()
            try:
                self._server.stdin.write(line.encode("ascii"))
                self._server.stdin.flush()
            except OSError:
                self._stop_server(kill=True)
                return None
            try:
                text, code = self._answers.get(timeout=timeout)
            except queue.Empty:
                self._stop_server(kill=True)
                raise subprocess.TimeoutExpired(["varnctl"] + args, timeout)
            if code is None:
                # The process ended (Wine failed it): a varnctl of its own tries again.
                self._stop_server(kill=True)
                if "varnctl" not in text:
                    return None
                code = 2
            if code == 0:
                return subprocess.CompletedProcess(["varnctl"] + args, 0, text, "")
            return subprocess.CompletedProcess(["varnctl"] + args, code, "", text)
        finally:
            self._lock.release()

    def _stop_server(self, kill=False):
        server, self._server = self._server, None
        if server is None:
            return
        try:
            server.stdin.close()
        except OSError:
            pass
        try:
            if kill:
                server.kill()
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()

    def environment(self):
        """The environment of this program's Wine processes."""
        return self.env if self.env is not None else wine_env()

    def result(self, *args):
        """Runs a varnctl request and returns (result number, text lines after it)."""
        r = self.ctl(*args)
        if r.returncode != 0:
            raise AssertionError("varnctl %s failed: %s" % (args, r.stderr))
        lines = r.stdout.replace("\r", "").split("\n")
        if not lines[0].startswith("result "):
            raise AssertionError("unexpected varnctl output: %r" % r.stdout)
        return int(lines[0].split()[1]), lines[1:]

    def cmd(self, text, flags=0):
        return self.result("cmd", text, flags)[0]

    def eval(self, text):
        n, rest = self.result("eval", text)
        return n, (rest[0] if rest else "")

    def info(self):
        """The frame and its MDI children as dictionaries, and the work area."""
        r = self.ctl("info")
        if r.returncode != 0:
            raise AssertionError("varnctl info failed: " + r.stderr)
        frame, children, work = None, [], None
        for line in r.stdout.replace("\r", "").split("\n"):
            if line.startswith("workarea "):
                work = [int(x) for x in line.split()[1].split(",")]
                continue
            kind, _, rest = line.partition(" ")
            if kind not in ("frame", "child"):
                continue
            fields = {}
            for key in ("class", "title", "rect", "visible"):
                start = rest.find(key + "=")
                fields[key] = start
            d = {}
            keys = sorted((v, k) for k, v in fields.items() if v >= 0)
            for i, (pos, key) in enumerate(keys):
                end = keys[i + 1][0] - 1 if i + 1 < len(keys) else len(rest)
                d[key] = rest[pos + len(key) + 1:end]
            d["rect"] = [int(x) for x in d["rect"].split(",")]
            if kind == "frame":
                frame = d
            else:
                children.append(d)
        return frame, children, work

    def screenshot(self, label="start"):
        """The screen as a PNG file, once the windows have finished painting: after a second,
        when two captures half a second apart are the same (a loaded machine paints late)."""
        path = os.path.join(OUT, "%s-%s.png" % (self.name, label))

        def capture():
            subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:" + path],
                           env=os.environ, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
            try:
                with open(path, "rb") as f:
                    return f.read()
            except OSError:
                return None
        time.sleep(1)
        last = capture()
        end = time.time() + 10 * PATIENCE
        while time.time() < end:
            time.sleep(0.5)
            now = capture()
            if now is not None and now == last:
                break
            last = now
        subprocess.run(["import", "-window", "root", path], env=os.environ,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return path

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def close(self, timeout=30):
        """Asks the program to close and checks that it ends by itself in time."""
        self.ctl("close")
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=30):
        """The program's exit code once it ended by itself; the bound is stretched as
        wait_until's are."""
        self._stop_server()
        try:
            code = self.proc.wait(timeout=timeout * PATIENCE)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the program did not end within %d s" % (timeout * PATIENCE))
        self.log.close()
        return code

    def kill(self):
        self._stop_server()
        if self.alive():
            self.proc.kill()
            self.proc.wait()


# Waits for something that should happen are stretched by this factor: a loaded machine
# (tests run in parallel) can be several times slower than a quiet one. A wait ends as soon as
# its condition holds, so the factor costs nothing when the test passes.
PATIENCE = float(os.environ.get("VARN_E2E_PATIENCE", "3"))


def wait_until(check, timeout, interval=0.3):
    """Calls check until it returns a true value or the time is out; its last value."""
    end = time.time() + timeout * PATIENCE
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(interval)
    return check()


# How a user reaches the frame's menu commands the tests choose: the menu bar's drop-down and
# its item, in res/varn.rc's words; the letter after "&" is the key that chooses each.
FRAME_MENU = {
    102: ("&File", "&Options"),
    106: ("&Tools", "Channels &List..."),
    107: ("&Tools", "&Aliases..."),
    108: ("&Tools", "&Popups..."),
    109: ("&Tools", "&Remote..."),
    112: ("&Tools", "&Finger..."),
    113: ("&Tools", "Online &Timer..."),
    116: ("&Tools", "Address &Book..."),
    121: ("&Tools", "&Notify List"),
    117: ("&DCC", "&Send..."),
    118: ("&DCC", "&Chat..."),
    114: ("&Window", "&Font..."),
    115: ("&Window", "C&olors..."),
    122: ("&Window", "&Tile"),
    130: ("&Help", "&Contents"),
    133: ("&Help", "&About Varn..."),
}


def frame_menu_items():
    """The frame menu's items as the resource script writes them: command -> (drop-down, item)."""
    items, popup, inside = {}, None, False
    with open(os.path.join(ROOT, "res", "varn.rc"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("IDR_FRAME_MENU "):
                inside = True
            elif inside and line.startswith("END"):
                break
            elif inside:
                m = re.match(r'\s*POPUP "([^"]*)"', line)
                if m:
                    popup = m.group(1)
                m = re.match(r'\s*MENUITEM "([^"]*)", (\d+)', line)
                if m:
                    items[int(m.group(2))] = (popup, m.group(1))
    return items


def menu_key(text):
    """The key that chooses a menu text: the letter after its "&"."""
    return text[text.index("&") + 1].lower()


def frame_menu_bar_point(v):
    """A screen point on the frame's menu bar right of its drop-downs and left of the buttons
    a maximised child puts there: the frame's X window, without a window manager, begins
    with the menu bar."""
    import input_keys

    def find():
        out = input_keys.xdotool("search", "--onlyvisible", "--name", "^Varn32( |$)")
        ids = [line for line in out.split("\n") if line.strip()]
        return ids[0] if ids else None
    window = wait_until(find, 15)
    if not window:
        raise AssertionError("no X window of the frame")
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                         timeout=20).stdout
    values = dict(line.strip().partition(":")[::2] for line in out.split("\n") if ":" in line)
    left = int(values["Absolute upper-left X"])
    top = int(values["Absolute upper-left Y"])
    return window, left + int(values["Width"]) * 2 // 3, top + 8


def open_from_menu(v, command, dialog=None):
    """Chooses one of the frame's menu commands as a user does: a click on the frame's menu
    bar makes the frame the active window, Alt with the drop-down's letter opens the
    drop-down and the item's letter chooses the item. With a dialog's title, waits for that
    dialog to show."""
    import input_keys
    path = FRAME_MENU[command]
    actual = frame_menu_items().get(command)
    if actual != path:
        raise AssertionError("the frame menu holds command %d as %r, not %r"
                             % (command, actual, path))
    keys = input_keys.InputKeys(v)
    window, x, y = frame_menu_bar_point(v)
    input_keys.xdotool("windowraise", window)
    input_keys.xdotool("windowfocus", window)
    keys.click(x, y)
    # On a loaded machine the keys may come before the frame has the focus, or the item's
    # letter before its drop-down is there: each key waits for what the one before it does.
    wait_until(lambda: input_keys.xdotool("getwindowfocus").strip() == window, 15)

    def visible():
        return set(input_keys.xdotool("search", "--onlyvisible", "--name", "").split())
    before = visible()
    keys.key("alt+" + menu_key(path[0]))
    if not wait_until(lambda: visible() - before, 15):
        v.screenshot("menu-closed-%d" % command)
        raise AssertionError("%s did not open its drop-down" % path[0])
    keys.key(menu_key(path[1]))
    if dialog:
        r = v.ctl("dialog", dialog, "wait")
        if r.returncode != 0:
            v.screenshot("menu-failed-%d" % command)
            raise AssertionError("%s > %s did not open %r: %s"
                                 % (path[0], path[1], dialog, r.stderr))


def dialog_menu_item(v, dialog, command):
    """Where a command sits in a dialog's own menu bar, as varnctl's "menuitem" tells it:
    {"bar": the screen box of the bar title holding it, "levels": for each drop-down down to
    the item, the screen box of its entry there (None while that drop-down is not shown),
    "enabled": whether it can be chosen, "checked": whether it carries a check mark, "text":
    its own text}; None when the bar holds no such command. An item of the window's system
    menu, when the bar lacks it, comes with "bar" None and no levels. The dialog "(frame)" is
    the program's frame."""
    r = v.ctl("dialog", dialog, "menuitem", command)
    if r.returncode == 1 and "no item" in r.stderr:
        return None
    if r.returncode != 0:
        raise AssertionError("varnctl could not read the menu of %r: %s" % (dialog, r.stderr))
    item = {"bar": None, "levels": [], "enabled": False, "checked": False, "text": ""}
    for line in r.stdout.replace("\r", "").split("\n"):
        if line.startswith("text "):
            item["text"] = line[5:]
            continue
        words = line.split()
        if words[:1] == ["bar"]:
            item["bar"] = [int(w) for w in words[2:6]]
        elif words[:1] == ["menu"]:
            item["levels"].append(None if words[3] == "hidden" else [int(w) for w in words[3:7]])
        elif words[:1] == ["state"]:
            item["enabled"] = words[1] == "enabled"
        elif words[:1] == ["checked"]:
            item["checked"] = words[1] == "yes"
    return item


def choose_from_dialog_menu(v, dialog, command):
    """Chooses a command of a dialog's own menu bar as a user does: a click on the bar title
    holding it opens its drop-down, a click on the item chooses it (through each drop-down
    between, for an item deeper down). The item must be there and enabled; each click waits
    for its drop-down to show, and the choice for the drop-downs to close. A screenshot is
    taken when any of that fails."""
    import input_keys

    def fail(why):
        path = v.screenshot("dialog-menu-failed-%d" % command)
        raise AssertionError("%s > command %d: %s (screen: %s)" % (dialog, command, why, path))

    def middle(box):
        return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
    item = dialog_menu_item(v, dialog, command)
    if item is None:
        fail("not in the dialog's menu bar")
    if not item["enabled"]:
        fail("grayed")
    if any(item["levels"]):
        fail("a drop-down of the menu bar is open already: %r" % item)
    # Without a window manager a window stays under one raised later (the frame, after a
    # choice from its menu): the dialog comes to the top first, as a user's click would
    # bring it.
    def x_window():
        out = input_keys.xdotool("search", "--onlyvisible", "--name", "^%s$" % dialog)
        return out.split("\n")[0]
    window = wait_until(x_window, 15)
    if not window:
        fail("no X window of the dialog")
    input_keys.xdotool("windowraise", window)
    keys = input_keys.InputKeys(v)
    keys.click(*middle(item["bar"]))
    for level in range(len(item["levels"])):
        def shown():
            now = dialog_menu_item(v, dialog, command)
            return now and now["levels"][level]
        box = wait_until(shown, 15)
        if not box:
            fail("the drop-down at level %d did not open" % (level + 1))
        keys.click(*middle(box))

    def closed():
        now = dialog_menu_item(v, dialog, command)
        # A command that changes its own menu can take the item away.
        return now is None or now["levels"][0] is None
    if not wait_until(closed, 15):
        fail("the drop-down did not close")


class VarnTest(unittest.TestCase):
    """Base of the end-to-end tests: one program per test, always stopped at the end."""

    def launch(self, ini=None, args=()):
        v = Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        return v.start(args)


def main():
    os.makedirs(OUT, exist_ok=True)
    isolate()
    try:
        unittest.main(module="__main__", verbosity=2)
    finally:
        release()
