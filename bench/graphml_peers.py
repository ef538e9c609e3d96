#!/usr/bin/env python3
"""Times another library reading or writing a GraphML file, for scripts/bench.

  graphml_peers.py read LIBRARY FILE        times reading FILE
  graphml_peers.py write LIBRARY FILE OUT   reads FILE (not timed), then times writing OUT

LIBRARY is networkx, igraph or graph-tool. Prints seconds=, nodes=, edges=
and rss_peak= (the process's high-water mark, in bytes) as key=value lines.
Exits 77 when the library is not installed.
"""

import resource
import sys
import time


def load(library):
    try:
        if library == "networkx":
            import networkx
            return networkx
        if library == "igraph":
            import igraph
            return igraph
        if library == "graph-tool":
            import graph_tool
            return graph_tool
    except ImportError:
        sys.exit(77)
    sys.exit("unknown library " + library)


def read(library, module, path):
    if library == "networkx":
        g = module.read_graphml(path)
        return g, g.number_of_nodes(), g.number_of_edges()
    if library == "igraph":
        g = module.Graph.Read_GraphML(path)
        return g, g.vcount(), g.ecount()
    g = module.load_graph(path, fmt="graphml")
    return g, g.num_vertices(), g.num_edges()


def write(library, module, graph, path):
    if library == "networkx":
        module.write_graphml(graph, path)
    elif library == "igraph":
        graph.write_graphml(path)
    else:
        graph.save(path, fmt="graphml")


def main(argv):
    if len(argv) < 3 or argv[0] not in ("read", "write") or (argv[0] == "write") != (len(argv) == 4):
        print(__doc__, file=sys.stderr)
        return 2
    library = argv[1]
    module = load(library)
    start = time.perf_counter()
    graph, nodes, edges = read(library, module, argv[2])
    seconds = time.perf_counter() - start
    if argv[0] == "write":
        start = time.perf_counter()
        write(library, module, graph, argv[3])
        seconds = time.perf_counter() - start
    print("seconds=%.6f" % seconds)
    print("nodes=%d" % nodes)
    print("edges=%d" % edges)
    print("rss_peak=%d" % (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
