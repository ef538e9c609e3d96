#!/usr/bin/env python3
"""GraphML between our plug-ins and real clients (networkx, igraph).

  graphml_clients.py exported TOOL SAMPLE...
      Our export of each sample comes back whole through our reader.
  graphml_clients.py read-by CLIENT TOOL SAMPLE...
      CLIENT reads our export of each sample with the same nodes, edges and
      values (key defaults applied) as the sample holds.
  graphml_clients.py written-by CLIENT TOOL [FIXTURE...]
      GraphML that CLIENT writes at run time (its bundled graphs, a graph
      with every GraphML type, missing values, defaults and non-ASCII text;
      for networkx also named_key_ids=True, a multigraph with keys and mixed
      types; for graph-tool its own value types) reads into the same content
      with our reader, and GraphML -> VMRB -> GraphML keeps all of it: the
      VMRB file holds what the first read did, networkx sees every value on
      every element of the second document unchanged, igraph sees no
      attribute that the first did not have. The FIXTURE documents (in the
      styles of yEd, Gephi and Cytoscape) go through the same round trip.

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


CLASS_DEFAULTS = {"double": ("0", "0"), "integer": ("0", "0"), "boolean": ("false", "false"), "string": ("", ""),
                  "color": ("(0,0,0,255)", "(0,0,0,255)"), "layout": ("(0,0,0)", "()"), "size": ("(0,0,0)", "(0,0,0)"),
                  "graph": ("0", "()")}


def holds(p, kind):
    """Whether a property's side holds anything, as the export decides."""
    default = p[kind + "Default"]
    own = CLASS_DEFAULTS.get(p["type"], ("()", "()"))[0 if kind == "node" else 1]
    return bool(p[kind + "Values"]) or default != own


def no_number(p, value, kind):
    """A real that is no number where the default is none either: written as nothing."""
    return p["type"] == "double" and value.lower() == "nan" and p[kind + "Default"].lower() == "nan"


def side_name(name, kind):
    """The name other readers see: a name settled as "NAME (node)" is NAME there."""
    suffix = " (%s)" % kind
    return name[:-len(suffix)] if name.endswith(suffix) else name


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
            # A side that holds nothing (no values, the class's own default)
            # has no key; a property with nothing on either side keeps a node key.
            node_side, edge_side = holds(p, "node"), holds(p, "edge")
            if not node_side and not edge_side:
                node_side = True
            if node_side:
                for n in range(len(nodes)):
                    value = p["nodeValues"].get(str(n), p["nodeDefault"])
                    if g["id"] != 0 and str(n) not in p["nodeValues"] and n not in set(g["nodes"]):
                        continue
                    if not no_number(p, value, "node"):
                        node_attrs[n][side_name(name, "node")] = typed(p["type"], value)
            if edge_side:
                for e in range(len(edge_attrs)):
                    value = p["edgeValues"].get(str(e), p["edgeDefault"])
                    if g["id"] != 0 and str(e) not in p["edgeValues"] and e not in set(g["edges"]):
                        continue
                    if not no_number(p, value, "edge"):
                        edge_attrs[e][side_name(name, "edge")] = typed(p["type"], value)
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
        if name == "graph-tool":
            import warnings
            warnings.simplefilter("ignore")  # graph-tool warns that it draws nothing without cairo
            import graph_tool
            return graph_tool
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
    # Keys with the names as ids, one name on nodes and edges of two types.
    named = nx.Graph()
    named.add_node("a", label=1, weight=0.5)
    named.add_node("b", label=2)
    named.add_edge("a", "b", label="ab", weight=3)
    # A multigraph whose parallel edges have keys of their own.
    keyed = nx.MultiGraph()
    keyed.add_edge("u", "v", key="first", w=1.0)
    keyed.add_edge("u", "v", key="second", w=2.0)
    keyed.add_edge("v", "v", key="loop")
    # An attribute with values of several types is written as strings.
    mixed = nx.DiGraph()
    mixed.add_node(1, tag=3)
    mixed.add_node(2, tag="three")
    mixed.add_edge(1, 2, size=1.5, flag=True)
    mixed.add_edge(2, 1, size=2, flag=False)
    documents = {}
    for name, graph in graphs.items():
        buffer = io.BytesIO()
        nx.write_graphml(graph, buffer)
        documents[name] = (graph, buffer.getvalue())
    for name, graph, options in (("named-key-ids", named, {"named_key_ids": True}), ("multigraph-keys", keyed, {}),
                                 ("mixed-types", mixed, {"infer_numeric_types": True})):
        buffer = io.BytesIO()
        nx.write_graphml(graph, buffer, **options)
        # What networkx reads back is the document's content (mixed types
        # are written as strings); see written_by for named_key_ids.
        read = graph if name == "named-key-ids" else nx.read_graphml(io.BytesIO(buffer.getvalue()))
        documents[name] = (read, buffer.getvalue())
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
    def prop(attr, kind):
        # networkx gives an edge's GraphML id as its attribute "id".
        if client == "networkx" and kind == "edge" and attr == "id" and "id" not in props:
            return props.get("graphml::id")
        # A name the reader settled for one side: "NAME (node)", "NAME (edge)".
        return props.get("%s (%s)" % (attr, kind), props.get(attr))
    for n, data in enumerate(node_data):
        for attr, value in data.items():
            if value is None:
                continue
            check(prop(attr, "node") is not None, "%s: no property %r" % (name, attr))
            agree({attr: value}, {attr: our_value(prop(attr, "node"), "node", n)}, "%s node %s" % (name, nodes[n]))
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
                                          and prop(a, "edge")["type"] == "double" else v,
                                          our_value(prop(a, "edge"), "edge", e))
                       for a, v in data.items())]
        check(fits, "%s: no edge %s -> %s with %r" % (name, s, t, data))
        candidates.remove(fits[0])
    for attr, value in graph_attrs.items():
        check(attr in root["attributes"], "%s: no graph attribute %r" % (name, attr))
        got = root["attributes"][attr]
        agree({attr: value}, {attr: typed(got["type"], got["value"])}, "%s graph" % name)


