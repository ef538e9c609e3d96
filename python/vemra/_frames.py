"""vemra graphs as pandas tables and back: a node table (id and one column
per property) and an edge table (id, source, target and one column per
property), what a data person reads from and writes to CSV files in one
line (see docs/python.md)."""

import numpy as np

from . import _bridge as b

# The frames' attrs (pandas' own per-frame dict) carry the records, so that
# from_frames(g.nodes_frame(), g.edges_frame()) gives g back; CSV files do
# not keep them.
GRAPH_ATTRIBUTES = "vemra::graph"
DIRECTED = "vemra::directed"
# The reserved attributes a table says in its own way.
_CONSUMED = (b.EDGEDEFAULT, b.NODE_KEYS, b.EDGE_KEYS)


def _typed_column(values):
    """A property's values as a column: numbers of its own numpy type
    (float64, int32, bool), rows of numbers (colours, positions) as tuples,
    Python objects for the rest."""
    return b._rows_of(values)


def _table(graph, side, first, columns):
    import pandas as pd
    data = dict(first)
    for name, prop_name, values, _ in columns:
        if name in data:
            name = "%s (property)" % name
        data[name] = _typed_column(values)
    return pd.DataFrame(data)


def _records(graph, keys, node_columns, edge_columns, skip):
    # Rows are in id order: the records name edges by their row.
    records = b.graph_records(graph, lambda i: keys[i], lambda e: e, node_columns, edge_columns,
                              skip=skip)
    records[GRAPH_ATTRIBUTES] = {k: v for k, v in graph.attributes.items() if k not in _CONSUMED}
    records[DIRECTED] = b.is_directed(graph)
    return records


def _edge_keys(graph, ends, directed):
    texts = b.edge_key_texts(graph, ends, directed)
    if texts is None:
        return np.arange(graph.num_edges), False
    return b.keys_of_texts(texts, graph.attributes.get(b.EDGE_KEYS, ""), "edge"), True


def nodes_frame(graph):
    """A pandas DataFrame of the root's nodes in id order: "id" (the node
    keys the graph keeps, else the node ids) and one column per property
    that holds something on nodes (float64, int32 and bool columns for
    double, integer and boolean properties, Python values for the others).
    Its attrs hold the records that from_frames needs to give the graph
    back. For a subgraph, its nodes and its own properties."""
    with graph._reading(), b.collector_paused():
        root = graph.root
        keys, taken = b.node_keys(root)
        if graph.parent is not None:
            return _sub_table(graph, "node", {"id": [keys[i] for i in graph.node_ids.tolist()]})
        skip = {b.ID_PROPERTY} if taken else set()
        node_columns = b.shown_columns(graph, "node", skip, python=False)
        frame = _table(graph, "node", {"id": keys if taken else np.arange(graph.num_nodes)}, node_columns)
        _, kept = _edge_keys(graph, graph.edges, b.is_directed(graph))
        edge_skip = {b.ID_PROPERTY} if kept else set()
        edge_columns = b.shown_columns(graph, "edge", edge_skip, python=False)
        frame.attrs.update(_records(graph, keys, node_columns, edge_columns, skip | edge_skip))
        return frame


def edges_frame(graph):
    """A pandas DataFrame of the root's edges in id order: "id" (the edge
    keys the graph keeps, else the edge ids), "source" and "target" (node
    keys, as in nodes_frame) and one column per property that holds
    something on edges. For a subgraph, its edges and its own
    properties."""
    with graph._reading(), b.collector_paused():
        root = graph.root
        keys, taken = b.node_keys(root)
        if graph.parent is not None:
            ends = graph.edges.tolist()
            return _sub_table(graph, "edge", {"id": graph.edge_ids.tolist(),
                                              "source": [keys[s] for s, _ in ends],
                                              "target": [keys[t] for _, t in ends]})
        edge_keys, kept = _edge_keys(graph, graph.edges, b.is_directed(graph))
        if taken:
            ends = graph.edges.tolist()
            first = {"id": edge_keys, "source": [keys[s] for s, _ in ends],
                     "target": [keys[t] for _, t in ends]}
        else:
            ends = graph.edges
            first = {"id": edge_keys, "source": ends[:, 0].astype(np.int64),
                     "target": ends[:, 1].astype(np.int64)}
        columns = b.shown_columns(graph, "edge", {b.ID_PROPERTY} if kept else set(), python=False)
        return _table(graph, "edge", first, columns)


def _sub_table(graph, side, first):
    import pandas as pd
    ids = (graph.node_ids if side == "node" else graph.edge_ids).tolist()
    data = dict(first)
    for name, prop in graph.properties.items():
        if b.holds_something(prop, side):
            values = b.python_values(prop, side)
            data[name if name not in data else name + " (property)"] = [values[i] for i in ids]
    return pd.DataFrame(data)


def _missing(v):
    if v is None:
        return True
    try:
        import pandas as pd
        return bool(pd.isna(v)) if not isinstance(v, (list, tuple, np.ndarray)) else False
    except (TypeError, ValueError):
        return False


