"""-uninstall in a throw-away Wine prefix and program folder: it removes exactly the program's
registry keys (with their subkeys) and files, leaves everything else, and names what it could
not remove."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402
from varn_e2e import OUT, VARN_EXE, wait_until, wine_env  # noqa: E402

TITLE = "Varn Uninstall"
TEXT_ID = "65535"  # the message box's text
IDOK, IDCANCEL, IDRETRY, IDYES, IDNO = "1", "2", "4", "6", "7"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
EXPLORER = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer"
SHELL_FOLDERS = (EXPLORER + r"\User Shell Folders", EXPLORER + r"\Shell Folders")

# What the program makes in the registry: the chat-file type and irc: with their subkeys,
# its own key and its uninstall entry.
OWN_KEYS = [
    (r"HKCR\.chat", None, "ChatFile"),
    (r"HKCR\.cha", None, "ChatFile"),
    (r"HKCR\ChatFile\shell\open\command", None, '"c:\\varn\\varn.exe" "%1"'),
    (r"HKCR\ChatFile\shell\open\ddeexec\topic", None, "Connect"),
    (r"HKCU\Software\Varn\shell", "Main", "1"),
    (UNINSTALL + r"\Varn", "DisplayName", "Varn"),
    (r"HKLM\Software\Classes\Irc\shell\open\command", None, '"c:\\varn\\varn.exe" "%1"'),
    (r"HKLM\Software\Classes\Irc\DefaultIcon", None, "varn.exe,0"),
]
OWN_ROOTS = [r"HKCR\.chat", r"HKCR\.cha", r"HKCR\ChatFile", r"HKCU\Software\Varn",
             UNINSTALL + r"\Varn", r"HKLM\Software\Classes\Irc"]
# Keys of others with similar names.
OTHER_KEYS = [(r"HKCU\Software\VarnTools\x", "Keep", "1"),
              (r"HKCR\.chatlog", None, "txtfile"),
              (UNINSTALL + r"\Varnish", "DisplayName", "Varnish")]

PROGRAM_FILES = ["varn.exe", "varn.ini", "servers.ini", "readme.txt", "help\\varn.hlp",
                 "help\\versions.txt"]
OTHER_FILES = ["notes.txt", "myvarn.ini", "varn.ini.bak", "backup\\varn.ini",
               "logs\\readme.txt", "download\\servers.ini", "download\\pack\\urls.ini",
               "scripts\\aliases2.ini"]


def reg(*args):
    return varn_e2e.wine_reg(*args)


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def key_exists(key):
    return reg("query", key).returncode == 0


def ctl(*args):
    return varn_e2e.varnctl_run(args, wine_env(), 120)


class UninstallTest(varn_e2e.VarnTest):
    def setUp(self):
        varn_e2e.ensure_display()
        varn_e2e.warm_desktop()
        self.folder = os.path.join(OUT, "uninstall-" + self.id().split(".")[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        for name in PROGRAM_FILES + OTHER_FILES:
            path = os.path.join(self.folder, *name.split("\\"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if name == "varn.exe":
                shutil.copy(VARN_EXE, path)
            else:
                with open(path, "w") as f:
                    f.write("[x]\n")
        os.makedirs(os.path.join(self.folder, "empty"))
        self.proc = None
        self.addCleanup(self.cleanup)
        for key, value, data in OWN_KEYS + OTHER_KEYS:
            args = ["add", key, "/f", "/d", data]
            args += ["/v", value] if value else ["/ve"]
            r = reg(*args)
            self.assertEqual(r.returncode, 0, "%s: %s %s" % (key, r.stdout, r.stderr))
        for key in OWN_ROOTS:
            self.assertTrue(key_exists(key), key)

    def cleanup(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for path, _, files in os.walk(self.folder):
            for name in files:
                os.chmod(os.path.join(path, name), 0o644)
        shutil.rmtree(self.folder, ignore_errors=True)

    def files(self):
        found = set()
        for path, _, names in os.walk(self.folder):
            for name in names:
                rel = os.path.relpath(os.path.join(path, name), self.folder)
                found.add(rel.replace(os.sep, "\\"))
        return found

    def start(self):
        # Started from outside the program folder, which it removes.
        self.proc = subprocess.Popen(["wine", os.path.join(self.folder, "varn.exe"), "-uninstall"],
                                     cwd=OUT, env=wine_env(), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def box_text(self):
        """The text of the shown "Varn Uninstall" box, "" while there is none."""
        r = ctl("dialog", TITLE, "gettext", TEXT_ID)
        return r.stdout.replace("\r", "").strip() if r.returncode == 0 else ""

    def answer(self, begins, button):
        text = wait_until(lambda: self.box_text().startswith(begins) and self.box_text(), 60)
        self.assertTrue(text, "no box beginning with %r" % begins)
        self.assertEqual(ctl("dialog", TITLE, "click", button).returncode, 0)
        return text

    def finish(self):
        self.assertEqual(self.proc.wait(timeout=60 * varn_e2e.PATIENCE), 0, "the exit code")

    def programs_folder(self):
        """The Start Menu's Programs folder of the prefix's user, where the Program Manager
        keeps its groups."""
        users = os.path.join(wine_env()["WINEPREFIX"], "drive_c", "users")
        for user in sorted(os.listdir(users)):
            path = os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows",
                                "Start Menu", "Programs")
            if os.path.isdir(path):
                return path
        self.fail("no Programs folder in the prefix")

    def test_removes_exactly_what_the_program_made(self):
        # The program's Program Manager group goes; another group stays.
        programs = self.programs_folder()
        groups = {name: os.path.join(programs, name) for name in ("Varn", "Varn Tools")}
        for path in groups.values():
            os.makedirs(path, exist_ok=True)
            open(os.path.join(path, "Varn.lnk"), "w").close()
            self.addCleanup(shutil.rmtree, path, True)
        self.start()
        question = self.answer("This will uninstall Varn from folder:", IDYES)
        self.assertIn(os.path.basename(self.folder).lower(), question.lower())
        report = self.answer("Uninstall completed.", IDOK)
        self.assertEqual(report, "Uninstall completed.")
        self.finish()
        # The finishing program removes the program file once the program has ended.
        self.assertTrue(wait_until(
            lambda: not os.path.exists(os.path.join(self.folder, "varn.exe")), 60),
            "varn.exe is still there")
        self.assertEqual(self.files(), set(OTHER_FILES))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "empty")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "help")))
        for key in OWN_ROOTS:
            self.assertFalse(key_exists(key), key)
        for key, _, _ in OTHER_KEYS:
            self.assertTrue(key_exists(key), key)
        self.assertFalse(os.path.exists(groups["Varn"]), "the program's group is still there")
        self.assertTrue(os.path.exists(groups["Varn Tools"]))

    def test_names_what_it_could_not_remove(self):
        # A read-only file cannot be deleted.
        locked = os.path.join(self.folder, "servers.ini")
        os.chmod(locked, 0o444)
        self.start()
        self.answer("This will uninstall Varn from folder:", IDYES)
        report = self.answer("Uninstall completed.", IDOK)
        lines = [line.strip() for line in report.split("\n") if line.strip()]
        self.assertEqual(lines[:3], ["Uninstall completed.", "Note: Some files could not be removed.",
                                     "Not removed:"], report)
        # Only the file it could not delete: the program file is the finishing program's.
        self.assertEqual(len(lines), 4, report)
        self.assertTrue(lines[3].lower().endswith(
            os.path.basename(self.folder).lower() + "\\servers.ini"), report)
        self.finish()
        self.assertTrue(wait_until(
            lambda: not os.path.exists(os.path.join(self.folder, "varn.exe")), 60))
        self.assertEqual(self.files(), set(OTHER_FILES) | {"servers.ini"})

    def test_no_leaves_everything(self):
        before = self.files()
        self.start()
        self.answer("This will uninstall Varn from folder:", IDNO)
        self.finish()
        self.assertEqual(self.files(), before)
        self.assertTrue(os.path.isdir(os.path.join(self.folder, "empty")))
        for key in OWN_ROOTS:
            self.assertTrue(key_exists(key), key)

    def test_running_program_must_exit_first(self):
        running = self.launch()
        before = self.files()
        self.start()
        self.answer("You must first exit Varn before uninstalling.", IDCANCEL)
        self.finish()
        self.assertEqual(self.files(), before)
        for key in OWN_ROOTS:
            self.assertTrue(key_exists(key), key)
        # Retry looks again: the box comes back while the program runs, and once it has
        # ended the question follows.
        self.start()
        self.answer("You must first exit Varn before uninstalling.", IDRETRY)
        self.assertEqual(running.close(), 0)
        self.answer("You must first exit Varn before uninstalling.", IDRETRY)
        self.answer("This will uninstall Varn from folder:", IDNO)
        self.finish()
        self.assertEqual(self.files(), before)

    def desktop_with_shortcut(self, target):
        """Points the desktop of the test's prefix at a folder of the test's own holding a
        "Varn32.lnk" to target; the link's path."""
        desktop = os.path.join(OUT, "desktop-" + self.id().split(".")[-1])
        shutil.rmtree(desktop, ignore_errors=True)
        os.makedirs(desktop)
        self.addCleanup(shutil.rmtree, desktop, True)
        for key, kind, default in ((SHELL_FOLDERS[0], "REG_EXPAND_SZ", r"%USERPROFILE%\Desktop"),
                                   (SHELL_FOLDERS[1], "REG_SZ", r"C:\users\%s\Desktop"
                                    % os.environ.get("USER", "root"))):
            self.assertEqual(reg("add", key, "/v", "Desktop", "/t", kind, "/d",
                                 wine_path(desktop), "/f").returncode, 0)
            self.addCleanup(reg, "add", key, "/v", "Desktop", "/t", kind, "/d", default, "/f")
        link = os.path.join(desktop, "Varn32.lnk")
        r = ctl("shortcut", wine_path(link), target)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(link))
        return link

    def test_desktop_shortcut_goes_only_when_it_is_this_programs(self):
        other = os.path.join(OUT, "other-install")
        os.makedirs(other, exist_ok=True)
        shutil.copy(VARN_EXE, os.path.join(other, "varn.exe"))
        self.addCleanup(shutil.rmtree, other, True)
        for target, stays in ((os.path.join(other, "varn.exe"), True),
                              (os.path.join(self.folder, "VARN.EXE"), False)):
            with self.subTest(stays=stays):
                link = self.desktop_with_shortcut(wine_path(target))
                self.start()
                self.answer("This will uninstall Varn from folder:", IDYES)
                self.answer("Uninstall completed.", IDOK)
                self.finish()
                self.assertEqual(os.path.exists(link), stays)
                self.assertTrue(os.path.exists(os.path.join(other, "varn.exe")))
                # The program file for the next round.
                wait_until(lambda: not os.path.exists(os.path.join(self.folder, "varn.exe")), 60)
                os.makedirs(self.folder, exist_ok=True)
                shutil.copy(VARN_EXE, os.path.join(self.folder, "varn.exe"))


if __name__ == "__main__":
    varn_e2e.main()