def graph_tool_documents(gt, work):
    """graph-tool's own value types, written by graph-tool."""
    g = gt.Graph(directed=False)
    g.add_vertex(3)
    g.add_edge(0, 1)
    g.add_edge(1, 2)
    g.add_edge(2, 2)
    values = {"bool": [True, False, True], "int16_t": [-3, 0, 7], "int32_t": [1, -2, 2 ** 31 - 1],
              "int64_t": [2 ** 40, -1, 0], "double": [0.1, -1e300, 2.5], "string": ["a", "hé", ""],
              "vector<double>": [[1.5, 2.0], [], [0.1]], "vector<int32_t>": [[1, -2], [3], []],
              "vector<string>": [["a", "b c"], ["x"], []]}
    for type_name, column in values.items():
        p = g.new_vp(type_name)
        for v, value in zip(g.vertices(), column):
            p[v] = value
        g.vp[type_name.replace("<", "_").replace(">", "")] = p
    w = g.new_ep("double")
    for e, value in zip(g.edges(), [0.5, 1.0, -2.25]):
        w[e] = value
    g.ep["w"] = w
    g.gp["title"] = g.new_gp("string")
    g.gp["title"] = "graph-tool"
    path = os.path.join(work, "graph-tool-types.graphml")
    g.save(path)
    return {"types": (values, open(path, "rb").read())}


def compare_graph_tool_view(ours, values, name):
    root = ours["graphs"][0]
    props = {p["name"]: p for p in root["properties"]}
    check(ours["nodes"] == 3 and len(ours["edges"]) == 3, "%s: the counts differ" % name)
    lists = {"vector_double": "double-list", "vector_int32_t": "integer-list", "vector_string": "string-list"}
    for type_name, column in values.items():
        attr = type_name.replace("<", "_").replace(">", "")
        check(attr in props, "%s: no property %r" % (name, attr))
        prop = props[attr]
        if attr in lists:
            check(prop["type"] == lists[attr], "%s: %r is %s, not %s" % (name, attr, prop["type"], lists[attr]))
        for n, value in enumerate(column):
            got = prop["nodeValues"].get(str(n), prop["nodeDefault"])
            if attr in lists:
                if attr == "vector_string":
                    expected = "(%s)" % ", ".join(json.dumps(x) for x in value)
                else:
                    expected = "(%s)" % ", ".join(
                        (repr(x)[:-2] if repr(x).endswith(".0") else repr(x)) if isinstance(x, float) else str(x)
                        for x in value)
                check(got == expected, "%s node %d: %r is %r, not %r" % (name, n, attr, got, expected))
            else:
                agree({attr: value}, {attr: typed(prop["type"], got)}, "%s node %d" % (name, n))


