#!/usr/bin/env python3
"""GraphML between our plug-ins and real clients (networkx, igraph).

  graphml_clients.py exported TOOL SAMPLE...
      Our export of each sample comes back whole through our reader.
  graphml_clients.py read-by CLIENT TOOL SAMPLE...
      CLIENT reads our export of each sample with the same nodes, edges and
      values (key defaults applied) as the sample holds.
  graphml_clients.py written-by CLIENT TOOL
      GraphML that CLIENT writes (its bundled graphs, and a graph with every
      GraphML type, missing values, defaults and non-ASCII text) reads into
      the same content with our reader, and GraphML -> VMRB -> GraphML keeps
      all of it.

TOOL is the vmrb command-line host, which finds the plug-ins in its build.
Exits 77 (skipped) when CLIENT is not installed.
"""

import collections
import io
import json
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIPPED = 77
GRAPHML = "{http://graphml.graphdrawing.org/xmlns}"
OUR_NAMES = ("graphml::id", "graphml::directed")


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
    return a == b


def tool(vmrb, *args):
    result = subprocess.run([vmrb, *args], capture_output=True)
    check(result.returncode == 0, "vmrb %s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result.stdout


def dump(vmrb, path):
    """The graph as vmrb dumps it, every value in its type's text form."""
    result = subprocess.run([vmrb, "dump", "--json", "--text", path], capture_output=True)
    if result.returncode == 2:  # a tool that writes text forms anyway
        return json.loads(tool(vmrb, "dump", "--json", path))
    check(result.returncode == 0, "vmrb dump %s failed: %s" % (path, result.stderr.decode(errors="replace")))
    return json.loads(result.stdout)


def convert(vmrb, source, target):
    tool(vmrb, "convert", source, target)


# --- our side, from the dump of a graph ---------------------------------------

def typed(type_name, text):
    """A value in our text form as a GraphML reader gives it."""
    if type_name == "double" or type_name == "float":
        return float(text)
    if type_name in ("integer", "long", "unsigned"):
        return int(text)
    if type_name == "boolean":
        return text == "true"
    return text


def node_ids(root):
    for p in root["properties"]:
        if p["name"] == "graphml::id" and p["type"] == "string":
            return lambda n: p["nodeValues"].get(str(n), p["nodeDefault"])
    return lambda n: "n%d" % n


def expected_model(d):
    """What a reader of our export of the dumped graph should see: node ids,
    per node and edge every attribute by the name the export gives it, and
    the root's attributes."""
    graphs = d["graphs"]
    root = graphs[0]
    ident = node_ids(root)
    nodes = [ident(n) for n in range(d["nodes"])]
    node_attrs = [dict() for _ in nodes]
    edge_attrs = [dict() for _ in d["edges"]]
    for g in graphs:
        if g["id"] != 0:
            members = set(g["nodes"]), set(g["edges"])
            name = "subgraph %d" % g["id"]
            for n in range(len(nodes)):
                node_attrs[n][name] = n in members[0]
            for e in range(len(edge_attrs)):
                edge_attrs[e][name] = e in members[1]
        for p in g["properties"]:
            if g["id"] == 0 and p["name"] in OUR_NAMES:
                continue
            name = p["name"] if g["id"] == 0 else "%s (subgraph %d)" % (p["name"], g["id"])
            for n in range(len(nodes)):
                node_attrs[n][name] = typed(p["type"], p["nodeValues"].get(str(n), p["nodeDefault"]))
            for e in range(len(edge_attrs)):
                edge_attrs[e][name] = typed(p["type"], p["edgeValues"].get(str(e), p["edgeDefault"]))
    graph_attrs = {k: typed(v["type"], v["value"]) for k, v in root["attributes"].items()
                   if not k.startswith("graphml::")}
    edges = [(nodes[s], nodes[t]) for s, t in d["edges"]]
    return nodes, node_attrs, edges, edge_attrs, graph_attrs


def key_defaults(path):
    """The <default> of every key of a document, by domain and name, typed:
    what a value the document does not give stands for."""
    convert_type = {"boolean": lambda t: t.strip().lower() in ("true", "1"), "int": int, "long": int,
                    "float": float, "double": float, "string": str}
    defaults = {"node": {}, "edge": {}}
    for key in ET.parse(path).getroot().iter(GRAPHML + "key"):
        element = key.find(GRAPHML + "default")
        if key.get("for") not in defaults:
            continue
        if element is None:
            # A string the document leaves out is the empty one.
            if key.get("attr.type", "string") == "string":
                defaults[key.get("for")][key.get("attr.name")] = ""
            continue
        defaults[key.get("for")][key.get("attr.name")] = convert_type[key.get("attr.type", "string")](element.text or "")
    return defaults


# --- the clients --------------------------------------------------------------

def load_client(name):
    try:
        if name == "networkx":
            import networkx
            return networkx
        if name == "igraph":
            import igraph
            return igraph
    except ImportError:
        return None
    raise SystemExit("unknown client " + name)


def seen_by_networkx(nx, path):
    g = nx.read_graphml(path)
    defaults = key_defaults(path)
    nodes = list(g.nodes)
    node_attrs = [dict(defaults["node"], **g.nodes[n]) for n in nodes]
    if g.is_multigraph():
        items = g.edges(keys=True, data=True)
        edges = [(s, t, dict(defaults["edge"], **a)) for s, t, _, a in items]
    else:
        edges = [(s, t, dict(defaults["edge"], **a)) for s, t, a in g.edges(data=True)]
    graph_attrs = {k: v for k, v in g.graph.items() if k not in ("node_default", "edge_default")}
    return nodes, node_attrs, edges, graph_attrs, True


def seen_by_igraph(ig, path):
    g = ig.Graph.Read_GraphML(path)
    names = [a for a in g.vs.attributes() if a != "id"]
    nodes = list(g.vs["id"]) if "id" in g.vs.attributes() else ["n%d" % v.index for v in g.vs]
    node_attrs = [{a: v[a] for a in names} for v in g.vs]
    edges = [(nodes[e.source], nodes[e.target], {a: e[a] for a in e.attributes() if a != "id"}) for e in g.es]
    graph_attrs = {a: g[a] for a in g.attributes()}
    return nodes, node_attrs, edges, graph_attrs, False


def client_reads(client, module, path):
    return (seen_by_networkx if client == "networkx" else seen_by_igraph)(module, path)


def agree(expected, got, what):
    """Every expected attribute is there with the same value (igraph gives
    every number as a real, so numbers compare by value)."""
    for name, value in expected.items():
        check(name in got, "%s: no attribute %r (has %s)" % (what, name, sorted(got)))
        seen = got[name]
        if isinstance(value, (int, float)) and not isinstance(value, bool) and isinstance(seen, float):
            value = float(value)
        check(same(value, seen), "%s: %r is %r, not %r" % (what, name, seen, value))


def compare_client_view(expected, seen, sample):
    nodes, node_attrs, edges, edge_attrs, graph_attrs = expected
    got_nodes, got_node_attrs, got_edges, got_graph_attrs, edges_unordered = seen
    check(sorted(got_nodes) == sorted(nodes), "%s: the nodes differ" % sample)
    by_id = dict(zip(got_nodes, got_node_attrs))
    for n, attrs in zip(nodes, node_attrs):
        agree(attrs, by_id[n], "%s node %s" % (sample, n))
    check(len(got_edges) == len(edges), "%s: %d edges, not %d" % (sample, len(got_edges), len(edges)))
    if edges_unordered:
        # A multigraph gives its edges by adjacency, not in file order.
        pending = collections.defaultdict(list)
        for s, t, a in got_edges:
            pending[(s, t)].append(a)
        for (s, t), attrs in zip(edges, edge_attrs):
            candidates = pending[(s, t)]
            check(candidates, "%s: no edge %s -> %s left" % (sample, s, t))
            matching = [i for i, a in enumerate(candidates)
                        if all(k in a and same(float(v) if isinstance(v, int) and not isinstance(v, bool)
                                               and isinstance(a[k], float) else v, a[k])
                               for k, v in attrs.items())]
            check(matching, "%s: edge %s -> %s with %r is not among %r" % (sample, s, t, attrs, candidates))
            candidates.pop(matching[0])
    else:
        for i, ((s, t), attrs) in enumerate(zip(edges, edge_attrs)):
            gs, gt, ga = got_edges[i]
            check((gs, gt) == (s, t), "%s: edge %d is %s -> %s, not %s -> %s" % (sample, i, gs, gt, s, t))
            agree(attrs, ga, "%s edge %d" % (sample, i))
    agree(graph_attrs, got_graph_attrs, "%s graph" % sample)


# --- the commands ---------------------------------------------------------------

def exported(vmrb, samples):
    with tempfile.TemporaryDirectory() as work:
        for sample in samples:
            out = os.path.join(work, os.path.basename(sample) + ".graphml")
            convert(vmrb, sample, out)
            check(dump(vmrb, out) == dump(vmrb, sample), "%s: the export does not read back whole" % sample)
    return 0


def read_by(client, vmrb, samples):
    module = load_client(client)
    if module is None:
        print("%s is not installed" % client)
        return SKIPPED
    with tempfile.TemporaryDirectory() as work:
        for sample in samples:
            out = os.path.join(work, os.path.basename(sample) + ".graphml")
            convert(vmrb, sample, out)
            compare_client_view(expected_model(dump(vmrb, sample)), client_reads(client, module, out), sample)
    return 0


def networkx_documents(nx):
    """The graphs networkx brings, and one with every GraphML type."""
    graphs = {"karate": nx.karate_club_graph(), "lesmis": nx.les_miserables_graph(),
              "davis": nx.davis_southern_women_graph(), "florentine": nx.florentine_families_graph()}
    for graph in graphs.values():
        # The lists some of them carry are no GraphML value; networkx refuses them.
        graph.graph = {k: v for k, v in graph.graph.items() if isinstance(v, (str, int, float, bool))}
    g = nx.MultiDiGraph(name="every type", year=2024, ratio=0.1, big=2 ** 40, ok=True)
    g.graph["node_default"] = {"colour": "grey", "rank": -1}
    g.add_node("Zürich", colour="rot", rank=3, weight=1e300, flag=True, huge=2 ** 33)
    g.add_node("東京", colour="青", weight=float("inf"), flag=False)
    g.add_node("plain")
    g.add_node("esc<&>\"'", colour=" spaced  ", weight=-0.0, rank=-(2 ** 31))
    g.add_edge("Zürich", "東京", w=0.30000000000000004, label="a")
    g.add_edge("Zürich", "東京", w=2.0)
    g.add_edge("plain", "plain", label="loop")
    g.add_edge("東京", "esc<&>\"'", w=float("nan"))
    graphs["every-type"] = g
    documents = {}
    for name, graph in graphs.items():
        buffer = io.BytesIO()
        nx.write_graphml(graph, buffer)
        documents[name] = (graph, buffer.getvalue())
    return documents


def igraph_documents(ig, work):
    graphs = {"zachary": ig.Graph.Famous("Zachary"), "petersen": ig.Graph.Famous("Petersen")}
    g = ig.Graph(directed=True)
    g.add_vertices(4)
    g.vs["name"] = ["Zürich", "東京", "plain", "esc<&>\"'"]
    g.vs["weight"] = [1e300, float("inf"), float("nan"), -0.5]
    g.vs["flag"] = [True, False, True, False]
    g.vs["label"] = ["rot", "", "  spaced ", "ü"]
    g.add_edges([(0, 1), (0, 1), (2, 2), (1, 3)])
    g.es["w"] = [0.30000000000000004, 2.0, 0.1, 1e-300]
    g["title"] = "every type"
    g["year"] = 2024.0
    graphs["every-type"] = g
    documents = {}
    for name, graph in graphs.items():
        path = os.path.join(work, "igraph-%s.graphml" % name)
        graph.write_graphml(path)
        # igraph writes reals with 15 digits, which need not give its own
        # values back: the document's content is what igraph reads from it.
        written = ig.Graph.Read_GraphML(path)
        del written.vs["id"]
        documents[name] = (written, open(path, "rb").read())
    return documents


def our_value(prop, kind, index):
    values = prop[kind + "Values"]
    return typed(prop["type"], values.get(str(index), prop[kind + "Default"]))


def compare_our_view(ours, client, graph, name):
    """What our reader made of a client's document against the client's own
    graph: ids, edges, values (a value the client does not hold is the
    key's default), graph attributes."""
    root = ours["graphs"][0]
    props = {p["name"]: p for p in root["properties"]}
    ident = node_ids(root)
    ids = [ident(n) for n in range(ours["nodes"])]
    if client == "networkx":
        nodes = [str(n) for n in graph.nodes]
        node_data = [graph.nodes[n] for n in graph.nodes]
        if graph.is_multigraph():
            edge_list = [(str(s), str(t), a) for s, t, a in graph.edges(data=True)]
        else:
            edge_list = [(str(s), str(t), a) for s, t, a in graph.edges(data=True)]
        graph_attrs = {k: v for k, v in graph.graph.items() if k not in ("node_default", "edge_default")}
        undirected = not graph.is_directed()
    else:
        nodes = ["n%d" % v.index for v in graph.vs]
        node_data = [v.attributes() for v in graph.vs]
        edge_list = [("n%d" % e.source, "n%d" % e.target, e.attributes()) for e in graph.es]
        graph_attrs = {a: graph[a] for a in graph.attributes()}
        undirected = not graph.is_directed()
    check(ids == nodes, "%s: node ids %s, not %s" % (name, ids[:5], nodes[:5]))
    edgedefault = root["attributes"].get("graphml::edgedefault", {}).get("value", "directed")
    check((edgedefault == "undirected") == undirected, "%s: edgedefault %s" % (name, edgedefault))
    for n, data in enumerate(node_data):
        for attr, value in data.items():
            if value is None:
                continue
            check(attr in props, "%s: no property %r" % (name, attr))
            agree({attr: value}, {attr: our_value(props[attr], "node", n)}, "%s node %s" % (name, nodes[n]))
    # Edges in the order the client wrote them, which is the order we keep.
    ours_edges = [(ids[s], ids[t]) for s, t in ours["edges"]]
    check(sorted(ours_edges) == sorted((s, t) for s, t, _ in edge_list), "%s: the edges differ" % name)
    pending = collections.defaultdict(list)
    for e, ends in enumerate(ours_edges):
        pending[ends].append(e)
    for s, t, data in edge_list:
        candidates = pending[(s, t)]
        if not candidates:  # networkx gives an undirected edge either way round
            candidates = pending[(t, s)]
        fits = [e for e in candidates
                if all(v is None or same(float(v) if isinstance(v, int) and not isinstance(v, bool)
                                          and props[a]["type"] == "double" else v, our_value(props[a], "edge", e))
                       for a, v in data.items())]
        check(fits, "%s: no edge %s -> %s with %r" % (name, s, t, data))
        candidates.remove(fits[0])
    for attr, value in graph_attrs.items():
        check(attr in root["attributes"], "%s: no graph attribute %r" % (name, attr))
        got = root["attributes"][attr]
        agree({attr: value}, {attr: typed(got["type"], got["value"])}, "%s graph" % name)


def written_by(client, vmrb):
    module = load_client(client)
    if module is None:
        print("%s is not installed" % client)
        return SKIPPED
    with tempfile.TemporaryDirectory() as work:
        documents = networkx_documents(module) if client == "networkx" else igraph_documents(module, work)
        for name, (graph, text) in documents.items():
            path = os.path.join(work, "%s-%s.graphml" % (client, name))
            with open(path, "wb") as f:
                f.write(text)
            ours = dump(vmrb, path)
            compare_our_view(ours, client, graph, "%s %s" % (client, name))
            # GraphML -> VMRB -> GraphML: every step keeps what the first read.
            vmrb_file = path + ".vmrb"
            back = path + ".back.graphml"
            direct = path + ".direct.graphml"
            convert(vmrb, path, vmrb_file)
            convert(vmrb, vmrb_file, back)
            convert(vmrb, path, direct)
            check(dump(vmrb, vmrb_file) == ours, "%s %s: the VMRB file differs" % (client, name))
            check(dump(vmrb, back) == ours, "%s %s: GraphML -> VMRB -> GraphML differs" % (client, name))
            check(open(back, "rb").read() == open(direct, "rb").read(),
                  "%s %s: the export through VMRB is not the direct one" % (client, name))
    return 0


def main(argv):
    try:
        if len(argv) >= 3 and argv[0] == "exported":
            return exported(argv[1], argv[2:])
        if len(argv) >= 4 and argv[0] == "read-by":
            return read_by(argv[1], argv[2], argv[3:])
        if len(argv) == 3 and argv[0] == "written-by":
            return written_by(argv[1], argv[2])
    except Mismatch as m:
        print("MISMATCH: %s" % m)
        return 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
