#!/usr/bin/python3
"""The peer side of scripts/bench, with graph-tool.

    to_graphtool.py build PEER_DIR OUT.gt   the arrays that generate_vmrb --peer
                                            wrote, as one graph-tool file
    to_graphtool.py load FILE.gt            times graph_tool.load_graph alone and
                                            prints seconds=... (one load a process)
    to_graphtool.py save FILE.gt OUT.gt     loads FILE.gt, then times Graph.save of
                                            it to OUT.gt alone (one save a process)

The graph-tool file holds what the VMRB file holds: the same nodes, the same
edges, and a property per VMRB property, with the element values the VMRB file
leaves to the default filled in (graph-tool keeps a value for every element).
graph-tool numbers the edges of a loaded graph in its own adjacency order;
each edge keeps its ends and its values.

    viewColor   vertex int32_t       the colour's r, g, b, a bytes as one word
    weight      vertex double
    viewLabel   vertex string
    selected    vertex bool
    viewLayout  vertex vector<double> x, y, z
    edgeWeight  edge double
    sub1        vertex bool, edge bool: membership of subgraph 1
    name        graph string
"""

import sys
import time


def build(peer_dir, out):
    import numpy as np
    import graph_tool as gt

    with open(f"{peer_dir}/counts.txt") as counts:
        nodes, edges = (int(word) for word in counts.read().split())

    def array(name, dtype):
        return np.fromfile(f"{peer_dir}/{name}", dtype=np.dtype(dtype).newbyteorder("<"))

    g = gt.Graph(directed=True)
    g.add_vertex(nodes)
    g.add_edge_list(array("edges.u32", "u4").reshape(edges, 2).astype(np.int64))

    colour = g.new_vertex_property("int32_t")
    colour.a = array("viewColor.u32", "u4").view(np.int32)
    g.vertex_properties["viewColor"] = colour

    weight = g.new_vertex_property("double")
    weight.a = array("weight.f64", "f8")
    g.vertex_properties["weight"] = weight

    with open(f"{peer_dir}/labels.txt", encoding="utf-8") as lines:
        labels = lines.read().split("\n")[:nodes]
    g.vertex_properties["viewLabel"] = g.new_vertex_property("string", vals=labels)

    selected = g.new_vertex_property("bool")
    selected.a = array("selected.u8", "u1")
    g.vertex_properties["selected"] = selected

    layout = g.new_vertex_property("vector<double>")
    layout.set_2d_array(array("viewLayout.f32", "f4").reshape(nodes, 3).T.astype(np.float64))
    g.vertex_properties["viewLayout"] = layout

    edge_weight = g.new_edge_property("double")
    edge_weight.a = array("edgeWeight.f64", "f8")
    g.edge_properties["edgeWeight"] = edge_weight

    sub_nodes = g.new_vertex_property("bool")
    sub_nodes.a = array("subNodes.u8", "u1")
    g.vertex_properties["sub1"] = sub_nodes
    sub_edges = g.new_edge_property("bool")
    sub_edges.a = array("subEdges.u8", "u1")
    g.edge_properties["sub1"] = sub_edges

    name = g.new_graph_property("string")
    name[g] = "bench"
    g.graph_properties["name"] = name

    g.save(out, fmt="gt")


def load(path):
    import graph_tool as gt

    start = time.perf_counter()
    g = gt.load_graph(path, fmt="gt")
    seconds = time.perf_counter() - start
    print(f"seconds={seconds:.6f}")
    print(f"nodes={g.num_vertices()}")
    print(f"edges={g.num_edges()}")


def save(path, out):
    import graph_tool as gt

    g = gt.load_graph(path, fmt="gt")
    start = time.perf_counter()
    g.save(out, fmt="gt")
    seconds = time.perf_counter() - start
    print(f"seconds={seconds:.6f}")


def main(argv):
    if len(argv) == 4 and argv[1] == "build":
        build(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "load":
        load(argv[2])
    elif len(argv) == 4 and argv[1] == "save":
        save(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
