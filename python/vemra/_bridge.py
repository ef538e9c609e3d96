"""What the bridges to networkx, igraph and pandas share.

A vemra graph and a graph of another library hold different things. What
the other library cannot say of ours (the type of a property, its defaults,
the subgraphs, the kinds of the attributes) travels in records among the
other graph's attributes (RECORD_*); what ours cannot say of theirs (their
node keys, their graph's class, attributes some elements lack) in reserved
attributes and properties of our root (the names below). docs/python.md
describes both.
"""

import ast
import contextlib
import gc
import math
import warnings

import numpy as np

# --- reserved names in a vemra graph --------------------------------------

#: The root's string property of the node keys (node values) and of a
#: multigraph's edge keys (edge values), as text; the GraphML reader keeps
#: the document's node and edge ids in it, and the GraphML writer writes it.
ID_PROPERTY = "graphml::id"
#: The root's string attribute "undirected" for an undirected graph (absent:
#: directed), which the GraphML writer writes as edgedefault.
EDGEDEFAULT = "graphml::edgedefault"
UNDIRECTED = "undirected"
#: How the texts of ID_PROPERTY become keys again: "integer" (int(text)),
#: "python" (ast.literal_eval(text), for tuples and mixed keys); absent: the
#: texts are the keys.
NODE_KEYS = "networkx::node_keys"
EDGE_KEYS = "networkx::edge_keys"
#: A boolean attribute: whether the graph is a multigraph, when that is not
#: what its edges say (parallel edges make one).
MULTIGRAPH = "networkx::multigraph"
#: A data set of two string lists, "node" and "edge": the properties whose
#: elements that hold the default lack the attribute in the other library.
ABSENT = "networkx::absent"
#: A data set mapping a property's name to the attribute name it stands for,
#: when the two differ (a name used on nodes and edges with values of
#: different types becomes two properties).
RENAMED = "networkx::renamed"
RESERVED_ATTRIBUTES = (EDGEDEFAULT, NODE_KEYS, EDGE_KEYS, MULTIGRAPH, ABSENT, RENAMED)

# --- records in the other library's graph attributes ------------------------

#: {property name: {"type", "node_default", "edge_default"}} of every
#: property of the root.
RECORD_PROPERTIES = "vemra::properties"
#: {attribute key: kind} of the root's attributes ("float", "color", ...; a
#: nested data set as a dict of its kinds).
RECORD_ATTRIBUTES = "vemra::attributes"
#: The subgraphs, parents first: [{"id", "parent", "attributes",
#: "attribute_types", "nodes", "edges", "properties"}], nodes and edges
#: given as the other library names them.
RECORD_SUBGRAPHS = "vemra::subgraphs"
RECORDS = (RECORD_PROPERTIES, RECORD_ATTRIBUTES, RECORD_SUBGRAPHS)

# Types whose values are numpy columns of one number.
_SCALAR_COLUMNS = {"double": np.float64, "integer": np.int32, "boolean": np.bool_}
_INT32 = (-2**31, 2**31 - 1)


@contextlib.contextmanager
def collector_paused():
    """Pauses Python's cycle collector while a bridge makes millions of
    dicts and tuples, none of them in a cycle: the collector would scan the
    growing heap again and again, which doubles the time of a large graph."""
    was_enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if was_enabled:
            gc.enable()


# --- the class's own defaults -------------------------------------------------

_class_defaults = {}


def class_default(kind, side):
    """The default a property of the type has on a side before any is set."""
    if not _class_defaults:
        from . import Graph
        scratch = Graph(0)
        for name in ("graph", "double", "layout", "size", "color", "integer", "boolean", "string",
                     "size-list", "color-list", "coord-list", "double-list", "integer-list",
                     "boolean-list", "string-list"):
            prop = scratch.add_property(name, name)
            _class_defaults[name] = (prop.node_default, prop.edge_default)
    return _class_defaults[kind][0 if side == "node" else 1]


