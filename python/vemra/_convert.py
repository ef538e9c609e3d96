"""Conversion between vemra graphs and networkx or igraph graphs.

Nodes are the root's node ids 0..N-1; every property of the graph (its own
and, for a subgraph, its ancestors' are not included) becomes a node and an
edge attribute of the same name, and graph attributes become graph
attributes. Colours and coordinates are tuples, lists stay lists.
"""

# numpy is imported where it is needed, so that reading and writing files
# work in an interpreter without it.

_NUMERIC = {"double", "integer", "boolean"}


def _python_values(prop, side):
    import numpy as np
    values = prop.node_values() if side == "node" else prop.edge_values()
    if isinstance(values, np.ndarray):
        if values.ndim == 2:
            return [tuple(row) for row in values.tolist()]
        return values.tolist()
    return values


def _attribute_columns(graph, side):
    """name -> values by id, of the graph's own properties."""
    return {name: _python_values(prop, side) for name, prop in graph.properties.items()}


def to_networkx(graph, multigraph=True, directed=True):
    """A networkx graph of this graph's nodes and edges (a MultiDiGraph by
    default, whose edge keys are the edge ids, so that parallel edges and
    directions are kept)."""
    import networkx as nx

    cls = {(True, True): nx.MultiDiGraph, (True, False): nx.MultiGraph,
           (False, True): nx.DiGraph, (False, False): nx.Graph}[(multigraph, directed)]
    out = cls()
    out.graph.update(graph.attributes)
    node_ids = graph.node_ids.tolist()
    node_columns = _attribute_columns(graph, "node")
    out.add_nodes_from((n, {name: column[n] for name, column in node_columns.items()})
                       for n in node_ids)
    edge_columns = _attribute_columns(graph, "edge")
    ends = graph.edges.tolist()
    edge_ids = graph.edge_ids.tolist()
    if multigraph:
        out.add_edges_from((s, t, e, {name: column[e] for name, column in edge_columns.items()})
                           for (s, t), e in zip(ends, edge_ids))
    else:
        out.add_edges_from((s, t, {name: column[e] for name, column in edge_columns.items()})
                           for (s, t), e in zip(ends, edge_ids))
    return out


def to_igraph(graph):
    """A directed igraph.Graph of the root's nodes and edges; for a subgraph,
    its nodes are renumbered 0..n-1 in ascending id order and the vertex
    attribute "id" gives the original ids."""
    import numpy as np
    import igraph

    node_ids = graph.node_ids
    ends = graph.edges
    is_root = graph.parent is None
    if not is_root:
        position = np.full(graph.root.num_nodes, -1, dtype=np.int64)
        position[node_ids] = np.arange(len(node_ids))
        ends = position[ends]
    out = igraph.Graph(n=len(node_ids), edges=ends.tolist(), directed=True)
    for key, value in graph.attributes.items():
        out[key] = value
    for name, column in _attribute_columns(graph, "node").items():
        out.vs[name] = [column[n] for n in node_ids.tolist()]
    for name, column in _attribute_columns(graph, "edge").items():
        out.es[name] = [column[e] for e in graph.edge_ids.tolist()]
    if not is_root:
        out.vs["id"] = node_ids.tolist()
    return out


def _is_bool(v):
    import numpy as np
    return isinstance(v, (bool, np.bool_))


def _is_int(v):
    import numpy as np
    return isinstance(v, (int, np.integer)) and not _is_bool(v) and -2**31 <= v < 2**31


def _is_real(v):
    import numpy as np
    return isinstance(v, (int, float, np.integer, np.floating)) and not _is_bool(v)


def _is_list_of(test):
    return lambda v: isinstance(v, (list, tuple)) and all(test(x) for x in v)


# The first type every present value fits, in order; strings take the rest.
_KINDS = [("boolean", _is_bool), ("integer", _is_int), ("double", _is_real),
          ("string", lambda v: isinstance(v, str)),
          ("integer-list", _is_list_of(_is_int)), ("double-list", _is_list_of(_is_real)),
          ("string-list", _is_list_of(lambda x: isinstance(x, str)))]


def _kind_of(values):
    for kind, test in _KINDS:
        if all(test(v) for v in values):
            return kind
    return None


def _convert(kind, value):
    if kind == "string":
        return value if isinstance(value, str) else str(value)
    if kind == "double-list":
        return [float(x) for x in value]
    if kind == "string-list":
        return list(value)
    if kind == "integer-list":
        return [int(x) for x in value]
    return value


def _add_column(graph, name, side, ids, values):
    import numpy as np
    kind = _kind_of(values) or "string"
    prop = graph.property(name)
    if prop is None:
        prop = graph.add_property(name, kind)
    elif prop.type != kind and not (prop.type == "double" and kind == "integer"):
        kind = prop.type if kind != "string" else kind
        if prop.type != kind:
            # A name used on nodes with one type and on edges with another is
            # kept as text on the second side.
            prop = graph.add_property(name + "::" + side, "string")
            kind = "string"
    converted = [_convert(kind, v) for v in values]
    setter = prop.set_node_values if side == "node" else prop.set_edge_values
    if kind in _NUMERIC:
        setter(np.asarray(converted), np.asarray(ids, dtype=np.int64))
    else:
        setter(converted, np.asarray(ids, dtype=np.int64))


def _columns(items):
    """name -> (ids, values) for the attribute dicts of items (id, dict)."""
    columns = {}
    for element_id, data in items:
        for name, value in data.items():
            ids, values = columns.setdefault(name, ([], []))
            ids.append(element_id)
            values.append(value)
    return columns


def from_networkx(nx_graph):
    """A new vemra Graph of a networkx graph: nodes numbered 0..n-1 in the
    graph's order, their networkx names kept in the string property
    "networkx::name" unless they already are 0..n-1, edges in the graph's
    order, node, edge and graph attributes as properties and attributes of the
    type their values fit (boolean, integer, double, string, lists; anything
    else as its text)."""
    import numpy as np
    from . import Graph

    nodes = list(nx_graph.nodes())
    index = {n: i for i, n in enumerate(nodes)}
    ends = np.array([(index[s], index[t]) for s, t in nx_graph.edges()], dtype=np.int64).reshape(-1, 2)
    graph = Graph(len(nodes), ends)
    for key, value in nx_graph.graph.items():
        try:
            graph.set_attribute(str(key), value)
        except TypeError:
            graph.set_attribute(str(key), str(value))
    graph.set_attribute("networkx::directed", bool(nx_graph.is_directed()))
    if nodes != list(range(len(nodes))):
        names = graph.add_property("networkx::name", "string")
        names.set_node_values([str(n) for n in nodes])
    for name, (ids, values) in _columns((index[n], d) for n, d in nx_graph.nodes(data=True)).items():
        _add_column(graph, str(name), "node", ids, values)
    edge_items = ((i, d) for i, (_, _, d) in enumerate(nx_graph.edges(data=True)))
    for name, (ids, values) in _columns(edge_items).items():
        _add_column(graph, str(name), "edge", ids, values)
    return graph
