#!/usr/bin/env python3
"""GEXF between our plug-ins and a real client, networkx.

  gexf_clients.py read-by-networkx TOOL SAMPLE...
      networkx's read_gexf of our export of each sample sees every value the
      sample holds, on every element, in GEXF's own forms where it has them
      (label, weight, viz) and as attributes otherwise.
  gexf_clients.py written-by-networkx TOOL
      GEXF that networkx writes (its bundled graphs, a DiGraph with every
      attribute type, a graph with viz data) reads with our reader into the
      same counts and values networkx reads, and after GEXF -> VMRB -> GEXF
      networkx reads every value unchanged.

TOOL is the vmrb command-line host, which finds the plug-ins in its build.
Exits 77 (skipped) when networkx is not installed.
"""

import json
import math
import os
import subprocess
import sys
import tempfile

SKIPPED = 77


class Mismatch(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Mismatch(message)


def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return a == b


def tool(vmrb, *args):
    result = subprocess.run([vmrb, *args], capture_output=True)
    check(result.returncode == 0, "vmrb %s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result.stdout


def real(v):
    return float(v) if not isinstance(v, str) else float(v.replace("inf", "Infinity"))


class Ours:
    """The root graph as vmrb dumps it: ids, ends, properties, subgraphs."""

    def __init__(self, vmrb, path):
        typed = json.loads(tool(vmrb, "dump", "--json", path))
        text = json.loads(tool(vmrb, "dump", "--json", "--text", path))
        self.count = typed["nodes"]
        self.ends = typed["edges"]
        root = typed["graphs"][0]
        self.graphs = typed["graphs"]
        self.attributes = root["attributes"]
        self.props = {p["name"]: p for p in root["properties"]}
        self.texts = {p["name"]: p for p in text["graphs"][0]["properties"]}
        ids = self.props.get("graphml::id")
        self.ids = [self.value("graphml::id", True, i) for i in range(self.count)] if ids else [str(i) for i in range(self.count)]
        self.edge_ids = [self.value("graphml::id", False, e) for e in range(len(self.ends))] if ids else [
            str(e) for e in range(len(self.ends))]

    def value(self, name, nodes, i, text=False):
        p = (self.texts if text else self.props)[name]
        values = p["nodeValues" if nodes else "edgeValues"]
        return values.get(str(i), p["nodeDefault" if nodes else "edgeDefault"])

    def holds(self, name, nodes):
        p = self.props[name]
        return bool(p["nodeValues" if nodes else "edgeValues"])


def as_client(ours, name, nodes, i):
    """Our value as networkx must read it from our export."""
    p = ours.props[name]
    v = ours.value(name, nodes, i)
    kind = p["type"]
    if kind == "double":
        return real(v)
    if kind in ("int", "integer", "bool", "boolean", "string"):
        return v
    return ours.value(name, nodes, i, text=True)


def viz_of(data):
    return data.get("viz", {})


def check_node(ours, name, i, data, where):
    v = ours.value(name, True, i)
    if name == "viewLabel":
        check(data.get("label") == v, "%s: label %r, not %r" % (where, data.get("label"), v))
    elif name == "viewLayout" and ours.props[name]["type"] == "layout":
        pos = viz_of(data).get("position")
        check(pos is not None and [pos["x"], pos["y"], pos["z"]] == [real(c) for c in v],
              "%s: position %r, not %r" % (where, pos, v))
    elif name == "viewColor" and ours.props[name]["type"] == "color":
        c = viz_of(data).get("color")
        check(c is not None and [c["r"], c["g"], c["b"], round(c["a"] * 255)] == v,
              "%s: colour %r, not %r" % (where, c, v))
    elif name == "viewSize" and ours.props[name]["type"] == "size":
        s = viz_of(data).get("size")
        if v[0] == v[1] == v[2]:
            check(s == real(v[0]), "%s: size %r, not %r" % (where, s, v))
        else:
            check(data.get("viewSize") == ours.value(name, True, i, text=True), "%s: viewSize %r" % (where, data.get("viewSize")))
    else:
        expected = as_client(ours, name, True, i)
        check(name in data and same(data[name], expected), "%s: %s %r, not %r" % (where, name, data.get(name), expected))


def check_edge(ours, name, e, data, where):
    if name == "viewLabel":
        check(data.get("label") == ours.value(name, False, e), "%s: label %r" % (where, data.get("label")))
    elif name == "weight" and ours.props[name]["type"] == "double":
        check(same(data.get("weight"), real(ours.value(name, False, e))), "%s: weight %r" % (where, data.get("weight")))
    else:
        expected = as_client(ours, name, False, e)
        check(name in data and same(data[name], expected), "%s: %s %r, not %r" % (where, name, data.get(name), expected))


def read_by_networkx(vmrb, samples):
    import networkx as nx
    with tempfile.TemporaryDirectory() as folder:
        for sample in samples:
            exported = os.path.join(folder, os.path.basename(sample) + ".gexf")
            tool(vmrb, "convert", sample, exported)
            ours = Ours(vmrb, sample)
            g = nx.read_gexf(exported)
            check(g.number_of_nodes() == ours.count, "%s: %d nodes" % (sample, g.number_of_nodes()))
            check(g.number_of_edges() == len(ours.ends), "%s: %d edges" % (sample, g.number_of_edges()))
            names = [n for n in ours.props if not n.startswith("gexf::")]
            for i, nid in enumerate(ours.ids):
                data = g.nodes[nid]
                for name in names:
                    if ours.holds(name, True):
                        check_node(ours, name, i, data, "%s node %s" % (sample, nid))
                for sub in ours.graphs[1:]:
                    member = i in sub["nodes"]
                    check(data.get("subgraph %d" % sub["id"], False) == member,
                          "%s node %s: membership of subgraph %d" % (sample, nid, sub["id"]))
            by_id = {}
            for u, v, d in (g.edges(data=True) if not g.is_multigraph() else g.edges(data=True, keys=False)):
                by_id[d["id"]] = (u, v, d)
            for e, eid in enumerate(ours.edge_ids):
                u, v, data = by_id[eid]
                s, t = ours.ends[e]
                check({u, v} == {ours.ids[s], ours.ids[t]}, "%s edge %s: ends %s, %s" % (sample, eid, u, v))
                for name in names:
                    if ours.holds(name, False):
                        check_edge(ours, name, e, data, "%s edge %s" % (sample, eid))
            print("%s: networkx reads %d nodes and %d edges with every value" % (sample, ours.count, len(ours.ends)))


def client_graphs(nx):
    graphs = {
        "karate_club_graph": nx.karate_club_graph(),
        "les_miserables_graph": nx.les_miserables_graph(),
        "florentine_families_graph": nx.florentine_families_graph(),
    }
    d = nx.DiGraph(name="typed")
    for n in range(6):
        d.add_node("n%d" % n, count=n * 1000000, share=n / 8, flag=n % 2 == 0, tag="t\u00e9%d <&>" % n, big=2**40 + n)
    for n in range(5):
        d.add_edge("n%d" % n, "n%d" % (n + 1), weight=n + 0.5, kind="k%d" % n, hops=n)
    d.add_edge("n5", "n0", weight=-1.25, kind="back", hops=9)
    graphs["DiGraph"] = d
    v = nx.Graph()
    for n in range(4):
        v.add_node(n, viz={"color": {"r": 10 * n, "g": 255, "b": 0, "a": [0, 0.2, 0.6, 1][n]},
                           "size": 1.5 + n, "position": {"x": n * 0.5, "y": -n * 2.25, "z": 0.0}})
    v.add_edges_from([(0, 1), (1, 2), (2, 3)])
    graphs["viz"] = v
    return graphs


def check_ours_against(ours, g, name):
    check(ours.count == g.number_of_nodes(), "%s: %d nodes, networkx %d" % (name, ours.count, g.number_of_nodes()))
    check(len(ours.ends) == g.number_of_edges(), "%s: %d edges, networkx %d" % (name, len(ours.ends), g.number_of_edges()))
    index = {nid: i for i, nid in enumerate(ours.ids)}
    for nid, data in g.nodes(data=True):
        i = index[nid]
        for key, value in data.items():
            where = "%s node %s" % (name, nid)
            if key == "label":
                check(ours.value("viewLabel", True, i) == value, "%s: label" % where)
            elif key == "viz":
                if "position" in value:
                    p = value["position"]
                    check([real(c) for c in ours.value("viewLayout", True, i)] == [p["x"], p["y"], p["z"]], "%s: position" % where)
                if "color" in value:
                    c = value["color"]
                    check(ours.value("viewColor", True, i) == [c["r"], c["g"], c["b"], round(c["a"] * 255)], "%s: colour" % where)
                if "size" in value:
                    check(ours.value("viewSize", True, i) == [value["size"]] * 3, "%s: size" % where)
            else:
                check(same(as_client(ours, key, True, i), value), "%s: %s %r, ours %r" % (where, key, value, as_client(ours, key, True, i)))
    edge_index = {eid: e for e, eid in enumerate(ours.edge_ids)}
    for u, v, data in g.edges(data=True):
        e = edge_index[data["id"]]
        s, t = ours.ends[e]
        check({ours.ids[s], ours.ids[t]} == {u, v}, "%s edge %s: ends" % (name, data["id"]))
        for key, value in data.items():
            if key == "id":
                continue
            ours_key = "viewLabel" if key == "label" else key
            got = as_client(ours, ours_key, False, e)
            check(same(got, value), "%s edge %s: %s %r, ours %r" % (name, data["id"], key, value, got))


def edges_of(g):
    if g.is_directed():
        return sorted((u, v, json.dumps(d, sort_keys=True)) for u, v, d in g.edges(data=True))
    return sorted((tuple(sorted((u, v))), json.dumps(d, sort_keys=True)) for u, v, d in g.edges(data=True))


def written_by_networkx(vmrb):
    import networkx as nx
    with tempfile.TemporaryDirectory() as folder:
        for name, graph in client_graphs(nx).items():
            first = os.path.join(folder, name + ".gexf")
            nx.write_gexf(graph, first)
            theirs = nx.read_gexf(first)
            check_ours_against(Ours(vmrb, first), theirs, name)
            middle = os.path.join(folder, name + ".vmrb")
            back = os.path.join(folder, name + ".back.gexf")
            tool(vmrb, "convert", first, middle)
            tool(vmrb, "convert", middle, back)
            again = nx.read_gexf(back)
            check(type(again) is type(theirs), "%s: networkx reads a %s, not a %s" % (name, type(again).__name__, type(theirs).__name__))
            check(same(again.graph.get("name"), theirs.graph.get("name")), "%s: graph name %r" % (name, again.graph.get("name")))
            check(list(again.nodes) == list(theirs.nodes), "%s: the nodes differ" % name)
            for n in theirs.nodes:
                check(same(again.nodes[n], theirs.nodes[n]), "%s node %s: %r, before %r" % (name, n, again.nodes[n], theirs.nodes[n]))
            check(edges_of(again) == edges_of(theirs), "%s: the edges differ" % name)
            print("%s: %d nodes and %d edges read alike, and back unchanged through VMRB" % (
                name, theirs.number_of_nodes(), theirs.number_of_edges()))


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        import networkx  # noqa: F401
    except ImportError:
        print("networkx is not installed (Debian: python3-networkx); skipped")
        return SKIPPED
    try:
        if argv[1] == "read-by-networkx":
            read_by_networkx(argv[2], argv[3:])
        elif argv[1] == "written-by-networkx":
            written_by_networkx(argv[2])
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Mismatch as problem:
        print("MISMATCH: %s" % problem)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
