import json
import os
import subprocess

import numpy as np
import pytest

EXAMPLES = os.environ.get("VEMRA_TEST_EXAMPLES",
                          os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
SAMPLES = ["karate.vmrb", "lesmis.vmrb"]

# Types whose numbers are binary32 in the graph: compared after rounding the
# other side to binary32 too.
FLOAT32_TYPES = {"layout", "size", "coord-list", "size-list"}


def sample_path(name):
    return os.path.join(EXAMPLES, name)


@pytest.fixture(params=SAMPLES)
def sample(request):
    return sample_path(request.param)


def dump_json(path):
    """The graph as the command-line tool dumps it, the reference here."""
    tool = os.environ.get("VEMRA_TEST_TOOL")
    if not tool:
        pytest.skip("VEMRA_TEST_TOOL names no vmrb tool")
    out = subprocess.run([tool, "dump", "--json", path], check=True, capture_output=True)
    return json.loads(out.stdout)


def plain(value):
    """Tuples and numpy rows as lists, so that values compare with JSON's."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    return value


def same_value(type_name, a, b):
    a, b = plain(a), plain(b)
    if type_name in FLOAT32_TYPES:
        return np.array_equal(np.asarray(a, dtype=np.float32).ravel(),
                              np.asarray(b, dtype=np.float32).ravel())
    return a == b or (isinstance(a, float) and isinstance(b, float) and np.isnan(a) and np.isnan(b))


def snapshot(graph):
    """Everything a graph holds, as plain Python values, for comparisons."""
    graphs = [graph] + graph.descendants()
    out = {"nodes": graph.num_nodes, "edges": graph.edges.tolist(), "graphs": []}
    for g in graphs:
        props = {}
        for name, p in sorted(g.properties.items()):
            props[name] = (p.type, plain(p.node_default), plain(p.edge_default),
                           plain(p.node_values()), plain(p.edge_values()))
        out["graphs"].append({"id": g.id, "parent": None if g.parent is None else g.parent.id,
                              "nodes": g.node_ids.tolist(), "edges": g.edge_ids.tolist(),
                              "attributes": plain(g.attributes), "properties": props})
    return out