def _frame_column(series):
    """A table column as a Column: numbers and booleans as a numpy array,
    the rest as Python values; empty cells (None, NaN in a column of
    objects, pandas' NA) are elements without a value."""
    count = len(series)
    dtype = series.dtype
    if dtype.kind in "biuf" and not hasattr(dtype, "na_value"):
        return b.Column(None, series.to_numpy())
    values = series.tolist()
    ids = [i for i, v in enumerate(values) if not _missing(v)]
    if len(ids) == count:
        present = [b._plain(v) for v in values]
        return b.Column(None, present)
    return b.Column(ids, [b._plain(values[i]) for i in ids]) if ids else None


def _split_header(name, types):
    """A header NAME:TYPE (the typed headers of the tables format) names the
    property and its type."""
    if isinstance(name, str) and ":" in name and name not in types:
        base, _, kind = name.rpartition(":")
        if base and kind in _TYPE_NAMES:
            return base, kind
    return str(name), types.get(name)


_TYPE_NAMES = {"graph", "double", "layout", "size", "color", "integer", "boolean", "string",
               "size-list", "color-list", "coord-list", "double-list", "integer-list",
               "boolean-list", "string-list"}


def _columns_of(frame, skip, types, texts):
    columns = {}
    for name in frame.columns:
        if name in skip:
            continue
        prop_name, kind = _split_header(name, types)
        column = _frame_column(frame[name])
        if column is None:
            continue
        if kind is not None:
            types[prop_name] = kind
            if kind != "string" and column.values and all(isinstance(v, str) for v in column.values):
                texts.add(prop_name)
        columns[prop_name] = column
    return columns


def _keys_of(frame, column):
    if column in frame.columns:
        return [b._plain(v) for v in frame[column].tolist()]
    return [b._plain(v) for v in frame.index.tolist()]


@b.collector_paused()
def from_frames(nodes=None, edges=None, directed=None, types=None):
    """A new vemra Graph of a node table and an edge table (pandas
    DataFrames, as pd.read_csv gives them).

    nodes: one row per node, "id" the node's key (else the frame's index),
    every other column a node property. None: the nodes are the ids the
    edges name, in order of appearance. edges: one row per edge, "source"
    and "target" naming nodes by key, an "id" other than 0, 1, ... kept as
    the edge keys, every other column an edge property. Types: as given in
    ``types`` (name to type name) or by a NAME:TYPE header (then text cells
    are read in the type's text form, "(255,0,0,255)"), else by the
    column's dtype (float64 double, an integer dtype integer when it fits
    32 bits, bool boolean) or values, as from_networkx. Empty cells are
    elements without a value. ``directed`` (default True) says whether the
    graph is directed. The attrs of frames made by nodes_frame and
    edges_frame give the graph back whole.
    """
    import pandas as pd
    types = dict(types or {})
    attrs = {}
    for frame in (nodes, edges):
        if frame is not None:
            attrs.update(getattr(frame, "attrs", {}) or {})
    if directed is None:
        directed = attrs.get(DIRECTED, True)
    if edges is None:
        edges = pd.DataFrame({"source": [], "target": []})
    for column in ("source", "target"):
        if column not in edges.columns:
            raise ValueError("the edge table has no column %r" % column)
    sources, targets = edges["source"], edges["target"]
    if nodes is None:
        both = pd.concat([sources, targets], axis=1).to_numpy().ravel()
        keys = [b._plain(k) for k in pd.unique(both)]
    else:
        keys = _keys_of(nodes, "id")
    index = pd.Index(keys, dtype=object, tupleize_cols=False)
    if not index.is_unique:
        twice = index[index.duplicated()][0]
        raise ValueError("the node table names the node %r twice" % (b._plain(twice),))
    ends = np.column_stack((index.get_indexer(sources), index.get_indexer(targets)))
    if len(ends) and ends.min() < 0:
        row = int(np.flatnonzero((ends < 0).any(axis=1))[0])
        missing = sources.iloc[row] if ends[row, 0] < 0 else targets.iloc[row]
        raise ValueError("an edge names the node %r, which the node table lacks" % (b._plain(missing),))
    edge_keys = _keys_of(edges, "id") if "id" in edges.columns else None
    if edge_keys is not None and edge_keys == list(range(len(edge_keys))):
        edge_keys = None
    builder = b.GraphBuilder(keys, ends, bool(directed), None, attrs, types)
    builder.keep_node_keys()
    if edge_keys is not None:
        texts, kind = b.key_texts(edge_keys, "edge")
        builder._ids_property().set_edge_values(texts)
        if kind:
            builder.graph.set_attribute(b.EDGE_KEYS, kind)
    builder.set_attributes(attrs.get(GRAPH_ATTRIBUTES, {}))
    positions = {k: i for i, k in enumerate(keys)} if attrs.get(b.RECORD_SUBGRAPHS) else {}
    builder.add_subgraphs(positions.__getitem__, lambda e: e)
    texts = set()
    node_columns = {} if nodes is None else _columns_of(nodes, {"id"}, types, texts)
    edge_columns = _columns_of(edges, {"id", "source", "target"}, types, texts)
    builder.types = types
    builder.text_columns = texts
    builder.add_columns(node_columns, edge_columns)
    return builder.graph
