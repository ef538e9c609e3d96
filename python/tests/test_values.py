"""Values, ids and names are taken only when the graph holds them exactly:
the wrong kind raises TypeError, the right kind that does not fit
ValueError, an id outside the graph IndexError; nested attributes stop at
the depth files keep."""
import fractions

import numpy as np
import pytest

import vemra


def prop_of(kind, nodes=3):
    return vemra.Graph(nodes).add_property("p", kind)


# (type, values for 1 node, error)
REFUSED_VALUES = [
    ("double", [1j], TypeError),
    ("double", np.array([1j]), TypeError),
    ("double", ["1.5"], TypeError),
    ("double", [fractions.Fraction(1, 3)], TypeError),
    ("double", [2**53 + 1], ValueError),
    ("double", np.array([2**53 + 1], dtype=np.int64), ValueError),
    ("integer", [1.5], TypeError),
    ("integer", [1.0], TypeError),
    ("integer", np.array([1.0]), TypeError),
    ("integer", [2**31], ValueError),
    ("integer", np.array([-2**31 - 1], dtype=np.int64), ValueError),
    ("boolean", [1], TypeError),
    ("boolean", np.array([1]), TypeError),
    ("string", [b"bytes"], TypeError),
    ("string", ["\udcff"], ValueError),
    ("color", [(256, 0, 0, 0)], ValueError),
    ("color", [(1.5, 0, 0, 0)], TypeError),
    ("color", [(1, 2, 3)], TypeError),
    ("color", np.array([[0, 0, 0, -1]]), ValueError),
    ("layout", np.array([[1e300, 0, 0]]), ValueError),
    ("layout", [(0.1, 0.0, 0.0)], ValueError),
    ("layout", np.array([[16777217.0, 0, 0]]), ValueError),
    ("layout", np.array([[16777217, 0, 0]], dtype=np.int64), ValueError),
    ("size", np.array([[0, 0, 1j]]), TypeError),
    ("coord-list", [[(1e300, 0.0, 0.0)]], ValueError),
    ("integer-list", [[1.5]], TypeError),
    ("string-list", [["a", 1]], TypeError),
]


@pytest.mark.parametrize("kind, values, error", REFUSED_VALUES)
def test_a_value_the_type_does_not_hold_is_refused(kind, values, error):
    prop = prop_of(kind, nodes=1)
    before = prop.node_values()
    with pytest.raises(error):
        prop.set_node_values(values)
    after = prop.node_values()
    assert np.array_equal(after, before) if isinstance(before, np.ndarray) else after == before


@pytest.mark.parametrize("kind, value, error", [
    ("double", 1j, TypeError),
    ("size", (1e300, 0, 0), ValueError),
    ("color", (0, 0, 0, 256), ValueError),
    ("integer", 2**40, ValueError),
    ("graph", 7, ValueError),
])
def test_a_default_the_type_does_not_hold_is_refused(kind, value, error):
    graph = vemra.Graph(1)
    with pytest.raises(error):
        graph.add_property("p", kind, node_default=value)
    assert "p" not in graph.properties


# (type, values given, values held): what converts, exactly or by the
# documented rounding of reals into binary32.
ACCEPTED_VALUES = [
    ("double", [2**53, True, np.float32(0.1), np.int64(-7)], [2.0**53, 1.0, float(np.float32(0.1)), -7.0]),
    ("integer", [np.int64(5), True, -2**31], [5, 1, -2**31]),
    ("layout", np.array([[0.1, 0.2, 0.3]], dtype=np.float32),
     [tuple(float(np.float32(v)) for v in (0.1, 0.2, 0.3))]),
    ("layout", [(np.inf, np.nan, 16777216)], [(np.inf, np.nan, 16777216.0)]),
    ("layout", [(0.5, -2.25, -0.0)], [(0.5, -2.25, -0.0)]),
    ("layout", [(1, 2)], [(1.0, 2.0, 0.0)]),
    ("color", [np.array([255, 0, 0, 255], dtype=np.uint8)], [(255, 0, 0, 255)]),
]


@pytest.mark.parametrize("kind, given, held", ACCEPTED_VALUES)
def test_what_converts(kind, given, held):
    prop = prop_of(kind, nodes=len(given))
    prop.set_node_values(given)
    got = [prop.node_value(i) for i in range(len(given))]
    assert np.array_equal(np.array(got, dtype=float), np.array(held, dtype=float), equal_nan=True)


@pytest.mark.parametrize("make, error", [
    (lambda: vemra.Graph(3, [[0.9, 1.9]]), TypeError),
    (lambda: vemra.Graph(3, [["0", "1"]]), TypeError),
    (lambda: vemra.Graph(3, [[0, 1j]]), TypeError),
    (lambda: vemra.Graph(3, [[True, False]]), TypeError),
    (lambda: vemra.Graph(3, [[0, 3]]), IndexError),
    (lambda: vemra.Graph(3, [[0, -1]]), IndexError),
    (lambda: vemra.Graph(3, [[0, 2**64]]), IndexError),
    (lambda: vemra.Graph(3, [0, 1]), TypeError),
    (lambda: vemra.Graph(3).add_property("p", "double").set_node_values([1.0], ids=[1.7]), TypeError),
    (lambda: vemra.Graph(3).add_property("p", "double").set_node_values([1.0], ids=["1"]), TypeError),
    (lambda: vemra.Graph(3).add_property("p", "double").set_node_values([1.0], ids=[3]), IndexError),
    (lambda: vemra.Graph(3).add_subgraph(nodes=[0.0]), TypeError),
    (lambda: vemra.Graph(3).add_subgraph(id=1.5), TypeError),
    (lambda: vemra.Graph(3).add_subgraph(id=-1), ValueError),
])
def test_ids_and_ends_must_be_integers_of_the_graph(make, error):
    with pytest.raises(error):
        make()


