#!/usr/bin/env python3
"""unit_graph.py FOLDER...: checks that the units of the source folders include one another
without a circle, so that each can be read, changed and linked on top of the ones below it.

A unit is a .cpp file with the .h of the same name in one folder (either may stand alone). Unit A
depends on unit B when a file of A includes B's header, by its path from the repository's root
("wayland/loop.h") or by its bare name from the same folder; folders given together are one
graph, so a circle through two folders counts too. A strongly connected component of
more than one unit is a circle: printed with the includes that close it, and the exit code is 1.

unit_graph.py --objects OBJECT...: the same for calls, from what the object files define and
use (nm): unit A depends on unit B when A's object uses a symbol that B's object defines. Calls
made through a hook (a std::function or a function pointer that a caller above sets) are not
seen, as they are no dependency of the unit that makes them.

Prints "N units, no circle", or the circles found.
"""
import re
import subprocess
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def circles(graph):
    """The strongly connected components of more than one node (Tarjan's algorithm)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph[node]):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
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

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def report(what, graph, why):
    found = circles(graph)
    if not found:
        print(f"{what}: {len(graph)} units, no circle")
        return True
    for component in found:
        print(f"{what}: a circle of {len(component)} units: {', '.join(component)}")
        members = set(component)
        for unit in component:
            for other in sorted(graph[unit] & members):
                print(f"  {unit} -> {other}: {why[(unit, other)]}")
    return False


def folder_graph(folders):
    """The units of the folders, named FOLDER/STEM, and the includes between them, across the
    folders too (gl/ may use core/, never the other way round as well)."""
    files = sorted(p for folder in folders for p in folder.iterdir() if p.suffix in (".cpp", ".h"))
    units = {f"{p.parent.name}/{p.stem}" for p in files}
    graph = {unit: set() for unit in units}
    why = {}
    for path in files:
        unit = f"{path.parent.name}/{path.stem}"
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            included = Path(included)
            if included.suffix != ".h":
                continue
            folder = path.parent.name if included.parent == Path(".") else str(included.parent)
            other = f"{folder}/{included.stem}"
            if other in units and other != unit:
                graph[unit].add(other)
                why.setdefault((unit, other), f"{path.name} includes {included}")
    return graph, why


def object_graph(objects):
    defined, used = {}, {}
    for obj in objects:
        unit = Path(obj).name.split(".")[0]
        out = subprocess.run(["nm", "--defined-only", "-g", obj], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            # Weak and unique symbols (inline functions, templates) belong to no one unit.
            if len(parts) == 3 and parts[1] in "TDBR":
                defined.setdefault(parts[2], unit)
        out = subprocess.run(["nm", "--undefined-only", obj], check=True,
                             capture_output=True, text=True).stdout
        used[unit] = {line.split()[-1] for line in out.splitlines() if line.strip()}
    graph = {unit: set() for unit in used}
    why = {}
    for unit, symbols in used.items():
        for symbol in sorted(symbols):
            owner = defined.get(symbol)
            if owner and owner != unit:
                graph[unit].add(owner)
                why.setdefault((unit, owner), f"uses {symbol}")
    return graph, why


def main(args):
    if args[:1] == ["--objects"]:
        graph, why = object_graph(args[1:])
        return 0 if report("objects", graph, why) else 1
    graph, why = folder_graph([Path(name.rstrip("/")) for name in args])
    return 0 if report(" ".join(args), graph, why) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
