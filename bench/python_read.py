#!/usr/bin/python3
"""The Python module's side of scripts/bench --python.

    python_read.py read FILE.vmrb          times vemra.read of the file, then the
                                           edge array and one value array of it;
                                           prints seconds=..., edges_seconds=...,
                                           values_seconds=..., nodes=, edges=,
                                           rss_peak= (bytes)
    python_read.py networkx FILE.graphml   times vemra.read + Graph.to_networkx,
                                           and networkx's own read_graphml of the
                                           same document, each in a process of its
                                           own (read_graphml here; "ours" runs the
                                           first)
    python_read.py ours FILE.graphml       the vemra side of the above

PYTHONPATH must hold the build's python/ folder. One measurement a process,
so that no run profits from another's warm heap.
"""

import resource
import sys
import time


def peak_rss():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def read(path):
    import vemra

    began = time.perf_counter()
    graph = vemra.read(path)
    read_seconds = time.perf_counter() - began
    began = time.perf_counter()
    ends = graph.edges
    edges_seconds = time.perf_counter() - began
    # The layout when there is one: the widest of the numeric node arrays.
    props = graph.properties
    prop = props.get("viewLayout") or next(iter(sorted(props.items())))[1]
    began = time.perf_counter()
    prop.node_values()
    values_seconds = time.perf_counter() - began
    print("seconds=%.6f" % read_seconds)
    print("edges_seconds=%.6f" % edges_seconds)
    print("values_seconds=%.6f" % values_seconds)
    print("values_of=%s" % prop.name)
    print("nodes=%d" % graph.num_nodes)
    print("edges=%d" % len(ends))
    print("rss_peak=%d" % peak_rss())


def ours(path):
    import vemra

    began = time.perf_counter()
    graph = vemra.read(path)
    g = graph.to_networkx()
    print("seconds=%.6f" % (time.perf_counter() - began))
    print("nodes=%d" % g.number_of_nodes())
    print("rss_peak=%d" % peak_rss())


def theirs(path):
    import networkx

    began = time.perf_counter()
    g = networkx.read_graphml(path)
    print("seconds=%.6f" % (time.perf_counter() - began))
    print("nodes=%d" % g.number_of_nodes())
    print("rss_peak=%d" % peak_rss())


def main(argv):
    modes = {"read": read, "ours": ours, "networkx": theirs}
    if len(argv) != 3 or argv[1] not in modes:
        sys.stderr.write(__doc__)
        return 2
    modes[argv[1]](argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
