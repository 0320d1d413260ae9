"""Identifiers evaluate in the running program through the shared-memory interface."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import varn_e2e  # noqa: E402

CASES = [
    ("$calc(2 ^ 3 ^ 2 + (1 + 2) * 3)", "73"),
    ("$calc($base(FF,16,10) + 1)", "256"),
    ("$len($calc(1 / 0))", "0"),
    ("$len($calc(10 ^ 4000))", "0"),
    # A number of any length is read whole.
    ("$calc($str(1,200) / $str(1,199))", "10"),
    ("$len($calc($str(1,300) + 0))", "300"),
    ("$sorttok(10 9 100,32,nr) $+ / $+ $duration(694861)", "100 10 9/1wk 1day 1hr 1min 1sec"),
    ("$gettok(a.b.c,-1,46) $upper($mid(abcdef,2,3)) $len($str(ab,10))", "c BCD 20"),
    ("$base(255,10,16,4)", "00FF"),
    ("$decode($encode(hello world,m),m)", "hello world"),
]


# $iif with locals, "&&", a negated unset variable and parameters.
ALIASES = [
    "pick { var %q = $2 | return $iif(%q == yes && !%none,$upper($1),$gettok($1,-1,46)) }",
]


class IdentifierTest(varn_e2e.VarnTest):
    def test_expressions(self):
        v = self.launch()
        for text, expected in CASES:
            n, result = v.eval(text)
            self.assertEqual((n, result), (1, expected), text)
        self.assertEqual(v.close(), 0)

    def test_iif_with_locals(self):
        v = varn_e2e.Varn("test_iif_with_locals")
        self.addCleanup(v.kill)
        with open(os.path.join(v.folder, "aliases.ini"), "w", newline="\r\n") as f:
            f.write("[aliases]\n")
            for i, line in enumerate(ALIASES):
                f.write("n%d=%s\n" % (i, line))
        v.start()
        self.assertEqual(v.eval("$pick(a.b.c,yes)"), (1, "A.B.C"))
        self.assertEqual(v.eval("$pick(a.b.c,no)"), (1, "c"))
        self.assertEqual(v.close(), 0)

    def test_encoded_lines_kept_in_a_file_decode_again(self):
        """A binary variable encoded a line at a time, the lines written to a file, read back
        with their line ends and decoded: the bytes come back, uuencoded as in base64."""
        v = self.launch()
        rows = [
            # the flags, the file
            ("b", "uu.txt"),
            ("bm", "b64.txt"),
        ]
        for flags, name in rows:
            line = ("//write -c {f} | bset &w 1 $str(65 $+ $chr(32),60) | "
                    "write {f} $encode(&w,{x},1) | write {f} $encode(&w,{x},2)").format(
                        f=name, x=flags)
            self.assertEqual(v.cmd(line), 1, line)
            with open(os.path.join(v.folder, name), "rb") as f:
                self.assertEqual(f.read().count(b"\r\n"), 2, name)
            line = ("//bread {f} 0 $file({f}).size &x | set %r $decode(&x,{x}) "
                    "$bvar(&x,1,60).text").format(f=name, x=flags)
            self.assertEqual(v.cmd(line), 1, line)
            self.assertEqual(v.eval("%r"), (1, "60 " + "A" * 60), flags)
        # One text line decodes as before; a line that breaks off gives nothing.
        self.check_rows(v, [("$decode($encode(abc))", "abc"), ("$len($decode(#86))", "0")])
        self.assertEqual(v.close(), 0)

    def test_file_names_made_of_dots_name_no_folder(self):
        """A nick or text of dots alone would name the folder or its parent: its dots become
        "_"; other names keep their dots, and bad characters and device names are mended as
        before. A file written under that name stays in the folder."""
        v = self.launch()
        self.check_rows(v, [
            ("$mknickfn(..)", "__"),
            ("$mkfn(.)", "_"),
            ("$mkfn(. .)", "_ _"),
            ("$mkfn(...txt) $mkfn(a..b) $mkfn(.hidden)", "...txt a..b .hidden"),
            ("$mkfn(..\\..\\x) $mkfn(con)", ".._.._x con_"),
        ])
        os.makedirs(os.path.join(v.folder, "notes"))
        self.assertEqual(v.cmd("//write notes\\ $+ $mknickfn(..) kept"), 1)
        self.assertEqual(os.listdir(os.path.join(v.folder, "notes")), ["__"])
        self.assertEqual(v.close(), 0)

    def test_mp3_files_of_the_sound_folder_and_elsewhere(self):
        """$mp3 of a file in the MP3 folder (by its name, quoted or not, ".mp3" added) and by
        its path: the tag and the first frame's properties; a frame too near the file's end
        to hold the place of a Xing header gives no result."""
        v = varn_e2e.Varn(self.id().split(".")[-1])
        self.addCleanup(v.kill)
        # MPEG 1 Layer 3, 128 kbit/s, 44100 Hz, joint stereo, unprotected.
        frame = b"\xff\xfb\x90\x40"
        tag = (b"TAG" + b"Song Title".ljust(30, b"\0") + b"Artist  ".ljust(30, b" ")
               + b"Album".ljust(30, b"\0") + b"2001" + b"note".ljust(28, b"\0") + b"\0\x05"
               + b"\x11")
        files = {
            "song.mp3": frame + b"\0" * (1920000 - 4 - 128) + tag,
            "my song.mp3": frame + b"\0" * 2000,
            # The header and 40 bytes: short of the 32 bytes of side information and the
            # 12 bytes read after them.
            "short.mp3": frame + b"\0" * 40,
            "room.mp3": frame + b"\0" * 44,
            # A Xing header that announces its frame count (flag 1) but counts no frame, or
            # more than a signed count holds: variable-bitrate, one byte a frame, so that
            # the rate is cut to 0 and the length counts it as 1.
            "nocount.mp3": frame + b"\0" * 32 + b"Xing\0\0\0\x01\0\0\0\0" + b"\0" * 1000,
            "hugecount.mp3": frame + b"\0" * 32 + b"Xing\0\0\0\x01\x80\0\0\0" + b"\0" * 1000,
        }
        for name, data in files.items():
            with open(os.path.join(v.folder, "sounds", name), "wb") as f:
                f.write(data)
        elsewhere = os.path.join(v.folder, "elsewhere.mp3")
        with open(elsewhere, "wb") as f:
            f.write(files["song.mp3"])
        v.start()
        self.check_rows(v, [
            ("$mp3(song).title $+ / $+ $mp3(song).artist $+ / $+ $mp3(song.mp3).album",
             "Song Title/Artist/Album"),
            ("$mp3(song).year $mp3(song).comment $mp3(song).track $mp3(song).genre",
             "2001 note 5 Rock"),
            ("$mp3(song).length $mp3(song).bitrate $mp3(song).sample", "120000 128 44100"),
            ("$mp3(song).version / $mp3(song).mode", "MPEG 1.0 Layer 3 / Joint Stereo"),
            # .crc is the header's protection bit as it stands (1: no checksum follows).
            ("$mp3(song).vbr $mp3(song).crc $mp3(song).copyright", "$false $true $false"),
            ('$mp3("my song").bitrate $+ / $+ $mp3("my song").title $+ /', "128//"),
            ("$mp3(%s).title" % wine_path(elsewhere), "Song Title"),
            ("$mp3(room).bitrate", "128"),
            ("$mp3(nocount).vbr $mp3(nocount).bitrate $mp3(nocount).length", "$true 0 8384"),
            ("$mp3(hugecount).vbr $mp3(hugecount).bitrate $mp3(hugecount).length",
             "$true 0 8384"),
            ("$mp3(short).bitrate $+ / $+ $mp3(short).length $+ /", "//"),
            ("$mp3(missing).bitrate $+ /", "/"),
        ])
        self.assertEqual(v.close(), 0)

    def check_rows(self, v, rows):
        for text, expected in rows:
            self.assertEqual(v.eval(text), (1, expected), text)

    def test_values_of_the_program_state(self):
        """What the switches and the running /play set, read back as the identifiers."""
        v = self.launch()
        play_file = os.path.join(v.folder, "lines.txt")
        with open(play_file, "w", newline="\r\n") as f:
            f.write("".join("line %d\n" % i for i in range(1, 6)))
        rows = [
            # the command, then the identifiers and the values they give afterwards
            ("/creq auto", "$creq $sreq", "auto ask"),
            ("/sreq ignore", "$creq $sreq", "auto ignore"),
            ("/creq ask", "$creq $sreq", "ask ignore"),
            ("/remote off", "$remote", "$false"),
            ("/remote on", "$remote", "$true"),
            ("/ial off", "$ial", "$false"),
            ("/ial on", "$ial", "$true"),
            ("/dcc ignore on", "$dccignore", "$true"),
            ("/dcc ignore off", "$dccignore", "$false"),
            ("/dccserver 50123", "$dccport", "50123"),
            ("/play -s %s 60000" % wine_path(play_file), "$pnick", "Status Window"),
            ("/play stop", "$len($pnick)", "0"),
            ("", "$len($menu) $ctrlenter $inpaste", "0 $false $false"),
        ]
        for command, text, expected in rows:
            if command:
                self.assertEqual(v.cmd(command), 1, command)
            self.assertEqual(v.eval(text), (1, expected), "%s then %s" % (command, text))
        self.assertEqual(v.close(), 0)


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


if __name__ == "__main__":
    varn_e2e.main()
