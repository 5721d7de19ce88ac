#!/usr/bin/env python3
"""Draws src/ as a house from its #include "..." lines and prints its figures.

Rooms are the folders of src/: each subsystem with its win/ sub-folder, and one room
for all direct3d/ sub-folders and one for all opengl/ sub-folders (the API halves).
An arrow runs from a room to every other room it includes. The floors are those of
the drawing with the fewest arrows running back up: the rooms are put in the order
that makes the fewest arrows point at a room above, and each room stands one floor
above the highest room it includes downward (the ground is floor 1). Circles are
pairs of rooms that include each other; a ring is a set of rooms that all reach
each other. A file is a header with its .cpp; file circles are files that reach
each other through their includes.

    python3 scripts/house.py [--check] [ROOT]

--check fails when src/shell/ includes another folder of src/, or when a folder of
src/ other than src/plugin/ includes src/plugin/.
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
API_HALVES = ("direct3d", "opengl")


def Room(path):
    parts = path.split("/")
    if len(parts) > 2 and parts[1] in API_HALVES:
        return parts[1]
    return parts[0]


def ReadIncludes(src):
    """(file, included file) pairs, paths relative to src/."""
    pairs = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")
            with open(os.path.join(folder, name), errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" not in target:
                        target = os.path.dirname(path) + "/" + target
                    if os.path.exists(os.path.join(src, target)):
                        pairs.append((path, target))
    return pairs


def StrongComponents(nodes, edges):
    index, low, stack, onStack, out = {}, {}, [], set(), []
    counter = [0]

    def Visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        onStack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                Visit(w)
                low[v] = min(low[v], low[w])
            elif w in onStack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                onStack.discard(w)
                comp.append(w)
                if w == v:
                    break
            out.append(sorted(comp))

    sys.setrecursionlimit(100000)
    for v in sorted(nodes):
        if v not in index:
            Visit(v)
    return out


def BestDrawing(rooms, arrows):
    """Top-to-bottom order with the fewest arrows pointing up (exact, over subsets)."""
    n = len(rooms)
    at = {r: i for i, r in enumerate(rooms)}
    includes = [0] * n
    for a, b in arrows:
        includes[at[a]] |= 1 << at[b]
    # cost[S]: fewest upward arrows with the rooms of S at the bottom.
    cost = [None] * (1 << n)
    pick = [0] * (1 << n)
    cost[0] = 0
    for s in range(1 << n):
        if cost[s] is None:
            continue
        for v in range(n):
            if s >> v & 1:
                continue
            # v stands above every room of S: its arrows to rooms outside S point up.
            up = bin(includes[v] & ~s & ((1 << n) - 1) & ~(1 << v)).count("1")
            t = s | 1 << v
            if cost[t] is None or cost[s] + up < cost[t]:
                cost[t] = cost[s] + up
                pick[t] = v
    order, s = [], (1 << n) - 1
    while s:
        v = pick[s]
        order.append(rooms[v])
        s &= ~(1 << v)
    return order  # top first


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    src = os.path.join(root, "src")
    pairs = ReadIncludes(src)
    files = set()
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".cpp", ".h")):
                files.add(os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/"))

    rooms = sorted({Room(f) for f in files})
    arrows = sorted({(Room(a), Room(b)) for a, b in pairs if Room(a) != Room(b)})
    order = BestDrawing(rooms, arrows)
    position = {r: i for i, r in enumerate(order)}
    floor = {}
    for r in reversed(order):
        below = [floor[b] for a, b in arrows if a == r and position[b] > position[r]]
        floor[r] = 1 + max(below, default=0)
    up = [(a, b) for a, b in arrows if position[b] < position[a]]
    arrowSet = set(arrows)
    circles = [(a, b) for a, b in arrows if a < b and (b, a) in arrowSet]
    roomEdges = {}
    for a, b in arrows:
        roomEdges.setdefault(a, set()).add(b)
    rings = [c for c in StrongComponents(rooms, roomEdges) if len(c) > 1]

    units = {os.path.splitext(f)[0] for f in files}
    unitEdges = {}
    for a, b in pairs:
        ua, ub = os.path.splitext(a)[0], os.path.splitext(b)[0]
        if ua != ub:
            unitEdges.setdefault(ua, set()).add(ub)
    fileCircles = [c for c in StrongComponents(units, unitEdges) if len(c) > 1]

    print(f"rooms {len(rooms)}, floors {max(floor.values())}, arrows {len(arrows)}, "
          f"arrows back up {len(up)}, circles {len(circles)}, "
          f"rings {len(rings)} (largest {max((len(r) for r in rings), default=0)} rooms), "
          f"file circles {len(fileCircles)}")
    for f in sorted(set(floor.values()), reverse=True):
        print(f"  floor {f}: " + ", ".join(r for r in order if floor[r] == f))
    print("  arrows back up: " + (", ".join(f"{a}->{b}" for a, b in up) or "none"))
    print("  circles: " + (", ".join(f"{a}<->{b}" for a, b in circles) or "none"))
    for c in fileCircles:
        shown = ", ".join(c[:8]) + (f", ... ({len(c)} files)" if len(c) > 8 else "")
        print(f"  file circle: {shown}")

    if check:
        faults = []
        for a, b in pairs:
            ra, rb = a.split("/")[0], b.split("/")[0]
            if ra == "shell" and rb != "shell":
                faults.append(f"{a} includes {b}: the shell includes only itself")
            if rb == "plugin" and ra != "plugin":
                faults.append(f"{a} includes {b}: only the tools and tests include the plug-in")
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
