"""vemra graphs as networkx graphs and back, keeping what each side holds
(see _bridge and docs/python.md)."""

import numpy as np

from . import _bridge as b


def _graph_class(directed, multigraph):
    import networkx as nx
    return {(True, True): nx.MultiDiGraph, (True, False): nx.MultiGraph,
            (False, True): nx.DiGraph, (False, False): nx.Graph}[(multigraph, directed)]


def _rows(count, columns):
    """One attribute dict per element, from shown columns."""
    full = [c for c in columns if c[3] is None]
    names = [c[0] for c in full]
    if full:
        rows = [dict(zip(names, values)) for values in zip(*[c[2] for c in full])]
    else:
        rows = [{} for _ in range(count)]
    for name, _, values, lacking in columns:
        if lacking is not None:
            for i in range(count):
                if i not in lacking:
                    rows[i][name] = values[i]
    return rows


def _root_to_networkx(graph, multigraph, directed):
    directed = b.is_directed(graph) if directed is None else bool(directed)
    ends = graph.edges
    own_keys = None
    if multigraph is None:
        recorded = graph.attributes.get(b.MULTIGRAPH)
        if isinstance(recorded, bool):
            multigraph = recorded
        else:
            own_keys = b.default_edge_keys(ends, directed)
            multigraph = bool(len(own_keys) and own_keys.max() > 0)
    keys, keys_taken = b.node_keys(graph)
    pairs = ends.tolist()
    edge_texts = b.edge_key_texts(graph, pairs, directed) if multigraph else None
    if edge_texts is not None:
        edge_keys = b.keys_of_texts(edge_texts, graph.attributes.get(b.EDGE_KEYS, ""), "edge")
    elif multigraph:
        edge_keys = (b.default_edge_keys(ends, directed) if own_keys is None else own_keys).tolist()
    else:
        edge_keys = None
    if keys_taken:
        sources = [keys[s] for s, _ in pairs]
        targets = [keys[t] for _, t in pairs]
    else:
        sources, targets = ends[:, 0].tolist(), ends[:, 1].tolist()

    def node_ref(i):
        return keys[i]

    if multigraph:
        def edge_ref(e):
            return (sources[e], targets[e], edge_keys[e])
    else:
        def edge_ref(e):
            return (sources[e], targets[e])

    # graphml::id is consumed on the side where it gave the keys; its other
    # side, when it holds something, is an attribute like any other.
    skip_nodes = {b.ID_PROPERTY} if keys_taken else set()
    skip_edges = {b.ID_PROPERTY} if edge_texts is not None else set()
    skip_records = skip_nodes | skip_edges

    out = _graph_class(directed, multigraph)()
    node_columns = _with_graph_edges(graph, b.shown_columns(graph, "node", skip_nodes), edge_ref)
    edge_columns = _with_graph_edges(graph, b.shown_columns(graph, "edge", skip_edges), edge_ref)
    out.graph.update(b.visible_attributes(graph))
    out.graph.update(b.graph_records(graph, node_ref, edge_ref, node_columns, edge_columns,
                                     skip=skip_records))
    _fill(out, keys, _rows(graph.num_nodes, node_columns), sources, targets, edge_keys,
          _rows(graph.num_edges, edge_columns))
    return out


def _fill(out, keys, node_rows, sources, targets, edge_keys, edge_rows):
    """Puts the nodes and edges into a new graph of networkx's four classes
    as add_nodes_from and add_edges_from would, straight into its adjacency
    dicts: a million edges through add_edge cost seconds more. A networkx
    without these dicts goes the public way."""
    import networkx as nx
    if type(out) not in (nx.Graph, nx.DiGraph, nx.MultiGraph, nx.MultiDiGraph) or \
            not all(hasattr(out, name) for name in ("_node", "_adj")):
        out.add_nodes_from(zip(keys, node_rows))
        if edge_keys is None:
            out.add_edges_from(zip(sources, targets, edge_rows))
        else:
            out.add_edges_from(zip(sources, targets, edge_keys, edge_rows))
        return
    directed = out.is_directed()
    nodes, successors = out._node, out._adj
    predecessors = out._pred if directed else successors
    for key, row in zip(keys, node_rows):
        nodes[key] = row
        successors[key] = {}
        if directed:
            predecessors[key] = {}
    if edge_keys is None:
        for u, v, row in zip(sources, targets, edge_rows):
            held = successors[u].get(v)
            if held is None:
                successors[u][v] = predecessors[v][u] = row
            else:
                held.update(row)
    else:
        for u, v, k, row in zip(sources, targets, edge_keys, edge_rows):
            keyed = successors[u].get(v)
            if keyed is None:
                keyed = successors[u][v] = predecessors[v][u] = {}
            held = keyed.get(k)
            if held is None:
                keyed[k] = row
            else:
                held.update(row)
    clear = getattr(nx, "_clear_cache", None)
    if clear is not None:
        clear(out)


