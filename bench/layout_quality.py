#!/usr/bin/python3
"""The layout side of scripts/bench: four families of graphs, the peers'
layouts of them, and one measure of quality for every layout.

    layout_quality.py generate FAMILY OUT.edges    writes one family's graph
    layout_quality.py sfdp IN.edges OUT.pos        Graphviz sfdp lays it out
    layout_quality.py graph-tool IN.edges OUT.pos  graph-tool's sfdp_layout lays it out
    layout_quality.py stress IN.edges IN.pos       prints stress=...

FAMILY is grid (100 x 100), ba (Barabasi-Albert, 10,000 nodes, 3 edges a
new node), rgg (random geometric, 20,000 points in the unit square within
0.0125 of each other, the largest connected part) or ws (Watts-Strogatz,
50,000 nodes on a ring joined to their 3 nearest on each side, one edge in
ten rewired). Every family comes from one fixed seed, so the same files come
out on every machine.

An .edges file is a line "N M" and then M lines "u v" of node ids 0 .. N-1;
a .pos file is N lines "x y". The peers print seconds=... (the layout alone,
as timed around their call; for sfdp the whole program run, which reads and
writes DOT too) and the layout goes to OUT.pos.

The measure is the normalised stress against graph distances: breadth-first
searches from 40 random sources (seeded) give the distance d of every node
from each source; with x the distance in the layout and s the uniform scale
that fits best, stress = mean over the pairs of ((s x - d) / d)^2. Lower is
better; it does not depend on the layout's size, position or rotation.
"""

import subprocess
import sys
import time

import numpy as np

SEED = 20240611


def write_edges(path, n, edges):
    edges = np.asarray(edges, dtype=np.int64).reshape(-1, 2)
    with open(path, "w") as out:
        out.write(f"{n} {len(edges)}\n")
        np.savetxt(out, edges, fmt="%d")


def read_edges(path):
    with open(path) as f:
        n, m = (int(w) for w in f.readline().split())
        edges = np.loadtxt(f, dtype=np.int64, ndmin=2) if m > 0 else np.zeros((0, 2), np.int64)
    return n, edges.reshape(-1, 2)


def grid(side=100):
    ids = np.arange(side * side).reshape(side, side)
    across = np.stack([ids[:, :-1].ravel(), ids[:, 1:].ravel()], axis=1)
    down = np.stack([ids[:-1, :].ravel(), ids[1:, :].ravel()], axis=1)
    return side * side, np.concatenate([across, down])


def barabasi_albert(n=10000, m=3):
    rng = np.random.default_rng(SEED)
    edges = []
    # Every end of every edge once in `ends`: a uniform pick from it is a
    # pick by degree.
    ends = []
    for v in range(m + 1):
        for u in range(v):
            edges.append((u, v))
            ends += [u, v]
    for v in range(m + 1, n):
        chosen = set()
        while len(chosen) < m:
            chosen.add(ends[rng.integers(len(ends))])
        for u in chosen:
            edges.append((u, v))
            ends += [u, v]
    return n, edges


def largest_component(n, edges):
    parent = np.arange(n)

    def find(x):
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for u, v in edges:
        ru, rv = find(u), find(v)
        if ru != rv:
            parent[ru] = rv
    roots = np.array([find(x) for x in range(n)])
    biggest = np.bincount(roots).argmax()
    keep = np.flatnonzero(roots == biggest)
    new_id = np.full(n, -1)
    new_id[keep] = np.arange(len(keep))
    edges = np.asarray(edges)
    inside = (new_id[edges[:, 0]] >= 0) & (new_id[edges[:, 1]] >= 0)
    return len(keep), new_id[edges[inside]]


def random_geometric(n=20000, radius=0.0125):
    rng = np.random.default_rng(SEED)
    points = rng.random((n, 2))
    # Points binned into cells of the radius: neighbours lie in the 3 x 3 cells around.
    cells = int(1 / radius)
    cell = np.minimum((points * cells).astype(np.int64), cells - 1)
    key = cell[:, 0] * cells + cell[:, 1]
    order = np.argsort(key, kind="stable")
    starts = np.searchsorted(key[order], np.arange(cells * cells + 1))
    edges = []
    for cx in range(cells):
        for cy in range(cells):
            here = order[starts[cx * cells + cy]:starts[cx * cells + cy + 1]]
            if len(here) == 0:
                continue
            near = [order[starts[x * cells + y]:starts[x * cells + y + 1]]
                    for x in range(max(0, cx - 1), min(cells, cx + 2))
                    for y in range(max(0, cy - 1), min(cells, cy + 2))]
            near = np.concatenate(near)
            d2 = ((points[here][:, None, :] - points[near][None, :, :]) ** 2).sum(axis=2)
            i, j = np.nonzero(d2 <= radius * radius)
            a, b = here[i], near[j]
            pick = a < b
            edges.append(np.stack([a[pick], b[pick]], axis=1))
    return largest_component(n, np.concatenate(edges))


