"""pandas tables of a graph and back: what a data person does with CSV."""
import numpy as np
import pytest

import vemra
from conftest import sample_path

pd = pytest.importorskip("pandas")


def test_the_tables_of_a_sample_have_typed_columns():
    graph = vemra.read(sample_path("karate.vmrb"))
    nodes, edges = graph.nodes_frame(), graph.edges_frame()
    assert list(nodes.columns) == ["id", "club", "degree", "leader", "neighbours", "viewColor",
                                   "viewLabel", "viewLayout", "viewSize"]
    assert list(edges.columns) == ["id", "source", "target", "viewColor", "viewSize", "weight"]
    assert (nodes["degree"].dtype, nodes["leader"].dtype, edges["weight"].dtype) == \
        (np.int32, np.bool_, np.float64)
    assert nodes["id"].tolist() == list(range(34)) and edges["id"].tolist() == list(range(78))
    assert edges[["source", "target"]].values.tolist() == graph.edges.tolist()
    assert nodes["viewColor"][0] == (52, 101, 164, 255)


def test_csv_files_in_one_line_each(tmp_path):
    pd.DataFrame({"id": ["ann", "bob", "cy"], "age": [31, 45, 27],
                  "colour:color": ["(255,0,0,255)", "(0,255,0,255)", ""]}).to_csv(
        tmp_path / "people.csv", index=False)
    pd.DataFrame({"source": ["ann", "bob"], "target": ["bob", "cy"], "since": [2001.5, 2010.0],
                  "note": ["met at school", None]}).to_csv(tmp_path / "knows.csv", index=False)
    graph = vemra.from_frames(pd.read_csv(tmp_path / "people.csv"), pd.read_csv(tmp_path / "knows.csv"))
    assert graph.edges.tolist() == [[0, 1], [1, 2]]
    props = graph.properties
    assert props["graphml::id"].node_values() == ["ann", "bob", "cy"]
    assert (props["age"].type, props["colour"].type, props["since"].type, props["note"].type) == \
        ("integer", "color", "double", "string")
    assert props["colour"].node_values()[:2].tolist() == [[255, 0, 0, 255], [0, 255, 0, 255]]
    assert props["note"].edge_values()[0] == "met at school"
    assert graph.attributes["networkx::absent"] == {"node": ["colour"], "edge": ["note"]}
    g = graph.to_networkx()
    assert "colour" not in g.nodes["cy"] and "note" not in g.edges["bob", "cy"]


def test_edges_alone_name_the_nodes_and_directedness_is_said():
    edges = pd.DataFrame({"source": [10, 20, 10], "target": [20, 30, 30]})
    graph = vemra.from_frames(None, edges, directed=False)
    assert graph.num_nodes == 3 and graph.edges.tolist() == [[0, 1], [1, 2], [0, 2]]
    assert graph.properties["graphml::id"].node_values() == ["10", "20", "30"]
    assert graph.attributes["networkx::node_keys"] == "integer"
    assert sorted(graph.to_networkx().nodes) == [10, 20, 30]
    assert graph.nodes_frame()["id"].tolist() == [10, 20, 30]
    assert graph.attributes["graphml::edgedefault"] == "undirected"


@pytest.mark.parametrize("nodes, edges, message", [
    (pd.DataFrame({"id": [1, 1]}), pd.DataFrame({"source": [], "target": []}), "twice"),
    (pd.DataFrame({"id": [1, 2]}), pd.DataFrame({"source": [1], "target": [3]}), "lacks"),
    (pd.DataFrame({"id": [1]}), pd.DataFrame({"from": [1], "target": [1]}), "no column 'source'"),
])
def test_tables_that_do_not_make_a_graph_are_refused(nodes, edges, message):
    with pytest.raises(ValueError, match=message):
        vemra.from_frames(nodes, edges)


def test_tables_of_a_subgraph_hold_its_elements():
    sub = vemra.read(sample_path("karate.vmrb")).subgraphs[0]
    nodes, edges = sub.nodes_frame(), sub.edges_frame()
    assert nodes["id"].tolist() == sub.node_ids.tolist()
    assert edges["id"].tolist() == sub.edge_ids.tolist()
    assert list(nodes.columns) == ["id", "degree"]