def _with_graph_edges(graph, columns, edge_ref):
    """Edge values of graph properties (sets of edge ids) as lists of the
    edges as networkx names them."""
    out = []
    for name, prop_name, values, lacking in columns:
        if graph.properties[prop_name].type == "graph" and values and isinstance(values[0], list):
            values = [[edge_ref(e) for e in v] for v in values]
        out.append((name, prop_name, values, lacking))
    return out


def _subgraph_to_networkx(graph, multigraph, directed):
    """A subgraph's nodes and edges, keyed as the root's, with its own
    properties and attributes; no records, as it is no whole graph."""
    root = graph.root
    directed = b.is_directed(root) if directed is None else bool(directed)
    ends = graph.edges.tolist()
    if multigraph is None:
        recorded = root.attributes.get(b.MULTIGRAPH)
        multigraph = recorded if isinstance(recorded, bool) else b.has_parallel_edges(graph.edges, directed)
    keys, _ = b.node_keys(root)
    out = _graph_class(directed, multigraph)()
    out.graph.update(b.visible_attributes(graph))
    columns = {side: [(name, prop, b.python_values(prop, side))
                      for name, prop in graph.properties.items() if b.holds_something(prop, side)]
               for side in ("node", "edge")}
    out.add_nodes_from((keys[n], {name: values[n] for name, _, values in columns["node"]})
                       for n in graph.node_ids.tolist())
    edge_data = ((keys[s], keys[t], {name: values[e] for name, _, values in columns["edge"]})
                 for (s, t), e in zip(ends, graph.edge_ids.tolist()))
    out.add_edges_from(edge_data)
    return out


def to_networkx(graph, multigraph=None, directed=None):
    """A networkx graph of this graph.

    Its class is the one recorded (directed unless the graph says
    "undirected" in graphml::edgedefault; a multigraph when
    networkx::multigraph says so, else when there are parallel edges),
    unless ``multigraph`` or ``directed`` ask for another. Nodes are keyed
    by the node keys the graph keeps (graphml::id, as networkx::node_keys
    reads them), else by node id; a multigraph's edges by the edge keys it
    keeps, else by networkx's own (0, 1, ... per pair). Every property that
    holds something on nodes (edges) is an attribute of every node (edge),
    but of those that lack it (networkx::absent). Graph attributes are graph
    attributes; the records vemra::properties, vemra::attributes and
    vemra::subgraphs keep types, defaults and subgraphs, so that
    from_networkx gives the graph back. The graph is held against changes by
    other threads meanwhile.

    A subgraph gives its own nodes, edges, properties and attributes, with
    no records.
    """
    with graph._reading(), b.collector_paused():
        if graph.parent is not None:
            return _subgraph_to_networkx(graph, multigraph, directed)
        return _root_to_networkx(graph, multigraph, directed)


_LACKING = object()


def _columns(datas):
    """{name: Column} of the attribute dicts of the elements, by element
    id; None values and missing names are elements without the attribute.
    One pass per name, as most elements of a graph have the same names."""
    from itertools import chain
    columns = {}
    for name in dict.fromkeys(chain.from_iterable(datas)):
        values = [d.get(name, _LACKING) for d in datas]
        # numpy arrays among the values are told apart by identity, as ==
        # does not compare them.
        if np.ndarray in set(map(type, values)):
            lacking = any(v is _LACKING or v is None for v in values)
        else:
            lacking = _LACKING in values or None in values
        if lacking:
            ids = [i for i, v in enumerate(values) if v is not _LACKING and v is not None]
            values = [values[i] for i in ids]
        else:
            ids = None
        if values:
            columns[name if isinstance(name, str) else str(name)] = b.Column(ids, values)
    return columns