def networkx_view(nx, path, leave_out=(), graph=None):
    """What networkx reads of a document (or, for one networkx cannot read,
    the graph it was written from): every node's and edge's values (edges
    in a multiset by their ends and key), the graph's attributes."""
    if graph is None:
        g = nx.read_graphml(path)
    else:
        g = graph.__class__()
        g.graph.update(graph.graph)
        g.add_nodes_from((str(n), d) for n, d in graph.nodes(data=True))
        if graph.is_multigraph():
            g.add_edges_from((str(s), str(t), str(k), d) for s, t, k, d in graph.edges(keys=True, data=True))
        else:
            g.add_edges_from((str(s), str(t), d) for s, t, d in graph.edges(data=True))
    # A NaN of a real is what the document leaves out (docs/graphml.md): the
    # two are one to our reader, and our writer writes neither.
    # A nested graph comes back as a subgraph, which the flat document says
    # in its membership keys and attributes ("subgraph N", docs/graphml.md).
    def kept(d):
        return {k: v for k, v in d.items()
                if k not in leave_out and not k.startswith("subgraph ") and
                not (isinstance(v, float) and math.isnan(v))}
    nodes = {n: kept(d) for n, d in g.nodes(data=True)}
    if g.is_multigraph():
        edges = sorted(repr((s, t, k, sorted(kept(d).items()))) for s, t, k, d in g.edges(keys=True, data=True))
    else:
        edges = sorted(repr((s, t, sorted(kept(d).items()))) for s, t, d in g.edges(data=True))
    graph = {k: v for k, v in g.graph.items()
             if k not in ("node_default", "edge_default") and not k.startswith("subgraph ")}
    return {"directed": g.is_directed(), "multigraph": g.is_multigraph(), "nodes": nodes, "edges": edges,
            "graph": graph}


def repr_filled(edges, filled):
    """The edges of a networkx view without the values that only fill in a
    key's default."""
    import ast
    out = []
    for text in edges:
        parts = ast.literal_eval(text.replace("nan", "None"))
        items = dict(parts[-1])
        out.append(repr(parts[:-1] + (sorted(filled(items, "edge").items()),)))
    return out


def igraph_attributes(ig, path):
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        g = ig.Graph.Read_GraphML(path)
    return set(g.vs.attributes()), set(g.es.attributes()), set(g.attributes())


def peers_see_the_same(client, module, first, back, name, leave_out=(), graph=None, allowed=()):
    """After GraphML -> VMRB -> GraphML: networkx sees every value of the
    first document unchanged; igraph sees no attribute the first lacked
    (besides those allowed)."""
    if client == "networkx":
        # Every element gets a value of every key it may have: where the first
        # document gave none, the second gives the key's default (or its
        # type's: 0, false, ""), which networkx does not apply itself.
        defaults = key_defaults(first)

        def filled(values, domain):
            return {k: v for k, v in values.items()
                    if not (k in defaults[domain] and same(v, defaults[domain][k])) and
                    not (k not in defaults[domain] and v in (0, False, "") and not isinstance(v, float) or
                         (isinstance(v, float) and v == 0.0 and k not in defaults[domain]))}
        before, after = networkx_view(module, first, leave_out, graph), networkx_view(module, back, leave_out)
        for part in ("directed", "multigraph", "graph"):
            check(before[part] == after[part], "%s: networkx sees the %s changed:\n%r\n%r"
                  % (name, part, before[part], after[part]))
        check(sorted(before["edges"]) == sorted(after["edges"]) or
              sorted(repr_filled(before["edges"], filled)) == sorted(repr_filled(after["edges"], filled)),
              "%s: networkx sees the edges changed:\n%r\n%r" % (name, before["edges"], after["edges"]))
        check(before["nodes"].keys() == after["nodes"].keys(), "%s: networkx sees other nodes" % name)
        for n, values in before["nodes"].items():
            now = after["nodes"][n]
            check(all(same(v, now.get(k)) for k, v in values.items()) and
                  filled({k: v for k, v in now.items() if k not in values}, "node") == {},
                  "%s: networkx sees node %s as %r, not %r" % (name, n, now, values))
    elif client == "igraph":
        for domain, was, now in zip(("vertex", "edge", "graph"), igraph_attributes(module, first),
                                    igraph_attributes(module, back)):
            new = {a for a in now - was if a not in allowed and not a.startswith("subgraph ")}
            check(not new, "%s: igraph sees new %s attributes %s" % (name, domain, sorted(new)))