def test_ids_of_every_integer_kind_are_taken():
    graph = vemra.Graph(3, np.array([[0, 1]], dtype=np.uint8))
    graph.add_edges([(np.int64(1), 2)])
    prop = graph.add_property("p", "double")
    prop.set_node_values([1.0, 2.0], ids=np.array([2, 0], dtype=np.uint64))
    assert graph.edges.tolist() == [[0, 1], [1, 2]]
    assert prop.node_values().tolist() == [2.0, 0.0, 1.0]
    assert vemra.Graph(2, []).num_edges == 0


@pytest.mark.parametrize("key, value, kind, error", [
    ("x", 1j, None, TypeError),
    ("x", 2**70, None, ValueError),
    ("x", 1e300, "float", ValueError),
    ("x", 0.1, "float", ValueError),
    ("x", (0.1, 0.0, 0.0), "coord", ValueError),
    ("x", 16777217, "float", ValueError),
    ("x", "\udcff", None, ValueError),
    ("x", 1.5, "integer", TypeError),
    ("x", -1, "unsigned", ValueError),
    ("x", {1: "a"}, None, TypeError),
    (b"x", 1, None, TypeError),
    ("\udcff", 1, None, ValueError),
])
def test_an_attribute_that_does_not_fit_is_refused(key, value, kind, error):
    graph = vemra.Graph(0)
    with pytest.raises(error):
        graph.set_attribute(key, value, type=kind)
    assert graph.attributes == {}


def test_attributes_convert_exactly():
    graph = vemra.Graph(0)
    graph.set_attribute("big", 2**40)
    graph.set_attribute("float", np.float32(0.1), type="float")
    graph.set_attribute("whole", 16777216, type="float")
    graph.set_attribute("array", np.array([1, 2]))
    graph.set_attribute("nested", {"u": 7}, type={"u": "unsigned"})
    assert graph.attribute_types == {"array": "integer-list", "big": "long", "float": "float",
                                     "nested": {"u": "unsigned"}, "whole": "float"}
    assert graph.attributes["float"] == float(np.float32(0.1))


@pytest.mark.parametrize("call", [
    lambda g: g.add_property(b"\xff", "double"),
    lambda g: g.add_property("p", b"double"),
    lambda g: g.add_subgraph(name=b"part"),
    lambda g: g.property(b"p"),
    lambda g: setattr(g, "name", 3),
])
def test_names_are_str(call):
    with pytest.raises(TypeError):
        call(vemra.Graph(1))


def test_names_are_valid_unicode():
    graph = vemra.Graph(1)
    with pytest.raises(ValueError):
        graph.add_property("\udcff", "double")
    with pytest.raises(ValueError):
        graph.add_subgraph(name="\ud800")
    assert graph.properties == {} and graph.subgraphs == []
    prop = graph.add_property("é ✓", "double")
    assert repr(prop) == "<vemra.Property 'é ✓' double of graph 0>"


@pytest.mark.parametrize("call", [
    lambda tmp: vemra.read(str(tmp / "a\0x.vmrb")),
    lambda tmp: vemra.write(vemra.Graph(1), str(tmp / "a\0x.vmrb")),
    lambda tmp: vemra.render(vemra.Graph(1), str(tmp / "a\0x.png")),
    lambda tmp: vemra.read(bytes(tmp / "a") + b"\0x"),
])
def test_paths_with_nul_are_refused(call, tmp_path):
    (tmp_path / "a").write_bytes(b"")
    with pytest.raises(ValueError, match="null byte"):
        call(tmp_path)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a"]


def nested(depth):
    """A dict holding depth dicts, one inside the other."""
    inner = {"leaf": 1}
    for _ in range(depth - 1):
        inner = {"d": inner}
    return inner


@pytest.mark.parametrize("fmt", ["vmrb", "graphml"])
def test_nesting_at_the_limit_is_written_and_read_back(fmt, tmp_path):
    graph = vemra.Graph(1)
    graph.set_attribute("deep", nested(64))
    vemra.write(graph, tmp_path / ("deep." + fmt))
    assert vemra.read(tmp_path / ("deep." + fmt)).attributes["deep"] == nested(64)


@pytest.mark.parametrize("value", [nested(65), nested(100000)])
def test_nesting_beyond_the_limit_is_refused(value):
    graph = vemra.Graph(1)
    with pytest.raises(ValueError, match="deeper than 64"):
        graph.set_attribute("deep", value)
    assert graph.attributes == {}


def test_a_dict_holding_itself_is_refused():
    loop = {}
    loop["again"] = loop
    with pytest.raises(ValueError, match="deeper than 64"):
        vemra.Graph(0).set_attribute("loop", loop)


@pytest.mark.parametrize("kind, values", [
    ("double", [2**53 + 1, 0.5]),
    ("layout", [(16777217, 0.5, 0.0)]),
    ("integer", [1, 2**31]),
])
def test_a_list_is_checked_value_by_value(kind, values):
    # numpy would make one array of these first, rounding the integer.
    with pytest.raises(ValueError):
        prop_of(kind, nodes=len(values)).set_node_values(values)