def watts_strogatz(n=50000, k=3, p=0.1):
    rng = np.random.default_rng(SEED)
    edges = set()
    for offset in range(1, k + 1):
        for u in range(n):
            edges.add((u, (u + offset) % n))
    result = []
    taken = {(min(a, b), max(a, b)) for a, b in edges}
    for u, v in sorted(edges):
        if rng.random() < p:
            while True:
                w = int(rng.integers(n))
                pair = (min(u, w), max(u, w))
                if w != u and pair not in taken:
                    break
            taken.discard((min(u, v), max(u, v)))
            taken.add(pair)
            result.append((u, w))
        else:
            result.append((u, v))
    return n, result


FAMILIES = {"grid": grid, "ba": barabasi_albert, "rgg": random_geometric, "ws": watts_strogatz}


def generate(family, out):
    n, edges = FAMILIES[family]()
    write_edges(out, n, edges)


def write_positions(path, positions):
    np.savetxt(path, np.asarray(positions, dtype=np.float64).reshape(-1, 2), fmt="%.9g")


def sfdp(edges_path, out):
    n, edges = read_edges(edges_path)
    dot = edges_path + ".dot"
    with open(dot, "w") as f:
        f.write("graph G {\n")
        for v in range(n):
            f.write(f"{v};\n")
        for u, v in edges:
            f.write(f"{u} -- {v};\n")
        f.write("}\n")
    started = time.perf_counter()
    plain = subprocess.run(["sfdp", "-Tplain", dot], check=True, capture_output=True, text=True).stdout
    seconds = time.perf_counter() - started
    positions = np.zeros((n, 2))
    for line in plain.splitlines():
        words = line.split()
        if words and words[0] == "node":
            positions[int(words[1])] = (float(words[2]), float(words[3]))
    write_positions(out, positions)
    print(f"seconds={seconds:.3f}")


def graph_tool_sfdp(edges_path, out):
    import warnings
    warnings.simplefilter("ignore")
    import graph_tool as gt
    from graph_tool.draw import sfdp_layout

    n, edges = read_edges(edges_path)
    g = gt.Graph(directed=False)
    g.add_vertex(n)
    g.add_edge_list(edges)
    started = time.perf_counter()
    pos = sfdp_layout(g)
    seconds = time.perf_counter() - started
    write_positions(out, pos.get_2d_array([0, 1]).T)
    print(f"seconds={seconds:.3f}")


def distances_from(source, n, row_start, neighbours):
    """Breadth-first distances from source, -1 where it does not reach."""
    distance = np.full(n, -1, dtype=np.int64)
    distance[source] = 0
    frontier = np.array([source])
    level = 0
    while len(frontier):
        level += 1
        counts = row_start[frontier + 1] - row_start[frontier]
        starts = np.repeat(row_start[frontier], counts)
        offsets = np.arange(counts.sum()) - np.repeat(np.cumsum(counts) - counts, counts)
        reached = neighbours[starts + offsets]
        reached = np.unique(reached[distance[reached] < 0])
        distance[reached] = level
        frontier = reached
    return distance


def stress(edges_path, positions_path):
    n, edges = read_edges(edges_path)
    positions = np.loadtxt(positions_path, ndmin=2)[:, :2]
    ends = np.concatenate([edges, edges[:, ::-1]])
    ends = ends[ends[:, 0] != ends[:, 1]]
    ends = ends[np.lexsort((ends[:, 1], ends[:, 0]))]
    row_start = np.searchsorted(ends[:, 0], np.arange(n + 1))
    neighbours = ends[:, 1]
    rng = np.random.default_rng(SEED)
    sources = rng.choice(n, size=min(40, n), replace=False)
    graph_d, layout_d = [], []
    for s in sources:
        d = distances_from(s, n, row_start, neighbours)
        reached = d > 0
        graph_d.append(d[reached])
        layout_d.append(np.hypot(*(positions[reached] - positions[s]).T))
    d = np.concatenate(graph_d).astype(np.float64)
    x = np.concatenate(layout_d)
    if not np.all(np.isfinite(x)):
        print("stress=inf")
        return
    scale = np.sum(x / d) / np.sum(x * x / (d * d))
    print(f"stress={np.mean(((scale * x - d) / d) ** 2):.5f}")


def main(argv):
    if len(argv) == 3 and argv[0] == "generate" and argv[1] in FAMILIES:
        generate(argv[1], argv[2])
    elif len(argv) == 3 and argv[0] == "sfdp":
        sfdp(argv[1], argv[2])
    elif len(argv) == 3 and argv[0] == "graph-tool":
        graph_tool_sfdp(argv[1], argv[2])
    elif len(argv) == 3 and argv[0] == "stress":
        stress(argv[1], argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
