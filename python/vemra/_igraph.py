"""vemra graphs as igraph graphs and back (see _bridge and docs/python.md).

igraph numbers vertices and edges as we do, so nodes and edges keep their
ids; node keys go to the vertex attribute "name", igraph's own name for
them. igraph has no edge keys and no graph classes: what networkx alone
needs (networkx::multigraph, networkx::edge_keys) stays among the graph
attributes.
"""

from . import _bridge as b

NAME = "name"
# The reserved attributes igraph says in its own way.
_CONSUMED = (b.EDGEDEFAULT, b.NODE_KEYS, b.ABSENT, b.RENAMED)


def _root_to_igraph(graph):
    import igraph

    keys, keys_taken = b.node_keys(graph)
    ends = graph.edges.tolist()
    out = igraph.Graph(n=graph.num_nodes, edges=ends, directed=b.is_directed(graph))
    skip = {b.ID_PROPERTY} if keys_taken else set()
    node_columns = b.shown_columns(graph, "node", skip)
    # graphml::id's edge side, when it holds something, is an edge attribute
    # of that name, which from_igraph puts back.
    edge_columns = b.shown_columns(graph, "edge")
    attributes = {k: v for k, v in graph.attributes.items() if k not in _CONSUMED}
    attributes.update(b.graph_records(graph, lambda i: i, lambda e: e, node_columns, edge_columns,
                                      skip=skip))
    for key, value in attributes.items():
        out[key] = value
    # The keys are igraph's names, unless a property already is.
    key_attribute = NAME if all(name != NAME for name, _, _, _ in node_columns) else b.ID_PROPERTY
    if keys_taken:
        out.vs[key_attribute] = keys
    for sequence, columns in ((out.vs, node_columns), (out.es, edge_columns)):
        for name, _, values, lacking in columns:
            if lacking:
                values = [None if i in lacking else v for i, v in enumerate(values)]
            sequence[name] = values
    return out


def _subgraph_to_igraph(graph):
    """A subgraph's nodes renumbered 0..n-1 in ascending id order, the
    vertex attribute "id" giving the original ids."""
    import numpy as np
    import igraph

    node_ids = graph.node_ids
    position = np.full(graph.root.num_nodes, -1, dtype=np.int64)
    position[node_ids] = np.arange(len(node_ids))
    ends = position[graph.edges]
    out = igraph.Graph(n=len(node_ids), edges=ends.tolist(), directed=b.is_directed(graph.root))
    for key, value in b.visible_attributes(graph).items():
        out[key] = value
    for name, prop in graph.properties.items():
        if b.holds_something(prop, "node"):
            column = b.python_values(prop, "node")
            out.vs[name] = [column[n] for n in node_ids.tolist()]
        if b.holds_something(prop, "edge"):
            column = b.python_values(prop, "edge")
            out.es[name] = [column[e] for e in graph.edge_ids.tolist()]
    out.vs["id"] = node_ids.tolist()
    return out


def to_igraph(graph):
    """An igraph.Graph of this graph, directed unless graphml::edgedefault
    says "undirected". Vertices and edges keep their ids; the node keys the
    graph keeps (as to_networkx gives them) are the vertex attribute "name";
    every property that holds something on nodes (edges) is a vertex (edge)
    attribute, None where networkx::absent says an element lacks it; graph
    attributes and the records of to_networkx are graph attributes.

    For a subgraph, its nodes are renumbered 0..n-1 in ascending id order
    and the vertex attribute "id" gives the original ids.
    """
    with graph._reading(), b.collector_paused():
        if graph.parent is not None:
            return _subgraph_to_igraph(graph)
        return _root_to_igraph(graph)


def _columns(sequence, count, skip=()):
    columns = {}
    for name in sequence.attributes():
        if name in skip:
            continue
        values = sequence[name]
        ids = [i for i, v in enumerate(values) if v is not None]
        present = [values[i] for i in ids] if len(ids) < count else values
        if ids:
            columns[name] = b.Column(None if len(ids) == count else ids, present)
    return columns


@b.collector_paused()
def from_igraph(ig_graph, types=None):
    """A new vemra Graph of an igraph.Graph: vertices and edges keep their
    ids, directedness is kept (graphml::edgedefault), the vertex attribute
    "name" gives the node keys when every vertex has a distinct one, and
    every other vertex and edge attribute becomes a property as in
    from_networkx (None is a value the element lacks). The records
    to_igraph leaves give back types, defaults and subgraphs."""
    attributes = {name: ig_graph[name] for name in ig_graph.attributes()}
    n = ig_graph.vcount()
    vertex_names = ig_graph.vs.attributes()
    key_attribute = b.ID_PROPERTY if b.ID_PROPERTY in vertex_names else NAME
    keys = list(range(n))
    taken = ()
    if key_attribute in vertex_names:
        names = ig_graph.vs[key_attribute]
        if all(v is not None for v in names) and len(set(names)) == n:
            keys = names
            taken = (key_attribute,)
    builder = b.GraphBuilder(keys, ig_graph.get_edgelist(), ig_graph.is_directed(), None,
                             attributes, types)
    builder.keep_node_keys()
    builder.set_attributes(attributes)
    # The records name vertices and edges by their ids.
    builder.add_subgraphs(lambda i: i, lambda e: e)
    node_columns = _columns(ig_graph.vs, n, taken)
    edge_columns = _columns(ig_graph.es, ig_graph.ecount())
    if taken:
        from ._networkx import _keep_edge_ids
        _keep_edge_ids(builder, edge_columns)
    builder.add_columns(node_columns, edge_columns)
    return builder.graph