def same_value(a, b):
    """Equality of two Python values of a property, NaN equal to NaN."""
    if isinstance(a, float) and isinstance(b, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    if isinstance(a, (tuple, list)) and isinstance(b, (tuple, list)):
        return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))
    return a == b


def holds_something(prop, side):
    """Whether a property says anything on a side: values there, or a
    default other than its class's own."""
    ids = prop.nondefault_nodes() if side == "node" else prop.nondefault_edges()
    default = prop.node_default if side == "node" else prop.edge_default
    return len(ids) > 0 or not same_value(default, class_default(prop.type, side))


def python_values(prop, side):
    """Every element's value on a side, as plain Python values by id."""
    values = prop.node_values() if side == "node" else prop.edge_values()
    if isinstance(values, np.ndarray):
        if values.ndim == 2:
            return list(map(tuple, values.tolist()))
        return values.tolist()
    return values


def _dataset(graph, key):
    value = graph.attributes.get(key)
    return value if isinstance(value, dict) else {}


def absent_names(graph, side):
    names = _dataset(graph, ABSENT).get(side, [])
    return set(names) if isinstance(names, list) else set()


def attribute_name(graph, prop_name):
    renamed = _dataset(graph, RENAMED).get(prop_name)
    return renamed if isinstance(renamed, str) else prop_name


# --- keys ---------------------------------------------------------------------

def _is_int(k):
    return isinstance(k, (int, np.integer)) and not isinstance(k, (bool, np.bool_))


def _literal_round_trips(k):
    try:
        back = ast.literal_eval(repr(k))
    except (ValueError, SyntaxError, MemoryError, RecursionError):
        return False
    return type(back) is type(k) and back == k


def key_texts(keys, what):
    """(texts, kind) keeping keys as the text of ID_PROPERTY: kind "" when
    the texts are the keys (strings), "integer" or "python" (their repr,
    read back with ast.literal_eval); keys of no literal form become their
    str(), which must then differ from one another."""
    if all(_is_int(k) for k in keys):
        return [str(int(k)) for k in keys], "integer"
    if all(isinstance(k, str) and k for k in keys):
        return list(keys), ""
    if all(_literal_round_trips(k) for k in keys):
        return [repr(k) for k in keys], "python"
    texts = [str(k) for k in keys]
    if len(set(texts)) != len(texts) or not all(texts):
        raise ValueError("the %s keys have no text form that tells them apart: give the graph "
                         "keys of str, int or tuples of them" % what)
    warnings.warn("%s keys of no literal form are kept as their text (str())" % what,
                  RuntimeWarning, stacklevel=3)
    return texts, ""


def keys_of_texts(texts, kind, what):
    """The keys the texts of ID_PROPERTY stand for, by the record's kind."""
    if not kind:
        return list(texts)
    try:
        if kind == "integer":
            return [int(t) for t in texts]
        if kind == "python":
            return [ast.literal_eval(t) for t in texts]
    except (ValueError, SyntaxError):
        pass
    warnings.warn("the %s keys recorded as %r do not read as such; their texts are the keys"
                  % (what, kind), RuntimeWarning, stacklevel=3)
    return list(texts)


def node_keys(graph):
    """(keys, taken): the root's node keys by node id, the texts of
    ID_PROPERTY (read by NODE_KEYS) when every node has one and no two are
    the same, as the GraphML writer uses them (taken True); else the node
    ids."""
    prop = graph.properties.get(ID_PROPERTY)
    if prop is not None and prop.type == "string" and graph.num_nodes > 0:
        texts = prop.node_values()
        if all(texts) and len(set(texts)) == len(texts):
            return keys_of_texts(texts, graph.attributes.get(NODE_KEYS, ""), "node"), True
    return list(range(graph.num_nodes)), False


def edge_key_texts(graph, ends, directed):
    """The texts of a multigraph's edge keys by edge id when every edge has
    one and no two edges between the same nodes share one; else None."""
    prop = graph.properties.get(ID_PROPERTY)
    if prop is None or prop.type != "string" or graph.num_edges == 0:
        return None
    texts = prop.edge_values()
    if not all(texts):
        return None
    seen = set()
    for (s, t), text in zip(ends, texts):
        pair = (s, t) if directed or s <= t else (t, s)
        if (pair, text) in seen:
            return None
        seen.add((pair, text))
    return texts


