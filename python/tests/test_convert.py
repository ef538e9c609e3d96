"""networkx and igraph as real clients of the conversions."""
import numpy as np
import pytest

import vemra
from conftest import plain, sample_path, snapshot

nx = pytest.importorskip("networkx")


def test_to_networkx_keeps_nodes_edges_and_values(sample):
    graph = vemra.read(sample)
    g = graph.to_networkx()
    assert isinstance(g, nx.MultiDiGraph)
    assert sorted(g.nodes()) == list(range(graph.num_nodes))
    assert sorted((s, t, k) for s, t, k in g.edges(keys=True)) == \
        sorted((s, t, k) for k, (s, t) in enumerate(graph.edges.tolist()))
    assert plain(g.graph) == plain(graph.attributes)
    for name, prop in graph.properties.items():
        nodes = plain(prop.node_values())
        edges = plain(prop.edge_values())
        assert [plain(g.nodes[n][name]) for n in range(graph.num_nodes)] == nodes
        assert [plain(g.edges[s, t, k][name]) for k, (s, t) in enumerate(graph.edges.tolist())] == edges


def test_to_networkx_of_a_subgraph_holds_its_elements():
    graph = vemra.read(sample_path("karate.vmrb"))
    sub = graph.subgraphs[0]
    g = sub.to_networkx(multigraph=False, directed=False)
    assert isinstance(g, nx.Graph)
    assert sorted(g.nodes()) == sub.node_ids.tolist()
    assert g.number_of_edges() == sub.num_edges
    assert g.graph["name"] == "Mr. Hi"


def test_from_networkx_keeps_nodes_edges_and_attributes():
    source = nx.karate_club_graph()
    graph = vemra.from_networkx(source)
    assert graph.num_nodes == source.number_of_nodes()
    assert graph.num_edges == source.number_of_edges()
    assert graph.edges.tolist() == [list(e) for e in source.edges()]
    assert graph.properties["club"].type == "string"
    assert graph.properties["club"].node_values() == [source.nodes[n]["club"] for n in source]
    weights = graph.properties["weight"]
    assert weights.type == "integer"
    assert weights.edge_values().tolist() == [d["weight"] for _, _, d in source.edges(data=True)]
    assert graph.attributes["name"] == source.graph["name"]
    assert graph.attributes["networkx::directed"] is False
    assert "networkx::name" not in graph.properties


def test_from_networkx_names_nodes_that_are_not_numbered():
    source = nx.DiGraph()
    source.add_edge("a", "b", cost=1.5, tags=["x"])
    source.add_node("c", size=3, ok=True, where=[1, 2])
    graph = vemra.from_networkx(source)
    assert graph.properties["networkx::name"].node_values() == ["a", "b", "c"]
    assert graph.properties["cost"].edge_values().tolist() == [1.5]
    assert graph.properties["tags"].edge_values() == [["x"]]
    assert graph.properties["size"].node_values().tolist() == [0, 0, 3]
    assert graph.properties["ok"].node_values().tolist() == [False, False, True]
    assert graph.properties["where"].node_values() == [[], [], [1, 2]]
    assert graph.attributes["networkx::directed"] is True


def test_networkx_to_vemra_to_file_and_back(tmp_path):
    graph = vemra.from_networkx(nx.les_miserables_graph())
    vemra.write(graph, tmp_path / "lesmis.vmrb")
    assert snapshot(vemra.read(tmp_path / "lesmis.vmrb")) == snapshot(graph)


def test_to_igraph_keeps_nodes_edges_and_values(sample):
    igraph = pytest.importorskip("igraph")
    graph = vemra.read(sample)
    g = graph.to_igraph()
    assert isinstance(g, igraph.Graph) and g.is_directed()
    assert g.vcount() == graph.num_nodes and g.ecount() == graph.num_edges
    assert [list(e) for e in g.get_edgelist()] == graph.edges.tolist()
    for name, prop in graph.properties.items():
        assert plain(g.vs[name]) == plain(prop.node_values())
        assert plain(g.es[name]) == plain(prop.edge_values())
    for key, value in graph.attributes.items():
        assert plain(g[key]) == plain(value)


def test_to_igraph_of_a_subgraph_renumbers_its_nodes():
    pytest.importorskip("igraph")
    sub = vemra.read(sample_path("karate.vmrb")).subgraphs[1]
    g = sub.to_igraph()
    ids = np.array(g.vs["id"])
    assert ids.tolist() == sub.node_ids.tolist()
    assert sorted(map(list, (ids[list(e)] for e in g.get_edgelist()))) == sorted(sub.edges.tolist())
