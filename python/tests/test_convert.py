"""networkx and igraph as real clients of the bridges, both ways."""
import numpy as np
import pytest

import vemra
from conftest import dump_json, plain, sample_path

nx = pytest.importorskip("networkx")


def edges_of(g):
    if g.is_multigraph():
        return [(u, v, k, d) for u, v, k, d in g.edges(keys=True, data=True)]
    return list(g.edges(data=True))


def assert_same_networkx(expected, got):
    """The same networkx graph: class, nodes in order with their data,
    edges (with keys) and their data, graph attributes."""
    assert type(got) is type(expected)
    assert list(got.nodes(data=True)) == list(expected.nodes(data=True))
    key = repr if expected.is_directed() else (lambda e: repr((sorted(map(repr, e[:2])),) + e[2:]))
    assert sorted(map(key, edges_of(got))) == sorted(map(key, edges_of(expected)))
    assert got.graph == expected.graph


def without_reader_defaults(g):
    """networkx's read_graphml adds the keys' defaults as graph attributes."""
    for name in ("node_default", "edge_default"):
        g.graph.pop(name, None)
    return g


def multigraph_with_keys():
    g = nx.MultiGraph(name="keys")
    g.add_edge("a", "b", key="first", w=1.5)
    g.add_edge("a", "b", key="second", w=2.5)
    g.add_edge("b", "c", key=7)
    return g


def mixed_keys():
    g = nx.MultiDiGraph()
    g.add_node(("pos", 1), kind="tuple")
    g.add_node("name", kind="string")
    g.add_node(3, kind="integer")
    g.add_edge(("pos", 1), 3, key=(0, "x"))
    g.add_edge(3, ("pos", 1))
    g.add_edge(3, ("pos", 1))
    return g


# networkx's own graphs, one of each class and of each kind of key.
NETWORKX_GRAPHS = {
    "Graph, integer keys (karate)": nx.karate_club_graph,
    "Graph, string keys (les miserables)": nx.les_miserables_graph,
    "Graph, string keys (davis)": nx.davis_southern_women_graph,
    "Graph, tuple keys (grid)": lambda: nx.grid_2d_graph(3, 4),
    "DiGraph, integer keys": lambda: nx.DiGraph(nx.karate_club_graph()),
    "DiGraph, string keys": lambda: nx.DiGraph(nx.florentine_families_graph()),
    "MultiGraph without parallel edges": lambda: nx.MultiGraph(nx.les_miserables_graph()),
    "MultiGraph, own keys": multigraph_with_keys,
    "MultiDiGraph, parallel edges and loops": lambda: nx.scale_free_graph(60, seed=3),
    "MultiDiGraph, mixed keys": mixed_keys,
}


@pytest.mark.parametrize("fmt", ["vmrb", "graphml"])
@pytest.mark.parametrize("name", sorted(NETWORKX_GRAPHS))
def test_networkx_graphs_come_back_as_they_went(name, fmt, tmp_path):
    source = NETWORKX_GRAPHS[name]()
    path = tmp_path / ("graph." + fmt)
    vemra.write(vemra.from_networkx(source), path)
    assert_same_networkx(source, vemra.read(path).to_networkx())


def test_an_undirected_graphml_document_reads_as_networkx_reads_it(tmp_path):
    path = tmp_path / "florentine.graphml"
    nx.write_graphml(nx.florentine_families_graph(), path)
    theirs = without_reader_defaults(nx.read_graphml(path))
    ours = vemra.read(path).to_networkx()
    assert isinstance(ours, nx.Graph) and not ours.is_multigraph()
    assert_same_networkx(theirs, ours)


def test_our_graphml_of_a_networkx_graph_reads_in_networkx_as_the_graph(tmp_path):
    source = nx.les_miserables_graph()
    path = tmp_path / "lesmis.graphml"
    vemra.write(vemra.from_networkx(source), path)
    text = path.read_text()
    assert 'edgedefault="undirected"' in text and '<node id="Napoleon"' in text
    assert_same_networkx(source, without_reader_defaults(nx.read_graphml(path)))


@pytest.mark.parametrize("sample_name", ["karate.vmrb", "lesmis.vmrb"])
@pytest.mark.parametrize("bridge", ["networkx", "igraph", "frames"])
def test_a_sample_through_a_bridge_gives_the_same_dump(sample_name, bridge, tmp_path):
    graph = vemra.read(sample_path(sample_name))
    if bridge == "networkx":
        again = vemra.from_networkx(graph.to_networkx())
    elif bridge == "igraph":
        pytest.importorskip("igraph")
        again = vemra.from_igraph(graph.to_igraph())
    else:
        pytest.importorskip("pandas")
        again = vemra.from_frames(graph.nodes_frame(), graph.edges_frame())
    vemra.write(again, tmp_path / "again.vmrb")
    assert dump_json(str(tmp_path / "again.vmrb")) == dump_json(sample_path(sample_name))


def test_a_property_shows_only_on_the_side_that_holds_something():
    g = vemra.read(sample_path("karate.vmrb")).to_networkx()
    assert isinstance(g, nx.DiGraph)
    assert set(g.nodes[0]) == {"club", "degree", "leader", "neighbours", "viewColor", "viewLabel",
                               "viewLayout", "viewSize"}
    assert set(g.edges[0, 1]) == {"viewColor", "viewSize", "weight"}
    assert g.nodes[0]["viewColor"] == (52, 101, 164, 255)
    assert [s["attributes"]["name"] for s in g.graph["vemra::subgraphs"]] == ["Mr. Hi", "Officer"]