def default_edge_keys(ends, directed):
    """The keys networkx gives edges added one by one without a key: for
    each pair of nodes, 0, 1, 2, ... in edge order (a numpy array)."""
    pairs = np.asarray(ends, dtype=np.int64).reshape(-1, 2)
    count = len(pairs)
    if count == 0:
        return np.zeros(0, dtype=np.int64)
    if not directed:
        pairs = np.sort(pairs, axis=1)
    positions = np.arange(count)
    order = np.lexsort((positions, pairs[:, 1], pairs[:, 0]))
    grouped = pairs[order]
    starts = np.ones(count, dtype=bool)
    starts[1:] = np.any(grouped[1:] != grouped[:-1], axis=1)
    first = np.maximum.accumulate(np.where(starts, positions, 0))
    keys = np.empty(count, dtype=np.int64)
    keys[order] = positions - first
    return keys


def has_parallel_edges(ends, directed):
    keys = default_edge_keys(ends, directed)
    return bool(len(keys) and keys.max() > 0)


def is_directed(graph):
    return graph.attributes.get(EDGEDEFAULT) != UNDIRECTED


# --- what the other side gets -------------------------------------------------

def shown_columns(graph, side, skip=(), python=True):
    """[(attribute name, property name, values by id, absent)] of the root's
    properties that hold something on the side; absent is the set of ids
    whose element lacks the attribute (those holding the default of a
    property named in ABSENT), or None. Values are Python values, or with
    python False as the property gives them (numpy arrays for numbers)."""
    absent = absent_names(graph, side)
    out = []
    for name, prop in graph.properties.items():
        if name in skip or not holds_something(prop, side):
            continue
        if python:
            values = python_values(prop, side)
        else:
            values = prop.node_values() if side == "node" else prop.edge_values()
        lacking = None
        if name in absent:
            ids = prop.nondefault_nodes() if side == "node" else prop.nondefault_edges()
            held = np.zeros(len(values), dtype=bool)
            held[ids] = True
            lacking = set(np.flatnonzero(~held).tolist())
        out.append((attribute_name(graph, name), name, values, lacking))
    return out


def visible_attributes(graph):
    """The graph's attributes without the reserved ones."""
    return {k: v for k, v in graph.attributes.items() if k not in RESERVED_ATTRIBUTES}


def graph_records(graph, node_ref, edge_ref, node_columns, edge_columns, skip=()):
    """The records of the root, with what the other side's graph cannot say
    and a bridge back would not find again from the values: the type and
    defaults of the properties (all but skip) that need them, the kinds of
    the attributes that need them, the subgraphs, their nodes and edges
    named by node_ref(id) and edge_ref(id). node_columns and edge_columns
    are what shown_columns gave. Records with nothing to say are left out,
    so that a graph that came from the other side goes back as it came."""
    shown = {}
    for side, columns in (("node", node_columns), ("edge", edge_columns)):
        for _, prop_name, values, lacking in columns:
            if lacking:
                values = [_plain(v) for i, v in enumerate(_rows_of(values)) if i not in lacking]
            shown.setdefault(prop_name, {})[side] = (values, bool(lacking))
    properties = {}
    for name, prop in graph.properties.items():
        if name in skip or not _needs_record(prop, shown.get(name, {})):
            continue
        properties[name] = {"type": prop.type,
                            "node_default": _outward(prop.type, "node", prop.node_default, edge_ref),
                            "edge_default": _outward(prop.type, "edge", prop.edge_default, edge_ref)}
    kinds = _unsuggested_kinds(graph)
    subgraphs = subgraph_records(graph, node_ref, edge_ref)
    records = {}
    for key, record in ((RECORD_PROPERTIES, properties), (RECORD_ATTRIBUTES, kinds),
                        (RECORD_SUBGRAPHS, subgraphs)):
        if record:
            records[key] = record
    return records


