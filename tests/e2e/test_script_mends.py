"""Script lines in the running program: "=" compares in conditions, a line read by $read or
$readini runs its commands one by one, a script's menu-bar section makes the Commands menu,
aliases recurse through an identifier's parameters down to the alias depth limit, the
messages of /timer and of a counted /set, and the Options check of the script warning."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_keys  # noqa: E402
import test_options  # noqa: E402
import varn_e2e  # noqa: E402

STATUS = "Status Window"
WARNING = "Varn Script Warning"
IDYES = 6

# A remote script whose aliases compare with "=" and recurse through parameters.
SCRIPT = [
    "alias same { var %v = $1 | if (%v = 5) return eq | elseif (%v = 6) return six | return ne }",
    "alias count_to { var %i = 0 | while (%i = 0) { inc %i } | return %i }",
    "alias nexti { inc %i | return $calc(%i % 2) }",
    "alias r4 { var %a = $1 | if (%a > 0) { return $calc($r4($calc(%a - 1)) + 1) } | return 0 }",
    # Every level nests its call twenty parameters deep: the stack runs short long before the
    # depth limit, and the evaluation stops there instead of overflowing it.
    "alias deep { if ($1 > 0) return " + "$calc(0 + " * 20 + "$deep($calc($1 - 1))" + " + 1)" +
    ")" * 19 + " | return 0 }",
]


def ini_file(folder, name, section, lines):
    with open(os.path.join(folder, name), "w", newline="\r\n") as f:
        f.write("[%s]\n" % section)
        for i, line in enumerate(lines):
            f.write("n%d=%s\n" % (i, line))


def text_file(folder, name, lines):
    with open(os.path.join(folder, name), "w", newline="\r\n") as f:
        f.write("".join(line + "\n" for line in lines))


class ScriptMendsTest(varn_e2e.VarnTest):
    def start(self, ini=None):
        v = varn_e2e.Varn(self.id().split(".")[-1], ini)
        self.addCleanup(v.kill)
        ini_file(v.folder, "mends.ini", "script", SCRIPT)
        return v

    def value(self, v, text):
        n, result = v.eval(text)
        self.assertEqual(n, 1, text)
        return result

    def count(self, v, mask):
        n, text = v.eval("$fline(%s,%s,0)" % (STATUS, mask))
        return int(text) if n == 1 and text.isdigit() else 0

    def wait_value(self, v, text, expected, timeout=15):
        if not varn_e2e.wait_until(lambda: v.eval(text) == (1, expected), timeout):
            self.fail("%s is %r, expected %r" % (text, v.eval(text), expected))

    def wait_line(self, v, mask, timeout=15):
        self.assertTrue(varn_e2e.wait_until(lambda: self.count(v, mask) > 0, timeout),
                        "no Status line like %r" % mask)

    def test_equals_compares_in_conditions(self):
        v = self.start({"rfiles": {"n2": "mends.ini"}}).start()
        rows = [
            # typed line, variable, value it leaves
            ("//set %x 5 | if (%x = 5) set %r eq | else set %r ne", "%r", "eq"),
            ("//set %x 4 | if (%x = 5) set %r eq | else set %r ne", "%r", "ne"),
            ("//set %x 5 | if (%x != 5) set %r ne | else set %r eq2", "%r", "eq2"),
            ("//set %i 0 | set %n 0 | while (%i = 0) { inc %i | inc %n }", "%n", "1"),
            ("//if ((%x = 5) && (%n = 1)) set %r both", "%r", "both"),
            # A command line keeps its assignment.
            ("//%y = 7", "%y", "7"),
        ]
        for line, variable, expected in rows:
            self.assertEqual(v.cmd(line), 1, line)
            self.assertEqual(self.value(v, variable), expected, line)
        for text, expected in [("$iif(%x = 5,yes,no)", "yes"), ("$iif(%x = 6,yes,no)", "no"),
                               ("$same(5) $same(6) $same(7)", "eq six ne"),
                               ("$count_to", "1")]:
            self.assertEqual(self.value(v, text), expected, text)
        self.assertEqual(self.count(v, "*unknown operator*"), 0)
        self.assertEqual(v.close(), 0)

    def test_a_line_read_as_commands_runs_each_of_them(self):
        v = self.start().start()
        text_file(v.folder, "cmds.txt", ["set %one 1 | set %two 2",
                                         "set %order a | set %order %order b | set %order %order c"])
        with open(os.path.join(v.folder, "cmds.ini"), "w", newline="\r\n") as f:
            f.write("[cmds]\nrun=set %three 3 | set %four 4\n")
        rows = [
            ("//$read(cmds.txt,1)", ["%one", "%two"], "1 2"),
            # Each command is evaluated when it runs, after the ones before it.
            ("//$read(cmds.txt,2)", ["%order"], "a b c"),
            ("//$readini(cmds.ini,cmds,run)", ["%three", "%four"], "3 4"),
            # Read as text, the line stays whole.
            ("//set %raw $read(cmds.txt,n,1)", ["%raw"], "set %one 1 | set %two 2"),
        ]
        for line, variables, expected in rows:
            self.assertEqual(v.cmd(line), 1, line)
            shown = " ".join(self.value(v, name) for name in variables)
            self.assertEqual(shown, expected, line)
        self.assertEqual(v.close(), 0)

    def test_the_rest_of_a_line_read_as_commands_keeps_its_blocks(self):
        v = self.start().start()
        text_file(v.folder, "blocks.txt", [
            "set %w x | set %i 0 | while (%i < 3) { set %w %w %i | inc %i } | set %w %w end",
            "set %r a | if (1 == 2) { set %r %r one } | elseif (2 == 2) { set %r %r two } "
            "| else { set %r %r three } | set %r %r end",
            "set %i 0 | while (1) { inc %i | if (%i > 4) { break } }",
            # Read inside a loop of the typed line: its /break leaves that loop.
            "inc %m | if (%n == 2) break",
            "set %c 1 | ; a comment | set %c 2",
            # A line that begins with a conditional.
            "set %i 0 | while (%i < 2) { inc %i }",
            "while (%i < 4) { set %w %w %i | inc %i } | set %w %w end",
            "if (%i == 4) { set %r yes } | else { set %r no } | set %r %r end",
        ])
        rows = [
            ("//$read(blocks.txt,1)", ["%w"], "x 0 1 2 end"),
            ("//$read(blocks.txt,2)", ["%r"], "a two end"),
            ("//$read(blocks.txt,3)", ["%i"], "5"),
            ("//set %m 0 | set %n 0 | while (%n < 5) { inc %n | $read(blocks.txt,4) }",
             ["%n", "%m"], "2 2"),
            ("//$read(blocks.txt,5)", ["%c"], "2"),
            ("//set %w x | $read(blocks.txt,6) | $read(blocks.txt,7)", ["%i", "%w"], "4 x 2 3 end"),
            ("//$read(blocks.txt,8)", ["%r"], "yes end"),
        ]
        for line, variables, expected in rows:
            self.assertEqual(v.cmd(line), 1, line)
            shown = " ".join(self.value(v, name) for name in variables)
            self.assertEqual(shown, expected, line)
        self.assertEqual(self.count(v, "*/while*"), 0)
        self.assertEqual(self.count(v, "*/if*"), 0)
        self.assertEqual(v.close(), 0)

    def test_a_while_whose_body_is_an_if_goes_round_when_the_if_is_false(self):
        v = self.start({"rfiles": {"n2": "mends.ini"}}).start()
        rows = [
            ("//set %i 0 | set %odd 0 | while (%i < 4) if ($nexti) inc %odd", "%i %odd", "4 2"),
            # An else after the loop is no else of the body's if.
            ("//set %i 0 | set %odd 0 | while (%i < 4) if ($nexti) inc %odd | else set %odd no",
             "%i %odd", "4 2"),
            ("//set %i 0 | while (1) if ($nexti == 0) break", "%i", "2"),
        ]
        for line, variables, expected in rows:
            self.assertEqual(v.cmd(line), 1, line)
            self.assertEqual(self.value(v, variables), expected, line)
        self.assertEqual(v.close(), 0)

    def test_a_scripts_menu_bar_section_makes_the_commands_menu(self):
        v = self.start()
        text_file(v.folder, "bar.vrn", ["menu menubar {", "Probe:set %probe ran", "}"])
        v.start()

        def choose_probe(expected):
            v.cmd("/unset %probe")
            keys = input_keys.InputKeys(v)
            frame = keys.frame_window()
            input_keys.xdotool("windowraise", frame)
            input_keys.xdotool("windowfocus", frame)
            keys.key("alt", "c", "Return")
            self.wait_value(v, "%probe", expected, 30)
        # Loaded with /load, and loaded again at the next start.
        self.assertEqual(v.cmd("/load -rs bar.vrn"), 1)
        choose_probe("ran")
        self.assertEqual(v.close(), 0)
        v.log = open(os.path.join(varn_e2e.OUT, v.name + ".log"), "a")
        v.start()
        choose_probe("ran")
        self.assertEqual(v.close(), 0)

    def test_a_commands_menu_item_in_a_query_takes_that_querys_nick(self):
        # A query's popup remembers its nick; a later Commands menu item chosen while another
        # query is active runs with the active query's nick, not the one remembered.
        v = self.start()
        text_file(v.folder, "bar.vrn", ["menu menubar {", "Who:set %who $1", "}",
                                        "menu query {", "Q:set %q $1", "}"])
        v.start()
        self.assertEqual(v.cmd("/load -rs bar.vrn"), 1)
        keys = input_keys.InputKeys(v)
        self.assertEqual(v.cmd("/query alice"), 1)
        keys.focus_editbox("alice")
        keys.right_click_text("alice")
        keys.key("Escape")
        for nick in ("bob", "alice"):
            self.assertEqual(v.cmd("/query " + nick), 1)
            v.cmd("/unset %who")
            frame = keys.frame_window()
            input_keys.xdotool("windowraise", frame)
            input_keys.xdotool("windowfocus", frame)
            keys.key("alt", "c", "Return")
            self.wait_value(v, "%who", nick, 30)
        self.assertEqual(v.close(), 0)

    def test_menu_items_take_their_style_from_the_evaluated_text(self):
        # An item's text is evaluated before its "$style(n)" prefix is read, so an identifier
        # may choose the style; the text is cut at 250 characters before the prefix goes.
        v = self.start()
        rows = [
            # line, text shown, checked, can be chosen
            ("$style($iif(1,3,0)) Dyn:echo -s dyn", "Dyn", True, False),
            ("$style($iif(0,3,1)) Kept:echo -s kept", "Kept", True, True),
            ("$style(2) $me:echo -s me", "VarnTest", False, False),
            ("$style(1) " + "a" * 300 + ":echo -s long", "a" * 240, True, True),
            ("Plain:echo -s plain", "Plain", False, True),
        ]
        text_file(v.folder, "bar.vrn", ["menu menubar {"] + [r[0] for r in rows] + ["}"])
        v.start()
        self.assertEqual(v.cmd("/load -rs bar.vrn"), 1)
        for index, (line, text, checked, enabled) in enumerate(rows):
            item = varn_e2e.dialog_menu_item(v, "(frame)", 1300 + index)
            self.assertIsNotNone(item, line)
            self.assertEqual((item["text"], item["checked"], item["enabled"]),
                             (text, checked, enabled), line)
        self.assertEqual(v.close(), 0)

    def test_aliases_recurse_through_parameters_to_the_depth_limit(self):
        v = self.start({"rfiles": {"n2": "mends.ini"}}).start()
        for text, expected in [("$r4(50)", "50"), ("$r4(99)", "99"), ("$deep(3)", "3")]:
            self.assertEqual(self.value(v, text), expected, text)
        lines = self.value(v, "$line(%s,0)" % STATUS)
        # Past the depth limit, and (well before it) past what the stack holds: the evaluation
        # stops without a message, and the program goes on.
        for text in ("$r4(100)", "$deep(45)", "$deep(52)", "$deep(60)"):
            self.assertEqual(v.eval(text)[0], 0, text)
            self.assertEqual(self.value(v, "$calc(1 + 1)"), "2", text)
        self.assertEqual(self.value(v, "$line(%s,0)" % STATUS), lines)
        self.assertEqual(v.close(), 0)

    def test_timer_and_counting_messages(self):
        v = self.start().start()
        rows = [
            # command, a Status line it shows
            ("/.timerq 1 100 /echo -s q", None),
            ("/timerq off", "*Timer q halted*"),
            ("/timer", "*No active timers*"),
            ("/.timer 1 100 /echo -s one", None),
            ("/timer", "*/timer: timer 2 not active*"),
            ("/timer1", "*Timer 1 1 time(s) 100s delay /echo -s one*"),
            ("/set -sz %z 3", "*Set ?z to 3*"),
        ]
        for command, mask in rows:
            self.assertEqual(v.cmd(command), 1, command)
            if mask:
                self.wait_line(v, mask)
        # The count-down keeps the words of /set.
        self.wait_line(v, "*Set ?z to 2*", 30)
        self.assertEqual(self.count(v, "*Dec ?z*"), 0)
        self.assertEqual(self.count(v, "? Active timers:"), 0)
        self.assertEqual(v.close(), 0)


class ScriptWarningOption(varn_e2e.VarnTest):
    """The General page's check of the question asked before a loaded script's LOAD lines."""
    # The Options dialog is driven as test_options drives it.
    dialog = test_options.OptionsDialog.dialog
    rows = test_options.OptionsDialog.rows
    visible = test_options.OptionsDialog.visible
    go = test_options.OptionsDialog.go
    open_by_menu = test_options.OptionsDialog.open_by_menu
    ok_and_wait = test_options.OptionsDialog.ok_and_wait

    def test_the_check_is_written_and_decides_the_question(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        for name in ("a", "b"):
            text_file(v.folder, name + ".vrn", ["on *:LOAD:set %%%s loaded" % name])
        v.start()
        check = test_options.ID["OPT_GEN_SCRIPT_WARNING"]
        for on, script in ((True, "a"), (False, "b")):
            self.open_by_menu(v)
            self.go(v, "General", None, "OPT_GEN_SCRIPT_WARNING")
            self.assertEqual(self.dialog(v, "checked", check)[0], "1" if on else "0")
            self.dialog(v, "click", check)
            self.ok_and_wait(v)
            ini = varn_e2e.read_ini(v.ini)
            self.assertEqual(ini["warn"]["script"], "off" if on else "on")
            self.assertEqual(v.cmd("/load -rs %s.vrn" % script), 1)
            if not on:
                # Switched on again: the question comes first.
                self.dialog(v, "click", IDYES, title=WARNING)
            # With the check off the LOAD line runs without the question.
            self.assertTrue(varn_e2e.wait_until(
                lambda: v.eval("%" + script) == (1, "loaded"), 30), script)
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
