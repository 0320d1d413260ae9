"""Writes the resource script of a language module for the tests: the version text the
program asks for and copies of some of the program's dialog templates whose captions end in
" (lang)" (or, without a caption, whose text "Selected:" reads "Selected (lang):"), so that a
test sees which template a dialog was made from."""
import re
import sys

# The templates copied, by the name or number they have in the program's resources.
TEMPLATES = {"656", "480", "481", "620", "530", "IDD_EDITOR_FIND", "IDD_EDITOR_REPLACE", "370",
             "10", "780"}
SOURCES = ("dialogs_colours.rc", "dialogs_editor.rc", "dialogs_dcc.rc", "dialogs_small.rc")
# Templates without a caption of their own (the extra controls of a file dialog) mark a text
# instead.
MARKS = {'"Selected:"': '"Selected (lang):"'}


def templates(text):
    lines = text.splitlines()
    out = []
    i = 0
    while i < len(lines):
        m = re.match(r"^(\S+)\s+DIALOG(EX)?\s", lines[i])
        if not m or m.group(1) not in TEMPLATES:
            i += 1
            continue
        block = []
        while i < len(lines):
            line = re.sub(r'^CAPTION "(.*)"$', r'CAPTION "\1 (lang)"', lines[i])
            for text, marked in MARKS.items():
                line = line.replace(text, marked)
            block.append(line)
            i += 1
            if line.strip() == "END":
                break
        out.append("\n".join(block))
    return out


def main():
    res_dir, output = sys.argv[1], sys.argv[2]
    parts = ["#include <windows.h>", "#include <commctrl.h>", "#include <dlgs.h>",
             '#include "resource.h"', ""]
    for name in SOURCES:
        with open("%s/%s" % (res_dir, name), encoding="latin-1") as f:
            parts.extend(templates(f.read()))
    parts.append("""
1 VERSIONINFO
FILEVERSION 5,91,0,0
PRODUCTVERSION 5,91,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FILEVERSION", "5.91"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1252
  END
END
""")
    with open(output, "w", encoding="latin-1") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main()
