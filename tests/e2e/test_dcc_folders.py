"""Download folders as the running program chooses them: the rules of [extensions] read at
start-up, the rules it builds when there are none, and the folder $getdir gives a file."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

wine = lambda path: "Z:" + os.path.abspath(path).replace("/", "\\")  # noqa: E731


class DccFoldersTest(varn_e2e.VarnTest):

    def getdir(self, v, file=None):
        n, text = v.eval("$getdir(%s)" % file if file is not None else "$getdir")
        self.assertEqual(1, n, file)
        return text

    def test_rules_choose_the_folder_of_a_file(self):
        v = self.launch({"extensions": {
            "n0": "defaultEXTDIR:download\\",
            "n1": "*.wav,*.mid,*.mp3EXTDIR:sounds\\",
            "n2": "*.txt, *.logEXTDIR:texts\\EXTOPT:1"}})
        home = wine(v.folder) + "\\"
        for file, folder in (("song.mp3", "sounds"), ("SONG.MP3", "sounds"),
                             ("notes.log", "texts"), ("notes.txt", "texts"),
                             ("image.png", "download")):
            self.assertEqual(home + folder + "\\", self.getdir(v, file), file)
        self.assertEqual(home + "download\\", self.getdir(v))
        self.assertEqual(0, v.close())

    def test_without_a_default_rule_the_program_folder(self):
        v = self.launch({"extensions": {"n0": "*.mp3EXTDIR:sounds\\"}})
        home = wine(v.folder) + "\\"
        self.assertEqual(home + "sounds\\", self.getdir(v, "a.mp3"))
        self.assertEqual(home, self.getdir(v, "a.bin"))
        self.assertEqual(0, v.close())

    def test_rules_built_when_there_are_none(self):
        # The three sound folders are one folder that exists: one rule for the three kinds,
        # and the default rule with the download folder.
        v = self.launch(None)
        home = wine(v.folder) + "\\"
        self.assertEqual(home + "sounds\\", self.getdir(v, "a.MID"))
        self.assertEqual(home + "download\\", self.getdir(v, "a.bin"))
        self.assertEqual(0, v.close())
        saved = varn_e2e.read_ini(v.ini)
        self.assertEqual(["*.wav,*.mid,*.mp3EXTDIR:sounds\\", "defaultEXTDIR:download\\"],
                         [saved.get("extensions", "n%d" % i) for i in range(2)])

    def test_sound_folders_spelled_apart_are_one_folder(self):
        # The same folder written with another case, without its backslash, as a full path
        # or through ".." still makes one rule for the three kinds; folders that differ make
        # one each; the program folder, however written, makes none.
        for case, dirs, rules in (
                ("spelled", {"waves": "sounds\\", "midis": "SOUNDS\\", "mp3s": "sounds"},
                 ["*.wav,*.mid,*.mp3EXTDIR:sounds\\"]),
                ("dotted", {"waves": "sounds\\", "midis": "sounds\\..\\sounds\\",
                            "mp3s": ".\\sounds"},
                 ["*.wav,*.mid,*.mp3EXTDIR:sounds\\"]),
                ("program", {"waves": ".\\", "midis": "sounds\\", "mp3s": ".\\"},
                 ["*.midEXTDIR:sounds\\"]),
                ("apart", {"waves": "sounds\\", "midis": "midi\\", "mp3s": "sounds\\"},
                 ["*.wavEXTDIR:sounds\\", "*.midEXTDIR:midi\\", "*.mp3EXTDIR:sounds\\"])):
            with self.subTest(case=case):
                v = varn_e2e.Varn(self.id().split(".")[-1] + "_" + case, {"dirs": dirs})
                self.addCleanup(v.kill)
                os.makedirs(os.path.join(v.folder, "midi"))
                v.start()
                self.assertEqual(0, v.close())
                saved = varn_e2e.read_ini(v.ini)
                self.assertEqual(rules + ["defaultEXTDIR:download\\", None],
                                 [saved.get("extensions", "n%d" % i, fallback=None)
                                  for i in range(len(rules) + 2)])


if __name__ == "__main__":
    varn_e2e.main()