def test_attributes_some_elements_lack_stay_lacking(tmp_path):
    source = nx.Graph()
    source.add_node("a", label="", size=3, ok=True)
    source.add_node("b", size=0)
    source.add_node("c", label="c")
    source.add_edge("a", "b", w=0.0)
    source.add_edge("b", "c")
    graph = vemra.from_networkx(source)
    assert graph.attributes["networkx::absent"] == {"node": ["label", "size", "ok"], "edge": ["w"]}
    vemra.write(graph, tmp_path / "sparse.vmrb")
    assert_same_networkx(source, vemra.read(tmp_path / "sparse.vmrb").to_networkx())


def test_a_lacking_boolean_with_both_values_taken_gets_the_default_with_a_warning():
    source = nx.Graph()
    source.add_node(0, ok=True)
    source.add_node(1, ok=False)
    source.add_node(2)
    with pytest.warns(RuntimeWarning, match="every value of 'ok' is taken"):
        graph = vemra.from_networkx(source)
    assert graph.properties["ok"].node_values().tolist() == [True, False, False]


def test_types_given_make_typed_properties():
    source = nx.path_graph(3)
    positions = nx.spring_layout(source, seed=1)
    nx.set_node_attributes(source, positions, "pos")
    nx.set_node_attributes(source, {0: (255, 0, 0, 255), 1: (0, 255, 0, 255), 2: (0, 0, 255, 255)}, "c")
    graph = vemra.from_networkx(source, types={"pos": "layout", "c": "color"})
    assert graph.properties["pos"].type == "layout" and graph.properties["c"].type == "color"
    assert np.array_equal(graph.properties["pos"].node_values()[:, :2],
                          np.array([positions[n] for n in range(3)], dtype=np.float32))
    assert graph.properties["c"].node_values().tolist()[1] == [0, 255, 0, 255]
    assert graph.to_networkx().nodes[1]["c"] == (0, 255, 0, 255)


def test_a_name_used_with_two_types_becomes_two_properties(tmp_path):
    source = nx.DiGraph()
    source.add_node(0, tag="zero")
    source.add_node(1, tag="one")
    source.add_edge(0, 1, tag=7)
    graph = vemra.from_networkx(source)
    assert graph.properties["tag"].type == "string"
    assert graph.properties["tag (edge)"].type == "integer"
    vemra.write(graph, tmp_path / "two.vmrb")
    assert_same_networkx(source, vemra.read(tmp_path / "two.vmrb").to_networkx())


def test_the_class_can_be_asked_for():
    graph = vemra.read(sample_path("karate.vmrb"))
    assert isinstance(graph.to_networkx(multigraph=True, directed=False), nx.MultiGraph)
    sub = graph.subgraphs[0]
    g = sub.to_networkx(multigraph=False, directed=False)
    assert isinstance(g, nx.Graph)
    assert sorted(g.nodes()) == sub.node_ids.tolist()
    assert g.number_of_edges() == sub.num_edges
    assert g.graph["name"] == "Mr. Hi"


def test_to_igraph_keeps_nodes_edges_and_values(sample):
    igraph = pytest.importorskip("igraph")
    graph = vemra.read(sample)
    g = graph.to_igraph()
    assert isinstance(g, igraph.Graph) and g.is_directed()
    assert g.vcount() == graph.num_nodes and g.ecount() == graph.num_edges
    assert [list(e) for e in g.get_edgelist()] == graph.edges.tolist()
    for name, prop in graph.properties.items():
        if name in g.vs.attributes():
            assert plain(g.vs[name]) == plain(prop.node_values())
        if name in g.es.attributes():
            assert plain(g.es[name]) == plain(prop.edge_values())
    for key, value in graph.attributes.items():
        assert plain(g[key]) == plain(value)


def test_igraph_names_are_node_keys_both_ways(tmp_path):
    igraph = pytest.importorskip("igraph")
    path = tmp_path / "florentine.graphml"
    nx.write_graphml(nx.florentine_families_graph(), path)
    g = vemra.read(path).to_igraph()
    assert not g.is_directed()
    assert g.vs["name"][:2] == ["Acciaiuoli", "Medici"]
    source = igraph.Graph.Famous("Zachary")
    source.vs["name"] = ["m%d" % i for i in range(source.vcount())]
    source.es["weight"] = list(range(source.ecount()))
    back = vemra.from_igraph(source).to_igraph()
    assert not back.is_directed()
    assert back.vs["name"] == source.vs["name"]
    assert back.get_edgelist() == source.get_edgelist()
    assert back.es["weight"] == source.es["weight"]


def test_to_igraph_of_a_subgraph_renumbers_its_nodes():
    pytest.importorskip("igraph")
    sub = vemra.read(sample_path("karate.vmrb")).subgraphs[1]
    g = sub.to_igraph()
    ids = np.array(g.vs["id"])
    assert ids.tolist() == sub.node_ids.tolist()
    assert sorted(map(list, (ids[list(e)] for e in g.get_edgelist()))) == sorted(sub.edges.tolist())


def test_an_attribute_named_as_a_reserved_property_comes_back(tmp_path):
    source = nx.Graph()
    source.add_node("a", **{"graphml::id": "mine"})
    source.add_node("b", **{"graphml::id": "theirs"})
    source.add_edge("a", "b")
    vemra.write(vemra.from_networkx(source), tmp_path / "reserved.vmrb")
    assert_same_networkx(source, vemra.read(tmp_path / "reserved.vmrb").to_networkx())