def round_trip(vmrb, path, ours, name):
    """GraphML -> VMRB -> GraphML; every step keeps what the first read.
    Returns the second document."""
    vmrb_file = path + ".vmrb"
    back = path + ".back.graphml"
    direct = path + ".direct.graphml"
    convert(vmrb, path, vmrb_file)
    convert(vmrb, vmrb_file, back)
    convert(vmrb, path, direct)
    check(dump(vmrb, vmrb_file) == ours, "%s: the VMRB file differs" % name)
    check(dump(vmrb, back) == ours, "%s: GraphML -> VMRB -> GraphML differs" % name)
    check(open(back, "rb").read() == open(direct, "rb").read(),
          "%s: the export through VMRB is not the direct one" % name)
    return back


def written_by(client, vmrb, fixtures):
    module = load_client(client)
    if module is None:
        print("%s is not installed" % client)
        return SKIPPED
    with tempfile.TemporaryDirectory() as work:
        if client == "networkx":
            documents = networkx_documents(module)
        elif client == "igraph":
            documents = igraph_documents(module, work)
        else:
            documents = graph_tool_documents(module, work)
        for name, (graph, text) in documents.items():
            path = os.path.join(work, "%s-%s.graphml" % (client, name))
            with open(path, "wb") as f:
                f.write(text)
            ours = dump(vmrb, path)
            label = "%s %s" % (client, name)
            if client == "graph-tool":
                compare_graph_tool_view(ours, graph, label)
            else:
                compare_our_view(ours, client, graph, label)
            back = round_trip(vmrb, path, ours, label)
            # networkx cannot read its own named_key_ids document when a node
            # key and an edge key share a name and differ in type (it keys its
            # table by id alone): its graph stands in for what it wrote.
            peers_see_the_same(client, module, path, back, label,
                               graph=graph if name == "named-key-ids" else None)
        for fixture in fixtures:
            name = "%s %s" % (client, os.path.basename(fixture))
            path = os.path.join(work, os.path.basename(fixture))
            with open(fixture, "rb") as source, open(path, "wb") as f:
                f.write(source.read())
            ours = dump(vmrb, path)
            if client == "networkx" and "yed" not in fixture:
                compare_our_view(ours, client, module.read_graphml(path), name)
            back = round_trip(vmrb, path, ours, name)
            if client == "graph-tool":
                continue  # graph-tool reads no key without a type, as yEd writes them
            # The drawing read from yEd's graphics is written for every tool:
            # networkx and igraph see it as the view properties and Gephi's
            # attributes (networkx reads yEd's geometry as x, y, label and
            # shape_type, the corner as text; we give it back as the centre).
            yed = "yed" in fixture
            drawing = ("viewLayout", "viewSize", "viewColor", "viewLabel", "nodegraphics", "edgegraphics",
                       "x", "y", "z", "size", "r", "g", "b", "label", "shape_type") if yed else ()
            peers_see_the_same(client, module, path, back, name, leave_out=drawing, allowed=drawing)
    return 0


def main(argv):
    try:
        if len(argv) >= 3 and argv[0] == "exported":
            return exported(argv[1], argv[2:])
        if len(argv) >= 4 and argv[0] == "read-by":
            return read_by(argv[1], argv[2], argv[3:])
        if len(argv) >= 3 and argv[0] == "written-by":
            return written_by(argv[1], argv[2], argv[3:])
    except Mismatch as m:
        print("MISMATCH: %s" % m)
        return 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
