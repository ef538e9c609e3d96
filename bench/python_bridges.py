#!/usr/bin/python3
"""The bridges' side of scripts/bench --python: networkx and pandas, each
way, against their own readers of the same graph.

    python_bridges.py to_networkx FILE.vmrb    times Graph.to_networkx (the file is read first)
    python_bridges.py from_networkx FILE.vmrb  times vemra.from_networkx of that networkx graph
    python_bridges.py frames FILE.vmrb         times Graph.nodes_frame + Graph.edges_frame
    python_bridges.py from_frames FILE.vmrb    times vemra.from_frames of those frames
    python_bridges.py csv FILE.vmrb DIR        writes the frames with pandas' to_csv, for the peer
    python_bridges.py read_csv DIR             times pandas' read_csv of DIR/nodes.csv and DIR/edges.csv

Each prints seconds=..., nodes=, edges=, rss_peak= (bytes). PYTHONPATH
must hold the build's python/ folder (but for read_csv). One measurement a
process, so that no run profits from another's warm heap.
"""

import os
import resource
import sys
import time


def peak_rss():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def report(seconds, nodes, edges):
    print("seconds=%.6f" % seconds)
    print("nodes=%d" % nodes)
    print("edges=%d" % edges)
    print("rss_peak=%d" % peak_rss())


def timed(make):
    began = time.perf_counter()
    made = make()
    return made, time.perf_counter() - began


def to_networkx(path):
    import vemra
    graph = vemra.read(path)
    g, seconds = timed(graph.to_networkx)
    report(seconds, g.number_of_nodes(), g.number_of_edges())


def from_networkx(path):
    import vemra
    g = vemra.read(path).to_networkx()
    graph, seconds = timed(lambda: vemra.from_networkx(g))
    report(seconds, graph.num_nodes, graph.num_edges)


def frames(path):
    import vemra
    graph = vemra.read(path)
    (nodes, edges), seconds = timed(lambda: (graph.nodes_frame(), graph.edges_frame()))
    report(seconds, len(nodes), len(edges))


def from_frames(path):
    import vemra
    graph = vemra.read(path)
    nodes, edges = graph.nodes_frame(), graph.edges_frame()
    made, seconds = timed(lambda: vemra.from_frames(nodes, edges))
    report(seconds, made.num_nodes, made.num_edges)


def csv(path, folder):
    import vemra
    graph = vemra.read(path)
    os.makedirs(folder, exist_ok=True)
    graph.nodes_frame().to_csv(os.path.join(folder, "nodes.csv"), index=False)
    graph.edges_frame().to_csv(os.path.join(folder, "edges.csv"), index=False)


def read_csv(folder):
    import pandas as pd
    (nodes, edges), seconds = timed(lambda: (pd.read_csv(os.path.join(folder, "nodes.csv")),
                                             pd.read_csv(os.path.join(folder, "edges.csv"))))
    report(seconds, len(nodes), len(edges))


MODES = {"to_networkx": (to_networkx, 1), "from_networkx": (from_networkx, 1),
         "frames": (frames, 1), "from_frames": (from_frames, 1), "csv": (csv, 2),
         "read_csv": (read_csv, 1)}


def main(argv):
    mode = MODES.get(argv[1]) if len(argv) > 1 else None
    if mode is None or len(argv) != 2 + mode[1]:
        sys.stderr.write(__doc__)
        return 2
    mode[0](*argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
