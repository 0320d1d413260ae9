#!/usr/bin/env python3
"""Holds the floors of src/ to their order where the linker looks: in the built objects.

The include check sees only #include lines; a call that climbs through a declaration in a
lower header, or through an `extern` written in a .cpp, is invisible to it. This check reads
the program's objects with the cross toolchain's nm: every symbol an object leaves undefined
is matched to the one object that defines it, and a reference whose defining object stands on
a higher floor than the referring one is an upward reference.

    core < ui < irc < script < dcc < remote < commands < app

It counts the upward references per pair of floors and holds each count to the ceiling that
the ceilings file gives (a pair without a line has the ceiling 0), and likewise:

    total N    all upward references together
    circle N   the most objects one circle of references may hold
    bound N    the most objects of core/ and app/ that may stand in a circle (the aim is 0:
               the ground floor and the wiring on top are in no circle)

A ceiling may only fall: when the code is below one, the check says so, and the ceiling is
lowered with the change.

Symbols defined in more than one object (inline functions, template instances) belong to
none of them and are not counted.

Usage: check_objects.py NM OBJECTS_DIR CEILINGS_FILE [SOURCE_DIR] [--list]
  OBJECTS_DIR is the folder that holds the objects of src/, one folder per floor
  (build/CMakeFiles/varn_core.dir/src). SOURCE_DIR is src/: an object whose source file is
  no longer there (a build folder kept across a move) is left out, since its symbols would
  make the moved ones look defined twice. --list prints every upward reference.
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

FLOORS = ["core", "ui", "irc", "script", "dcc", "remote", "commands", "app"]
RANK = {name: index for index, name in enumerate(FLOORS)}


def find_objects(base, sources=None):
    objects = []
    for floor in FLOORS:
        folder = os.path.join(base, floor)
        for directory, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith((".obj", ".o")):
                    path = os.path.join(directory, name)
                    rel = os.path.relpath(path, base)
                    rel = re.sub(r"\.(cpp\.)?(obj|o)$", ".cpp", rel)
                    if sources and not os.path.isfile(os.path.join(sources, rel)):
                        continue
                    objects.append((rel, floor, path))
    return objects


def nm_symbols(nm, paths, *options):
    """Runs nm over the objects and returns {path: set of symbol names}."""
    result = defaultdict(set)
    for start in range(0, len(paths), 200):
        chunk = paths[start:start + 200]
        out = subprocess.run([nm, "-A", *options] + chunk, check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            # "path: [address] TYPE symbol"
            path, _, rest = line.partition(": ")
            if not rest:
                path, _, rest = line.partition(":")
            fields = rest.split()
            if len(fields) < 2:
                continue
            kind, symbol = fields[-2], fields[-1]
            if "--defined-only" in options and kind in ("U", "w", "v"):
                continue
            result[path].add(symbol)
    return result


def demangle(nm, symbols):
    tool = nm[:-2] + "c++filt" if nm.endswith("nm") else "c++filt"
    try:
        out = subprocess.run([tool], input="\n".join(symbols), capture_output=True,
                             text=True, check=True).stdout.splitlines()
        if len(out) == len(symbols):
            return dict(zip(symbols, out))
    except (OSError, subprocess.CalledProcessError):
        pass
    return {s: s for s in symbols}


def circles(nodes, edges):
    """The strongly connected components with more than one node (iterative Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def read_ceilings(path):
    ceilings, limits = {}, {}
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            match = re.fullmatch(r"(total|circle|bound)\s+(\d+)", text)
            if match:
                limits[match.group(1)] = int(match.group(2))
                continue
            match = re.fullmatch(r"([a-z_]+)\s*->\s*([a-z_]+)\s+(\d+)", text)
            if not match or match.group(1) not in RANK or match.group(2) not in RANK:
                sys.exit("%s:%d: expected 'from -> to count', 'total N', 'circle N' or 'bound N'"
                         % (path, number))
            source, target = match.group(1), match.group(2)
            if RANK[target] <= RANK[source]:
                sys.exit("%s:%d: %s -> %s is not upward" % (path, number, source, target))
            ceilings[(source, target)] = int(match.group(3))
    for key in ("total", "circle", "bound"):
        if key not in limits:
            sys.exit("%s: no '%s' line" % (path, key))
    return ceilings, limits


def main():
    args = [a for a in sys.argv[1:] if a != "--list"]
    list_all = len(args) != len(sys.argv) - 1
    if len(args) not in (3, 4):
        sys.exit(__doc__)
    nm, base, ceilings_path = args[:3]
    objects = find_objects(base, args[3] if len(args) == 4 else None)
    if not objects:
        sys.exit("no objects under %s: build first" % base)
    paths = [path for _, _, path in objects]
    name_of = {path: rel for rel, _, path in objects}
    floor_of = {rel: floor for rel, floor, _ in objects}
    defined = nm_symbols(nm, paths, "-g", "--defined-only")
    undefined = nm_symbols(nm, paths, "-u")

    owners = defaultdict(list)
    for path, symbols in defined.items():
        for symbol in symbols:
            owners[symbol].append(name_of[path])

    edges = defaultdict(set)
    upward = defaultdict(list)  # (from floor, to floor) -> [(from object, to object, symbol)]
    for path, symbols in undefined.items():
        source = name_of[path]
        for symbol in symbols:
            owner = owners.get(symbol)
            if not owner or len(owner) != 1 or owner[0] == source:
                continue
            target = owner[0]
            edges[source].add(target)
            pair = (floor_of[source], floor_of[target])
            if RANK[pair[1]] > RANK[pair[0]]:
                upward[pair].append((source, target, symbol))

    ceilings, limits = read_ceilings(ceilings_path)
    names = demangle(nm, sorted({s for refs in upward.values() for _, _, s in refs}))
    failed = False
    pairs = sorted(set(upward) | set(ceilings), key=lambda p: (RANK[p[0]], RANK[p[1]]))
    for pair in pairs:
        refs = upward.get(pair, [])
        count, ceiling = len(refs), ceilings.get(pair, 0)
        label = "%s -> %s" % pair
        if count > ceiling:
            failed = True
            print("FAIL %s: %d upward references, ceiling %d:" % (label, count, ceiling))
        elif count < ceiling:
            print("ok   %s: %d (the ceiling of %d can fall to %d)" % (label, count, ceiling, count))
        else:
            print("ok   %s: %d" % (label, count))
        if count > ceiling or list_all:
            for source, target, symbol in sorted(refs):
                print("       %s -> %s: %s" % (source, target, names.get(symbol, symbol)))

    total = sum(len(refs) for refs in upward.values())
    if total > limits["total"]:
        failed = True
        print("FAIL %d upward references in all, ceiling %d" % (total, limits["total"]))
    elif total < limits["total"]:
        print("ok   %d upward references in all (the ceiling of %d can fall to %d)"
              % (total, limits["total"], total))
    else:
        print("ok   %d upward references in all" % total)

    found = circles([rel for rel, _, _ in objects], edges)
    largest = max(found, key=len) if found else []
    if len(largest) > limits["circle"]:
        failed = True
        print("FAIL the largest circle holds %d objects, ceiling %d" % (len(largest), limits["circle"]))
    elif len(largest) < limits["circle"]:
        print("ok   the largest circle holds %d objects (the ceiling of %d can fall to %d)"
              % (len(largest), limits["circle"], len(largest)))
    else:
        print("ok   the largest circle holds %d objects" % len(largest))
    bound = sorted(o for component in found for o in component
                   if floor_of[o] in ("core", "app"))
    if len(bound) > limits["bound"]:
        failed = True
        print("FAIL %d objects of core/ and app/ stand in circles, ceiling %d: %s"
              % (len(bound), limits["bound"], " ".join(bound)))
    elif len(bound) < limits["bound"]:
        print("ok   %d objects of core/ and app/ stand in circles (the ceiling of %d can fall to %d)"
              % (len(bound), limits["bound"], len(bound)))
    else:
        print("ok   %d objects of core/ and app/ stand in circles" % len(bound))
    if list_all:
        for component in sorted(found, key=len, reverse=True):
            print("circle of %d: %s" % (len(component), " ".join(component)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
