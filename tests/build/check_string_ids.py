#!/usr/bin/env python3
"""Every string-table id of the resource files is defined once: the resource compiler keeps
one of two texts with the same id without a word, so one area's messages would show
another's."""
import glob
import os
import re
import sys

folder = sys.argv[1]
seen = {}
duplicates = []
for path in sorted(glob.glob(os.path.join(folder, "*.rc"))):
    in_table = False
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            word = line.strip()
            if word.startswith("STRINGTABLE"):
                in_table = True
            elif word == "END":
                in_table = False
            elif in_table:
                match = re.match(r"(\d+)\s", word)
                if match:
                    where = "%s:%d" % (os.path.basename(path), number)
                    if match.group(1) in seen:
                        duplicates.append("%s %s and %s" % (match.group(1), seen[match.group(1)], where))
                    else:
                        seen[match.group(1)] = where
for line in duplicates:
    print("string id defined twice:", line)
sys.exit(1 if duplicates else 0)
