"""Scripts run in the running program: aliases from a file, variables, loops and jumps."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

# Global variables live in the variables file, which script files bring; these aliases keep
# their values in locals and give them back with /return.
ALIASES = [
    # An alias named like a built-in command: inside its own body the name is the built-in,
    # so /inc here increases the local and does not call the alias again.
    "inc {",
    "  var %v = 1",
    "  inc %v",
    "  return %v",
    "}",
    # Aliases that call each other as identifiers.
    "twice { var %x = $1 $+ $1 | return $once(%x) }",
    "once return < $+ $1 $+ >",
    "greet return hi $1",
    # A loop with locals, continue, a label and a jump. Outside its own body the alias inc
    # stands for /inc, so these lines reach the built-in through the "!" prefix.
    "looper {",
    "  var %i = 1, %s",
    "  while (%i <= 5) {",
    "    if (%i == 3) { !inc %i | continue }",
    "    var %s = %s $+ %i",
    "    !inc %i",
    "  }",
    "  var %n = 0",
    "  :again",
    "  !inc %n",
    "  if (%n < 4) goto again",
    "  return %s %n",
    "}",
]


def alias_file(folder):
    with open(os.path.join(folder, "aliases.ini"), "w", newline="\r\n") as f:
        f.write("[aliases]\n")
        for i, line in enumerate(ALIASES):
            f.write("n%d=%s\n" % (i, line))


class ScriptTest(varn_e2e.VarnTest):
    def launch_with_aliases(self):
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        alias_file(v.folder)
        return v.start()

    def value(self, v, text):
        n, result = v.eval(text)
        self.assertEqual(n, 1, text)
        return result

    def test_aliases_from_a_file(self):
        v = self.launch_with_aliases()
        self.assertEqual(self.value(v, "$inc"), "2")
        self.assertEqual(self.value(v, "$twice(ab)"), "<abab>")
        self.assertEqual(self.value(v, "$greet(bob) and $greet(amy)"), "hi bob and hi amy")
        self.assertEqual(v.cmd("/greet x"), 1)
        v.screenshot()
        self.assertEqual(v.close(), 0)

    def test_loops_locals_and_jumps(self):
        v = self.launch_with_aliases()
        self.assertEqual(self.value(v, "$looper"), "1245 4")
        # Locals of the alias are gone once it ends.
        self.assertEqual(self.value(v, "%i"), "")
        self.assertEqual(self.value(v, "%s"), "")
        self.assertEqual(v.close(), 0)

    def test_typed_lines(self):
        v = self.launch()
        self.assertEqual(v.cmd("//echo -s one | echo -s two"), 1)
        self.assertEqual(self.value(v, "$1-"), "")
        self.assertEqual(v.close(), 0)


if __name__ == "__main__":
    varn_e2e.main()