def _edges(nx_graph):
    """(sources, targets, keys or None, attribute dicts) of the edges in
    networkx's own edge order, read from its adjacency dicts where it has
    them (a million edges through its views cost seconds more)."""
    multigraph, directed = nx_graph.is_multigraph(), nx_graph.is_directed()
    adjacency = getattr(nx_graph, "_adj", None)
    if not isinstance(adjacency, dict):
        if multigraph:
            edges = list(nx_graph.edges(keys=True, data=True))
            return ([e[0] for e in edges], [e[1] for e in edges], [e[2] for e in edges],
                    [e[3] for e in edges])
        edges = list(nx_graph.edges(data=True))
        return [e[0] for e in edges], [e[1] for e in edges], None, [e[2] for e in edges]
    # An undirected edge is met from both ends: networkx gives it from the
    # end it meets first, the node earlier in node order.
    rank = None if directed else {n: i for i, n in enumerate(adjacency)}
    if multigraph:
        edges = [(u, v, k, d) for u, neighbours in adjacency.items() for v, keyed in neighbours.items()
                 if rank is None or rank[v] >= rank[u] for k, d in keyed.items()]
        keys = [e[2] for e in edges]
        datas = [e[3] for e in edges]
    else:
        edges = [(u, v, d) for u, neighbours in adjacency.items() for v, d in neighbours.items()
                 if rank is None or rank[v] >= rank[u]]
        keys = None
        datas = [e[2] for e in edges]
    sources = [e[0] for e in edges]
    targets = [e[1] for e in edges]
    return sources, targets, keys, datas


def from_networkx(nx_graph, types=None):
    """A new vemra Graph of a networkx graph of any class.

    Nodes are numbered in the graph's order, edges in its edge order. Node
    keys other than 0, 1, ... in order are kept (graphml::id, with
    networkx::node_keys saying how to read them), a multigraph's own edge
    keys too; an undirected graph says so in graphml::edgedefault, so that
    GraphML writes edgedefault="undirected", and a multigraph without
    parallel edges in networkx::multigraph. Node and edge attributes become
    properties of the type recorded by to_networkx, given in ``types`` (a
    dict of name to type name: {"pos": "layout", "colour": "color"}), or
    their values fit (boolean, integer, double, string, lists; values of no
    type as their text); elements lacking an attribute get a default no
    other element has, and the property is named in networkx::absent. The
    records to_networkx leaves give back types, defaults and subgraphs.
    """
    with b.collector_paused():
        return _from_networkx(nx_graph, types)


def _from_networkx(nx_graph, types):
    nodes = list(nx_graph.nodes)
    index = {n: i for i, n in enumerate(nodes)}
    multigraph = nx_graph.is_multigraph()
    directed = nx_graph.is_directed()
    sources, targets, edge_keys, datas = _edges(nx_graph)
    if nodes == list(range(len(nodes))):
        ends = np.column_stack((np.asarray(sources, dtype=np.int64), np.asarray(targets, dtype=np.int64)))
    else:
        ends = [(index[u], index[v]) for u, v in zip(sources, targets)]
    builder = b.GraphBuilder(nodes, ends, directed, multigraph, nx_graph.graph, types)
    builder.keep_node_keys()
    builder.keep_edge_keys(edge_keys)
    builder.set_attributes(nx_graph.graph)

    edge_ids = {}

    def edge_id_of(ref):
        # Made when a record names an edge: most graphs have no subgraphs.
        if not edge_ids:
            refs = zip(sources, targets, edge_keys) if multigraph else zip(sources, targets)
            for i, ref_made in enumerate(refs):
                edge_ids[ref_made] = i
                if not directed:
                    edge_ids[(ref_made[1], ref_made[0]) + ref_made[2:]] = i
        return edge_ids[tuple(ref)]

    builder.add_subgraphs(index.__getitem__, edge_id_of)
    node_columns = _columns([d for _, d in nx_graph.nodes(data=True)])
    edge_columns = _columns(datas)
    _keep_edge_ids(builder, edge_columns)
    builder.add_columns(node_columns, edge_columns)
    return builder.graph


def _keep_edge_ids(builder, edge_columns):
    """An edge attribute graphml::id (a simple graph's GraphML edge ids, as
    to_networkx shows them) goes back into the ids property."""
    column = edge_columns.get(b.ID_PROPERTY)
    if column is None or b.ID_PROPERTY not in builder.graph.properties:
        return
    if not all(isinstance(v, str) for v in column.values):
        return
    del edge_columns[b.ID_PROPERTY]
    prop = builder.graph.properties[b.ID_PROPERTY]
    prop.set_edge_values(column.values, None if column.ids is None else column.ids)