_INFERRED_SCALARS = ("double", "integer", "boolean", "string")
_INFERRED_LISTS = ("boolean-list", "integer-list", "double-list", "string-list")


def _needs_record(prop, sides):
    """Whether a bridge back would miss the property's type or defaults: it
    shows on no side, a default is not the one the bridge would choose (its
    class's own, or where elements lack the attribute the free one), or its
    values do not say its type. sides: {side: (present values, some lack)}."""
    if not sides:
        return True
    for side in ("node", "edge"):
        default = prop.node_default if side == "node" else prop.edge_default
        present, lacking = sides.get(side, ((), False))
        chosen = _free_default(prop.type, side, present) if lacking else class_default(prop.type, side)
        if not same_value(default, chosen):
            return True
    if prop.type in _INFERRED_SCALARS:
        return any(len(present) == 0 for present, _ in sides.values())
    if prop.type in _INFERRED_LISTS:
        return {infer_type(present) for present, _ in sides.values()} != {prop.type}
    return True


def _unsuggested_kinds(graph):
    """The kinds of the attributes (but the reserved ones) that their
    Python values would not be given again."""
    from . import Graph
    kinds = graph.attribute_types
    attributes = graph.attributes
    scratch = Graph(0)
    needed = {}
    for key, kind in kinds.items():
        if key in RESERVED_ATTRIBUTES:
            continue
        try:
            scratch.set_attribute(key, attributes[key])
            suggested = scratch.attribute_types.get(key)
        except (TypeError, ValueError):
            suggested = None
        if suggested != kind:
            needed[key] = kind
    return needed


def _rows_of(values):
    if isinstance(values, np.ndarray) and values.ndim == 2:
        return list(map(tuple, values.tolist()))
    return values


def _outward(kind, side, value, edge_ref):
    """A value as the other side holds it: a graph property's edge sets name
    their edges as the other side does."""
    if kind == "graph" and side == "edge" and value is not None:
        return [edge_ref(e) for e in value]
    return value


def subgraphs_parents_first(graph):
    order = []
    pending = list(graph.subgraphs)
    while pending:
        sub = pending.pop(0)
        order.append(sub)
        pending.extend(sub.subgraphs)
    return order


def subgraph_records(root, node_ref, edge_ref):
    records = []
    for sub in subgraphs_parents_first(root):
        properties = {}
        for name, prop in sub.properties.items():
            node_ids = prop.nondefault_nodes().tolist()
            edge_ids = prop.nondefault_edges().tolist()
            properties[name] = {
                "type": prop.type,
                "node_default": _outward(prop.type, "node", prop.node_default, edge_ref),
                "edge_default": _outward(prop.type, "edge", prop.edge_default, edge_ref),
                "node_values": [(node_ref(i), _outward(prop.type, "node", prop.node_value(i), edge_ref))
                                for i in node_ids],
                "edge_values": [(edge_ref(e), _outward(prop.type, "edge", prop.edge_value(e), edge_ref))
                                for e in edge_ids]}
        records.append({"id": sub.id, "parent": sub.parent.id, "attributes": sub.attributes,
                        "attribute_types": sub.attribute_types,
                        "nodes": [node_ref(i) for i in sub.node_ids.tolist()],
                        "edges": [edge_ref(e) for e in sub.edge_ids.tolist()],
                        "properties": properties})
    return records


# --- what our side builds -----------------------------------------------------

def _scalar_kind(v):
    if isinstance(v, (bool, np.bool_)):
        return "boolean"
    if _is_int(v):
        return "integer" if _INT32[0] <= v <= _INT32[1] else "long"
    if isinstance(v, (float, np.floating)):
        return "double"
    if isinstance(v, str):
        return "string"
    return None


def _as_list(v):
    if isinstance(v, np.ndarray) and v.ndim == 1:
        return v.tolist()
    if isinstance(v, (list, tuple)):
        return v
    return None


