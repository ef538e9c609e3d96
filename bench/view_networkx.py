#!/usr/bin/env python3
"""The peer of the viewer's benchmark: opening the same graph in networkx and
drawing it with matplotlib to a PNG of the page's size (1200x800), with the
file's positions and colours. Reads the GraphML that `vmrb convert` wrote of
the graph; prints read_seconds, draw_seconds and seconds (both).

    view_networkx.py GRAPH.graphml OUT.png
"""
import sys
import time


def parse_tuple(text):
    return [float(v) for v in text.strip("()").split(",")]


def main():
    source, out = sys.argv[1], sys.argv[2]
    started = time.perf_counter()
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import networkx as nx

    graph = nx.read_graphml(source)
    read = time.perf_counter()
    pos, node_colour = {}, []
    for n, data in graph.nodes(data=True):
        x, y = parse_tuple(data.get("viewLayout", "(0,0,0)"))[:2]
        pos[n] = (x, y)
        r, g, b, a = parse_tuple(data.get("viewColor", "(52,101,164,255)"))
        node_colour.append((r / 255, g / 255, b / 255, a / 255))
    edge_colour = []
    for _, _, data in graph.edges(data=True):
        r, g, b, a = parse_tuple(data.get("viewColor", "(136,138,133,255)"))
        edge_colour.append((r / 255, g / 255, b / 255, a / 255))
    figure = plt.figure(figsize=(12, 8), dpi=100)
    nx.draw_networkx_edges(graph, pos, edge_color=edge_colour, width=0.5, arrows=False)
    nx.draw_networkx_nodes(graph, pos, node_color=node_colour, node_size=20)
    plt.axis("off")
    figure.savefig(out, dpi=100)
    done = time.perf_counter()
    print(f"read_seconds={read - started:.3f}")
    print(f"draw_seconds={done - read:.3f}")
    print(f"seconds={done - started:.3f}")


if __name__ == "__main__":
    main()
