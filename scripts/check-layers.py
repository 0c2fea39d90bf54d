#!/usr/bin/env python3
"""Checks the layers of a source tree: no cycle in the CMake target graph (a Graphviz file written
by `cmake --graphviz`), and no source file including a header of a layer above its own (the table
of scripts/layers.txt). Usage: check-layers.py ROOT TARGETS.dot"""
import os
import re
import subprocess
import sys

SOURCE = re.compile(r"\.(h|hh|hpp|inl|c|cc|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def under(path, prefix):
    return path == prefix or path.startswith(prefix + "/")


def read_layers(path):
    """Maps each folder prefix to (layer index, prefix); index 0 is the top."""
    layers = {}
    with open(path) as table:
        lines = [line.split() for line in table if line.strip() and not line.lstrip().startswith("#")]
    for index, prefixes in enumerate(lines):
        for prefix in prefixes:
            prefix = prefix.rstrip("/")
            if prefix in layers:
                sys.exit(f"{path}: {prefix} is listed twice")
            layers[prefix] = index
    return layers


def layer_of(path, layers):
    matches = [prefix for prefix in layers if under(path, prefix)]
    return max(matches, key=len) if matches else None


def read_targets(dot):
    """The link edges of a `cmake --graphviz` file, as {target: {targets it links}}."""
    names, edges = {}, {}
    with open(dot) as graph:
        for line in graph:
            node = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
            if node:
                names[node.group(1)] = node.group(2)
                continue
            edge = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
            if edge:
                edges.setdefault(edge.group(1), set()).add(edge.group(2))
    graph = {name: set() for name in names.values()}
    for source, targets in edges.items():
        graph[names[source]].update(names[target] for target in targets)
    return graph


def strongly_connected(graph):
    """Tarjan's components of more than one target, or of a target linking itself."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1 or node in graph[node]:
                found.append(component)

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def cycle_in(component, graph):
    """One cycle through the component's first target (a shortest one), as a list of targets."""
    start = min(component)
    paths, seen = [[start]], {start}
    while paths:
        path = paths.pop(0)
        for nxt in sorted(graph[path[-1]] & component):
            if nxt == start:
                return path + [start]
            if nxt not in seen:
                seen.add(nxt)
                paths.append(path + [nxt])
    return [start]


def check_targets(dot):
    graph = read_targets(dot)
    return ["CMake target cycle: " + " -> ".join(cycle_in(component, graph))
            for component in strongly_connected(graph)]


def check_includes(root, layers):
    files = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard"], check=True,
                           capture_output=True, text=True).stdout.splitlines()
    faults = []
    for name in sorted(files):
        own = layer_of(name, layers)
        if own is None or not SOURCE.search(name):
            continue
        with open(os.path.join(root, name), errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = os.path.normpath(match.group(1))
                if not os.path.isfile(os.path.join(root, header)):
                    header = os.path.normpath(os.path.join(os.path.dirname(name), match.group(1)))
                    if not os.path.isfile(os.path.join(root, header)):
                        continue  # a system or generated header
                theirs = layer_of(header, layers)
                if theirs is None or layers[theirs] >= layers[own]:
                    continue
                faults.append(f'{name}:{number}: #include "{match.group(1)}": layer {own} includes a header '
                              f"of layer {theirs}, which is above it")
    return faults


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, dot = sys.argv[1:]
    layers = read_layers(os.path.join(root, "scripts", "layers.txt"))
    cycles = check_targets(dot)
    includes = check_includes(root, layers)
    for fault in cycles + includes:
        print(fault, file=sys.stderr)
    if cycles or includes:
        print(f"layers: {len(cycles)} target cycle(s), {len(includes)} upward include(s) "
              "(table: scripts/layers.txt, top to bottom)", file=sys.stderr)
        return 1
    print("layers: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