def _numbers_kind(kinds):
    if kinds <= {"integer"}:
        return "integer"
    if kinds <= {"integer", "long", "double"}:
        return "double"
    return None


def infer_type(values):
    """The property type the present values fit, the first of: boolean,
    integer, double, string, or a list type by the items (an empty list
    fits any); None when they fit none (mixed kinds, other objects), which
    are then kept as their text."""
    # Most columns hold values of one Python type: told apart at once.
    types = set(map(type, values))
    if types == {float}:
        return "double"
    if types == {bool}:
        return "boolean"
    if types == {str}:
        return "string"
    if types == {int}:
        low, high = min(values), max(values)
        return "integer" if _INT32[0] <= low and high <= _INT32[1] else "double"
    kinds = set()
    items = set()
    lists = 0
    for v in values:
        listed = _as_list(v)
        if listed is not None:
            lists += 1
            items.update(_scalar_kind(x) for x in listed)
        else:
            kinds.add(_scalar_kind(v))
    if lists and kinds:
        return None
    if lists:
        if not items or items == {"string"}:
            return "string-list"
        if items == {"boolean"}:
            return "boolean-list"
        numbers = _numbers_kind(items)
        return None if numbers is None else numbers + "-list"
    if kinds == {"boolean"}:
        return "boolean"
    if kinds == {"string"}:
        return "string"
    return _numbers_kind(kinds) if kinds else "string"


def _hashable(v):
    listed = _as_list(v)
    if listed is not None:
        return tuple(_hashable(x) for x in listed)
    if isinstance(v, float) and math.isnan(v):
        return "nan"
    return v


def _free_default(kind, side, present):
    """A default no present value has, so that the elements holding it are
    the ones that lack the attribute; the class's own when it is free. None
    when every candidate is taken."""
    taken = {_hashable(v) for v in present}
    own = class_default(kind, side)
    candidates = [own]
    if kind == "boolean":
        candidates.append(not own)
    elif kind in ("integer", "double"):
        numbers = [v for v in present if isinstance(v, (int, float)) and not
                   (isinstance(v, float) and not math.isfinite(v))]
        top = max(numbers, default=0)
        candidates += [-1, 1, top + 1] if kind == "integer" else [-1.0, 1.0, float(top) + 1.0]
        if kind == "integer":
            candidates = [c for c in candidates if _INT32[0] <= c <= _INT32[1]]
    elif kind == "string":
        candidates += ["-", "(none)"] + ["(none %d)" % i for i in range(len(taken) + 1)]
    elif kind == "color":
        candidates += [(0, 0, 0, 0), (255, 255, 255, 0), (1, 2, 3, 0)]
    elif kind == "size" or (kind == "layout" and side == "node"):
        candidates += [(-1.0, -1.0, -1.0), (1.0, 1.0, 1.0), (0.5, 0.5, 0.5)]
    for c in candidates:
        if _hashable(c) not in taken:
            return c
    return None


_BINARY32_TYPES = ("layout", "size", "coord-list", "size-list")


def _binary32(numbers, what):
    """Reals rounded to binary32, as the binary32 types hold them: the
    bridges round foreign values (a networkx layout of doubles) on purpose;
    one beyond binary32's range is refused."""
    given = np.asarray(numbers, dtype=np.float64)
    with np.errstate(over="ignore"):
        rounded = given.astype(np.float32)
    if np.any(np.isinf(rounded) & np.isfinite(given)):
        raise ValueError("a value of %r is beyond the range of a binary32 number" % what)
    return rounded


