"""The samples read through the module hold what the tool's JSON dump shows."""
import numpy as np

import vemra
from conftest import dump_json, plain, same_value, sample_path


def test_counts_and_edges_match_the_dump(sample):
    graph = vemra.read(sample)
    dump = dump_json(sample)
    assert graph.num_nodes == dump["nodes"]
    assert graph.num_edges == len(dump["edges"])
    assert graph.edges.dtype == np.uint32 and graph.edges.shape == (graph.num_edges, 2)
    assert graph.edges.tolist() == dump["edges"]


def test_hierarchy_matches_the_dump(sample):
    graph = vemra.read(sample)
    dump = dump_json(sample)
    graphs = [graph] + graph.descendants()
    assert [g.id for g in graphs] == [d["id"] for d in dump["graphs"]]
    for g, d in zip(graphs, dump["graphs"]):
        assert (None if g.parent is None else g.parent.id) == d["parent"]
        assert g.node_ids.tolist() == d["nodes"]
        assert g.edge_ids.tolist() == d["edges"]
        assert g.num_nodes == len(d["nodes"]) and g.num_edges == len(d["edges"])
        assert graph.subgraph(g.id).id == g.id


def test_attributes_match_the_dump(sample):
    graph = vemra.read(sample)
    dump = dump_json(sample)

    def values(entries):
        return {k: values(v["value"]) if v["type"] == "dataset" else v["value"]
                for k, v in entries.items()}

    for g, d in zip([graph] + graph.descendants(), dump["graphs"]):
        assert plain(g.attributes) == values(d["attributes"])


def test_property_values_match_the_dump(sample):
    graph = vemra.read(sample)
    dump = dump_json(sample)
    for g, d in zip([graph] + graph.descendants(), dump["graphs"]):
        assert sorted(g.properties) == [p["name"] for p in d["properties"]]
        for expected in d["properties"]:
            prop = g.properties[expected["name"]]
            kind = expected["type"]
            assert prop.type == kind
            assert same_value(kind, prop.node_default, expected["nodeDefault"])
            assert same_value(kind, prop.edge_default, expected["edgeDefault"])
            for side, key, default in (("node", "nodeValues", prop.node_default),
                                       ("edge", "edgeValues", prop.edge_default)):
                values = prop.node_values() if side == "node" else prop.edge_values()
                ids = prop.nondefault_nodes() if side == "node" else prop.nondefault_edges()
                assert ids.tolist() == sorted(int(i) for i in expected[key])
                for i, value in expected[key].items():
                    assert same_value(kind, values[int(i)], value), (prop.name, side, i)
                    one = prop.node_value(int(i)) if side == "node" else prop.edge_value(int(i))
                    assert same_value(kind, one, value)
                others = set(range(len(values))) - {int(i) for i in expected[key]}
                for i in sorted(others)[:50]:
                    assert same_value(kind, values[i], default)


def test_value_arrays_have_the_documented_shapes():
    graph = vemra.read(sample_path("karate.vmrb"))
    props = graph.properties
    n, e = graph.num_nodes, graph.num_edges
    assert props["viewColor"].node_values().dtype == np.uint8
    assert props["viewColor"].node_values().shape == (n, 4)
    assert props["viewLayout"].node_values().dtype == np.float32
    assert props["viewLayout"].node_values().shape == (n, 3)
    assert props["viewSize"].edge_values().shape == (e, 3)
    assert props["weight"].edge_values().dtype == np.float64
    assert props["degree"].node_values().dtype == np.int32
    assert props["leader"].node_values().dtype == np.bool_
    assert isinstance(props["viewLayout"].edge_values(), list)
    assert isinstance(props["neighbours"].node_values(), list)


def test_a_graph_outlives_the_handles_it_came_from(sample):
    prop = next(iter(vemra.read(sample).properties.values()))
    sub = vemra.read(sample).subgraphs[0]
    assert prop.graph.num_nodes > 0
    assert sub.root.num_nodes >= sub.num_nodes
