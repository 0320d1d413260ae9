#!/usr/bin/env python3
"""Holds the floors of src/ to their order.

The folders of src/ stand one above the other:

    core < ui < irc < script < dcc < remote < commands < app

A file may include headers of its own folder and of the folders below it. An include of a
higher folder ("upward") is allowed only up to the ceiling that layer_ceilings.txt gives for
that pair of folders; core/ has none at all. A ceiling may only fall: when the code has fewer
upward includes than a ceiling allows, the check says so, and the ceiling is lowered with the
change that removed them.

Usage: check_layers.py SRC_DIR CEILINGS_FILE
"""
import os
import re
import sys
from collections import Counter

FLOORS = ["core", "ui", "irc", "script", "dcc", "remote", "commands", "app"]
RANK = {name: index for index, name in enumerate(FLOORS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"')


def upward_includes(src):
    """Counts, per (from, to) pair of folders, the includes that go up, and lists them."""
    counts, lines = Counter(), {}
    for folder in FLOORS:
        base = os.path.join(src, folder)
        for directory, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, text in enumerate(f, 1):
                        match = INCLUDE.match(text)
                        if not match or match.group(1) not in RANK:
                            continue
                        target = match.group(1)
                        if RANK[target] > RANK[folder]:
                            pair = (folder, target)
                            counts[pair] += 1
                            lines.setdefault(pair, []).append(
                                "%s:%d: %s" % (os.path.relpath(path, src), number, text.strip()))
    return counts, lines


def read_ceilings(path):
    ceilings = {}
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            match = re.fullmatch(r"([a-z_]+)\s*->\s*([a-z_]+)\s+(\d+)", text)
            if not match or match.group(1) not in RANK or match.group(2) not in RANK:
                sys.exit("%s:%d: expected 'from -> to count'" % (path, number))
            source, target = match.group(1), match.group(2)
            if source == "core":
                sys.exit("%s:%d: core/ includes nothing above it" % (path, number))
            if RANK[target] <= RANK[source]:
                sys.exit("%s:%d: %s -> %s is not upward" % (path, number, source, target))
            ceilings[(source, target)] = int(match.group(3))
    return ceilings


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    counts, lines = upward_includes(sys.argv[1])
    ceilings = read_ceilings(sys.argv[2])
    failed = False
    for pair in sorted(set(counts) | set(ceilings), key=lambda p: (RANK[p[0]], RANK[p[1]])):
        count, ceiling = counts.get(pair, 0), ceilings.get(pair, 0)
        name = "%s -> %s" % pair
        if count > ceiling:
            failed = True
            print("FAIL %s: %d upward includes, ceiling %d:" % (name, count, ceiling))
            for line in lines[pair]:
                print("  " + line)
        elif count < ceiling:
            print("ok   %s: %d (the ceiling of %d can fall to %d)" % (name, count, ceiling, count))
        else:
            print("ok   %s: %d" % (name, count))
    total = sum(counts.values())
    print("%d upward includes in all" % total)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