def _column_values(kind, side, values, what=""):
    """Values ready for a setter of the type on a side: a 2-D position as
    3-D, reals of the binary32 types rounded, a value of no type as its
    text."""
    if kind == "layout" and side == "edge":
        kind = "coord-list"
    if kind in ("layout", "size"):
        rows = [tuple(v) + (0.0,) if _as_list(v) is not None and len(v) == 2 else v for v in values]
        if rows and all(_as_list(v) is not None and len(v) == 3 for v in rows):
            return _binary32(rows, what)
        return rows
    if kind == "color" and values and set(map(type, values)) == {tuple}:
        # Tuples of integers are one integer array at once, exactly.
        rows = np.asarray(values)
        if rows.ndim == 2 and rows.dtype.kind in "iu":
            return rows
        return values
    if kind in ("coord-list", "size-list"):
        return [[tuple(_binary32(p, what).tolist()) for p in v] if _as_list(v) is not None else v
                for v in values]
    if kind == "string":
        return [v if isinstance(v, str) else str(v) for v in values]
    if kind.endswith("-list"):
        return [list(_as_list(v)) if _as_list(v) is not None else v for v in values]
    return values


class Column:
    """One attribute's values on one side: ids (None: every element, in
    order) and values (a list, or a numpy array of numbers); elements not
    listed lack the attribute."""

    def __init__(self, ids, values):
        self.ids = ids
        self.values = values


def _same_keys(keys, defaults):
    return list(keys) == defaults.tolist() and set(map(type, keys)) <= {int}


