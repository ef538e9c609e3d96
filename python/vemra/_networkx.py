"""vemra graphs as networkx graphs and back, keeping what each side holds
(see _bridge and docs/python.md)."""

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
    ends = graph.edges.tolist()
    if multigraph is None:
        recorded = graph.attributes.get(b.MULTIGRAPH)
        multigraph = recorded if isinstance(recorded, bool) else b.has_parallel_edges(ends, directed)
    keys, keys_taken = b.node_keys(graph)
    edge_texts = b.edge_key_texts(graph, ends, directed) if multigraph else None
    if edge_texts is not None:
        edge_keys = b.keys_of_texts(edge_texts, graph.attributes.get(b.EDGE_KEYS, ""), "edge")
    elif multigraph:
        edge_keys = b.default_edge_keys(ends, directed)
    else:
        edge_keys = None

    def node_ref(i):
        return keys[i]

    if multigraph:
        def edge_ref(e):
            s, t = ends[e]
            return (keys[s], keys[t], edge_keys[e])
    else:
        def edge_ref(e):
            s, t = ends[e]
            return (keys[s], keys[t])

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
    out.add_nodes_from(zip(keys, _rows(graph.num_nodes, node_columns)))
    rows = _rows(graph.num_edges, edge_columns)
    if multigraph and edge_texts is None:
        # networkx gives each edge the key it had (default_edge_keys).
        out.add_edges_from((keys[s], keys[t], d) for (s, t), d in zip(ends, rows))
    elif multigraph:
        out.add_edges_from((keys[s], keys[t], k, d) for (s, t), k, d in zip(ends, edge_keys, rows))
    else:
        out.add_edges_from((keys[s], keys[t], d) for (s, t), d in zip(ends, rows))
    return out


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
        multigraph = recorded if isinstance(recorded, bool) else b.has_parallel_edges(ends, directed)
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
    with graph._reading():
        if graph.parent is not None:
            return _subgraph_to_networkx(graph, multigraph, directed)
        return _root_to_networkx(graph, multigraph, directed)


def _columns(items):
    """{name: Column} of (element id, attribute dict) pairs; None values
    and missing names are elements without the attribute."""
    ids, values = {}, {}
    count = 0
    for element_id, data in items:
        count += 1
        for name, value in data.items():
            if value is None:
                continue
            name = name if isinstance(name, str) else str(name)
            if name not in ids:
                ids[name], values[name] = [], []
            ids[name].append(element_id)
            values[name].append(value)
    return {name: b.Column(None if len(ids[name]) == count else ids[name], values[name])
            for name in ids}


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
    nodes = list(nx_graph.nodes)
    index = {n: i for i, n in enumerate(nodes)}
    multigraph = nx_graph.is_multigraph()
    directed = nx_graph.is_directed()
    if multigraph:
        edges = list(nx_graph.edges(keys=True, data=True))
        ends = [(index[u], index[v]) for u, v, _, _ in edges]
        edge_keys = [k for _, _, k, _ in edges]
        edge_data = (d for _, _, _, d in edges)
    else:
        edges = list(nx_graph.edges(data=True))
        ends = [(index[u], index[v]) for u, v, _ in edges]
        edge_keys = None
        edge_data = (d for _, _, d in edges)
    builder = b.GraphBuilder(nodes, ends, directed, multigraph, nx_graph.graph, types)
    builder.keep_node_keys()
    builder.keep_edge_keys(edge_keys)
    builder.set_attributes(nx_graph.graph)

    if multigraph:
        edge_ids = {(u, v, k): i for i, (u, v, k, _) in enumerate(edges)}
        if not directed:
            edge_ids.update(((v, u, k), i) for i, (u, v, k, _) in enumerate(edges))
    else:
        edge_ids = {(u, v): i for i, (u, v, _) in enumerate(edges)}
        if not directed:
            edge_ids.update(((v, u), i) for i, (u, v, _) in enumerate(edges))

    def edge_id_of(ref):
        return edge_ids[tuple(ref)]

    builder.add_subgraphs(index.__getitem__, edge_id_of)
    node_columns = _columns((index[n], d) for n, d in nx_graph.nodes(data=True))
    edge_columns = _columns(enumerate(edge_data))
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