class GraphBuilder:
    """Fills a new vemra Graph from what another library holds: nodes by
    key, edges by ends, attribute columns, graph attributes and the records
    a bridge left."""

    def __init__(self, keys, ends, directed, multigraph, records, types=None):
        from . import Graph
        self.keys = keys
        self.ends = np.asarray(ends, dtype=np.int64).reshape(-1, 2)
        self.graph = Graph(len(keys), self.ends)
        self.directed = directed
        self.records = {name: records.get(name) for name in RECORDS}
        self.types = dict(types or {})
        self.absent = {"node": [], "edge": []}
        self.renamed = {}
        self.graph_valued = []
        self.edge_id_of = None
        self.node_id_of = None
        # Properties whose values come in their type's text form.
        self.text_columns = set()
        if not directed:
            self.graph.set_attribute(EDGEDEFAULT, UNDIRECTED)
        inferred = has_parallel_edges(self.ends, directed)
        if multigraph is not None and multigraph != inferred:
            self.graph.set_attribute(MULTIGRAPH, bool(multigraph))

    # The keys: a record only when they are not the node ids.
    def keep_node_keys(self):
        keys = self.keys
        if all(_is_int(k) for k in keys) and all(int(k) == i for i, k in enumerate(keys)):
            return
        texts, kind = key_texts(keys, "node")
        self._ids_property().set_node_values(texts)
        if kind:
            self.graph.set_attribute(NODE_KEYS, kind)

    def keep_edge_keys(self, keys):
        """A multigraph's edge keys, unless they are networkx's own."""
        if keys is None or _same_keys(keys, default_edge_keys(self.ends, self.directed)):
            return
        texts, kind = key_texts(keys, "edge")
        self._ids_property().set_edge_values(texts)
        if kind:
            self.graph.set_attribute(EDGE_KEYS, kind)

    def _ids_property(self):
        prop = self.graph.properties.get(ID_PROPERTY)
        return prop if prop is not None else self.graph.add_property(ID_PROPERTY, "string")

    def set_attributes(self, attributes):
        kinds = self.records[RECORD_ATTRIBUTES] or {}
        for key, value in attributes.items():
            if key in RECORDS:
                continue
            set_attribute_as(self.graph, str(key), value, kinds.get(key))

    def add_subgraphs(self, node_id_of, edge_id_of):
        """The subgraphs of the record, nodes and edges named as the other
        library names them; their properties once the root's exist."""
        self.node_id_of = node_id_of
        self.edge_id_of = edge_id_of
        self.subgraphs = []
        for record in self.records[RECORD_SUBGRAPHS] or []:
            parent = self.graph if record["parent"] == 0 else self.graph.subgraph(record["parent"])
            if parent is None:
                raise ValueError("the record of subgraph %r names a parent %r that is not there"
                                 % (record["id"], record["parent"]))
            sub = parent.add_subgraph(nodes=[node_id_of(k) for k in record["nodes"]],
                                      edges=[edge_id_of(r) for r in record["edges"]],
                                      id=record["id"])
            kinds = record.get("attribute_types") or {}
            for key, value in record.get("attributes", {}).items():
                set_attribute_as(sub, key, value, kinds.get(key))
            self.subgraphs.append((sub, record))

    def add_columns(self, node_columns, edge_columns):
        """A property per attribute name (a name on both sides with values
        of different types, none recorded, becomes two), and the recorded
        properties that hold nothing."""
        recorded = self.records[RECORD_PROPERTIES] or {}
        for name in list(node_columns) + [n for n in edge_columns if n not in node_columns]:
            node_column, edge_column = node_columns.get(name), edge_columns.get(name)
            kind = self._type_of(name, node_column, edge_column, recorded.get(name))
            if kind is not None:
                self._add_property(name, name, kind, node_column, edge_column, recorded.get(name))
                continue
            node_kind = self._type_of(name, node_column, None, None)
            edge_kind = self._type_of(name, None, edge_column, None)
            self._add_property(name, name, node_kind, node_column, None, None)
            other = self._free_name(name + " (edge)")
            self.renamed[other] = name
            self._add_property(other, name, edge_kind, None, edge_column, None)
        for name, record in recorded.items():
            if name not in self.graph.properties:
                self._add_property(name, name, record["type"], None, None, record)
        self._finish_graph_values()
        self._subgraph_properties()
        self._records_of_absence()

    def _free_name(self, name):
        taken = set(self.graph.properties) | set(self.renamed)
        candidate, i = name, 2
        while candidate in taken:
            candidate = "%s %d" % (name, i)
            i += 1
        return candidate

    def _type_of(self, name, node_column, edge_column, record):
        """The property type: as asked, as recorded, else as the values
        say; None when the two sides want different ones."""
        if name in self.types:
            return self.types[name]
        if record is not None:
            return record["type"]
        kinds = set()
        for column in (node_column, edge_column):
            if column is not None:
                values = column.values
                if isinstance(values, np.ndarray) and values.dtype.kind in "biuf":
                    kinds.add(_dtype_type(values))
                else:
                    kinds.add(infer_type(values) or "string")
        if len(kinds) == 1:
            return kinds.pop()
        return None if kinds else "string"

    def _add_property(self, name, shown, kind, node_column, edge_column, record):
        if name in self.graph.properties:
            # An attribute named as a reserved property (graphml::id) the
            # keys already made.
            name = self._free_name(name + " (attribute)")
            self.renamed[name] = shown
        prop = self.graph.add_property(name, kind)
        for side, column in (("node", node_column), ("edge", edge_column)):
            recorded_default = None if record is None else record.get(side + "_default")
            self._fill_side(prop, shown, side, kind, column, record is not None, recorded_default)

    def _fill_side(self, prop, shown, side, kind, column, has_record, recorded_default):
        count = self.graph.num_nodes if side == "node" else self.graph.num_edges
        if column is None:
            if has_record:
                self._set_default(prop, side, kind, recorded_default)
            return
        ids, values = column.ids, column.values
        lacking = ids is not None and len(ids) < count
        if prop.name in self.text_columns:
            if has_record:
                self._set_default(prop, side, kind, recorded_default)
            if lacking:
                self.absent[side].append(prop.name)
            texts = prop.set_node_texts if side == "node" else prop.set_edge_texts
            texts(list(values), None if ids is None else np.asarray(ids, dtype=np.int64))
            return
        if has_record:
            default = self._set_default(prop, side, kind, recorded_default)
        else:
            default = class_default(kind, side)
            if lacking:
                free = _free_default(kind, side, _plain_list(values))
                if free is None:
                    warnings.warn("every value of %r is taken on the %ss: the %ss without it get "
                                  "the default %r" % (shown, side, side, default),
                                  RuntimeWarning, stacklevel=4)
                elif not same_value(free, default):
                    default = free
                    setattr(prop, side + "_default", free)
        if lacking:
            self.absent[side].append(prop.name)
        if kind == "graph":
            self.graph_valued.append((prop, side, ids, values))
            return
        self._set_values(prop, side, kind, ids, values, default)

    def _set_default(self, prop, side, kind, value):
        if value is None and kind != "graph":
            return class_default(kind, side)
        if kind == "graph" and side == "edge" and value is not None:
            value = [self.edge_id_of(r) for r in value] if self.edge_id_of else value
        setattr(prop, side + "_default", value)
        return prop.node_default if side == "node" else prop.edge_default

    def _set_values(self, prop, side, kind, ids, values, default):
        """Every value of the column: a value equal to the default leaves its
        element holding the default, as a property keeps only the others."""
        setter = prop.set_node_values if side == "node" else prop.set_edge_values
        chosen = None if ids is None else np.asarray(ids, dtype=np.int64)
        if not (isinstance(values, np.ndarray) and kind in _SCALAR_COLUMNS):
            values = _column_values(kind, side, _plain_list(values), prop.name)
        if len(values):
            setter(values, chosen)

    def _finish_graph_values(self):
        """Graph property values, once the subgraphs exist: node values are
        subgraph ids, edge values sets of edges named as the other side
        names them."""
        for prop, side, ids, values in self.graph_valued:
            if side == "edge" and self.edge_id_of is not None:
                values = [None if v is None else [self.edge_id_of(r) for r in v] for v in values]
            self._set_values(prop, side, "graph", ids, values,
                             prop.node_default if side == "node" else prop.edge_default)

    def _subgraph_properties(self):
        for sub, record in getattr(self, "subgraphs", []):
            for name, prop_record in (record.get("properties") or {}).items():
                kind = prop_record["type"]
                prop = sub.add_property(name, kind)
                for side in ("node", "edge"):
                    self._set_default(prop, side, kind, prop_record.get(side + "_default"))
                    pairs = prop_record.get(side + "_values") or []
                    if not pairs:
                        continue
                    to_id = self.node_id_of if side == "node" else self.edge_id_of
                    ids = [to_id(ref) for ref, _ in pairs]
                    values = [v for _, v in pairs]
                    if kind == "graph" and side == "edge":
                        values = [[self.edge_id_of(r) for r in v] for v in values]
                    setter = prop.set_node_values if side == "node" else prop.set_edge_values
                    setter(_column_values(kind, side, values, name), np.asarray(ids, dtype=np.int64))

    def _records_of_absence(self):
        if self.absent["node"] or self.absent["edge"]:
            self.graph.set_attribute(ABSENT, {"node": self.absent["node"], "edge": self.absent["edge"]},
                                     type={"node": "string-list", "edge": "string-list"})
        if self.renamed:
            self.graph.set_attribute(RENAMED, self.renamed)


def _dtype_type(values):
    kind = values.dtype.kind
    if kind == "b":
        return "boolean"
    if kind in "iu":
        if len(values) == 0 or (values.min() >= _INT32[0] and values.max() <= _INT32[1]):
            return "integer"
        return "double"
    return "double"


def _plain(v):
    if isinstance(v, np.generic):
        return v.item()
    if isinstance(v, np.ndarray):
        return v.tolist()
    return v


_PLAIN_TYPES = {float, int, bool, str, tuple, list, type(None)}


def _plain_list(values):
    """Values without numpy scalars and arrays in them."""
    if isinstance(values, np.ndarray):
        return values.tolist()
    if set(map(type, values)) <= _PLAIN_TYPES:
        return values
    return [_plain(v) for v in values]


def set_attribute_as(graph, key, value, kind=None):
    """Sets an attribute as the recorded kind when it still fits, else as
    its value suggests, else as its text."""
    if kind is not None:
        try:
            graph.set_attribute(key, value, type=kind)
            return
        except (TypeError, ValueError):
            pass
    try:
        graph.set_attribute(key, _plain(value))
    except TypeError:
        graph.set_attribute(key, str(value))
