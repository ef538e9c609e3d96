"""Graphs written by the module read back the same, whatever made them."""
import errno
import os
import stat
import threading

import numpy as np
import pytest

import vemra
from conftest import plain, sample_path, snapshot

FORMATS = ["vmrb", "graphml"]


@pytest.mark.parametrize("fmt", FORMATS)
def test_a_sample_read_written_and_read_again_is_unchanged(sample, fmt, tmp_path):
    graph = vemra.read(sample)
    out = tmp_path / ("copy." + fmt)
    vemra.write(graph, out)
    again = vemra.read(out)
    before, after = snapshot(graph), snapshot(again)
    if fmt == "graphml":
        # GraphML keeps the document's ids and directions in properties of
        # its own; the rest must be as it was.
        for g in after["graphs"]:
            for name in [n for n in g["properties"] if n.startswith("graphml::")]:
                del g["properties"][name]
    assert after == before


def test_the_same_graph_gives_the_same_bytes(tmp_path):
    graph = vemra.read(sample_path("lesmis.vmrb"))
    vemra.write(graph, tmp_path / "a.vmrb")
    vemra.write(graph, tmp_path / "b.vmrb")
    assert (tmp_path / "a.vmrb").read_bytes() == (tmp_path / "b.vmrb").read_bytes()


# One property of every type: (type, node values for 3 nodes, edge values for 2 edges).
EVERY_TYPE = [
    ("double", np.array([0.5, -1e300, np.inf]), np.array([2.0, 0.1])),
    ("integer", np.array([1, -2147483648, 2147483647], dtype=np.int32), np.array([7, 0])),
    ("boolean", np.array([True, False, True]), np.array([False, True])),
    ("color", np.array([[1, 2, 3, 4], [255, 0, 0, 255], [0, 0, 0, 0]], dtype=np.uint8),
     np.array([[9, 9, 9, 9], [0, 1, 2, 3]], dtype=np.uint8)),
    ("layout", np.array([[0.5, 1, 2], [3, 4, 5], [-1, -2, -3]], dtype=np.float32),
     [[(1.0, 2.0, 0.0)], []]),
    ("size", np.array([[1, 1, 1], [2, 2, 2], [0.5, 0.25, 0]], dtype=np.float32),
     np.array([[1, 2, 3], [4, 5, 6]], dtype=np.float32)),
    ("string", ["a", "", "é \"quoted\""], ["x", "y"]),
    ("double-list", [[1.5], [], [0.0, -2.0]], [[3.0], [4.0, 5.0]]),
    ("integer-list", [[1, 2], [], [-3]], [[0], [1, 2, 3]]),
    ("boolean-list", [[True], [False, True], []], [[], [True]]),
    ("string-list", [["a", "b"], [], ["c"]], [["d"], []]),
    ("color-list", [[(1, 2, 3, 4)], [], []], [[], [(5, 6, 7, 8), (0, 0, 0, 255)]]),
    ("coord-list", [[(1.0, 2.0, 3.0)], [], []], [[], [(0.5, 0.5, 0.0)]]),
    ("size-list", [[], [(1.0, 1.0, 1.0)], []], [[(2.0, 2.0, 2.0)], []]),
]


def built_graph():
    graph = vemra.Graph(3, np.array([[0, 1], [1, 2]]))
    for kind, nodes, edges in EVERY_TYPE:
        prop = graph.add_property("p-" + kind, kind)
        prop.set_node_values(nodes)
        prop.set_edge_values(edges)
    sub = graph.add_subgraph(nodes=[0], edges=[1], name="part")
    inner = sub.add_subgraph(nodes=[1])
    marker = graph.add_property("p-graph", "graph")
    marker.set_node_values([sub.id, None, inner])
    marker.set_edge_values([[0, 1], []])
    sub.add_property("local", "double", node_default=4.0).set_node_values([9.0], ids=[0])
    graph.set_attribute("name", "built")
    graph.set_attribute("year", 2026)
    graph.set_attribute("big", 2**40)
    graph.set_attribute("ratio", 0.25)
    graph.set_attribute("flags", [1, 2])
    graph.set_attribute("tint", (1, 2, 3, 4), type="color")
    graph.set_attribute("nested", {"depth": 1, "words": ["a", "b"]})
    sub.set_attribute("name", "part")
    return graph


def test_a_graph_built_in_python_holds_what_was_set():
    graph = built_graph()
    assert graph.num_nodes == 3 and graph.num_edges == 2
    assert graph.edges.tolist() == [[0, 1], [1, 2]]
    for kind, nodes, edges in EVERY_TYPE:
        prop = graph.properties["p-" + kind]
        assert prop.type == kind
        got = prop.node_values()
        if isinstance(got, np.ndarray):
            assert np.array_equal(got, np.asarray(nodes, dtype=got.dtype))
        else:
            assert plain(got) == plain(nodes)
        assert plain(prop.edge_values()) == plain(edges)
    sub = graph.subgraphs[0]
    assert sub.node_ids.tolist() == [0, 1, 2]  # edge 1 brings nodes 1 and 2
    assert sub.edge_ids.tolist() == [1]
    assert sub.subgraphs[0].parent.id == sub.id
    assert graph.properties["p-graph"].node_values() == [sub.id, None, sub.subgraphs[0].id]
    assert sub.properties["local"].node_values()[:2].tolist() == [9.0, 4.0]
    attributes = graph.attributes
    assert attributes["tint"] == (1, 2, 3, 4) and attributes["big"] == 2**40
    assert attributes["nested"] == {"depth": 1, "words": ["a", "b"]}


def test_a_graph_built_in_python_survives_a_round_trip(tmp_path):
    graph = built_graph()
    vemra.write(graph, tmp_path / "built.vmrb")
    assert snapshot(vemra.read(tmp_path / "built.vmrb")) == snapshot(graph)


def test_values_of_some_elements_leave_the_others_alone():
    graph = vemra.Graph(4)
    prop = graph.add_property("w", "double", node_default=1.0)
    prop.set_node_values([5.0, 6.0], ids=[3, 1])
    assert prop.node_values().tolist() == [1.0, 6.0, 1.0, 5.0]
    assert prop.nondefault_nodes().tolist() == [1, 3]


@pytest.mark.parametrize("kind, values, error", [
    ("double", ["x", "y"], TypeError),
    ("integer", [2**31, 0], ValueError),
    ("color", [(256, 0, 0, 0), (0, 0, 0, 0)], ValueError),
    ("color", np.zeros((2, 3)), TypeError),
    ("string", [1, 2], TypeError),
    ("integer-list", [[1.5], []], TypeError),
    ("double", [1.0], ValueError),
    ("graph", [7, 0], ValueError),
])
def test_values_a_type_cannot_hold_are_refused(kind, values, error):
    graph = vemra.Graph(2)
    prop = graph.add_property("p", kind)
    with pytest.raises(error):
        prop.set_node_values(values)


def test_wrong_ids_are_refused():
    graph = vemra.Graph(2)
    prop = graph.add_property("p", "double")
    with pytest.raises(IndexError):
        prop.set_node_values([1.0], ids=[2])
    with pytest.raises(IndexError):
        graph.add_edges(np.array([[0, 2]]))
    with pytest.raises(IndexError):
        graph.add_subgraph(nodes=[5])
    with pytest.raises(ValueError):
        graph.add_property("p", "double")
    with pytest.raises(ValueError):
        graph.add_property("q", "no-such-type")
    graph.add_subgraph(id=3)
    with pytest.raises(ValueError):
        graph.add_subgraph(id=3)


def test_a_failed_write_leaves_the_file_as_it_was(tmp_path):
    target = tmp_path / "keep.txt"
    target.write_text("old")
    with pytest.raises(vemra.WriteError) as failure:
        vemra.write(vemra.Graph(1), target)
    assert "no export plug-in writes '.txt' files" in str(failure.value)
    assert target.read_text() == "old"
    with pytest.raises(vemra.WriteError):
        vemra.write(vemra.Graph(1), tmp_path / "no-folder" / "g.vmrb")
    assert sorted(os.listdir(tmp_path)) == ["keep.txt"]


def test_only_a_root_is_written(tmp_path):
    graph = vemra.Graph(1)
    with pytest.raises(ValueError):
        vemra.write(graph.add_subgraph(nodes=[0]), tmp_path / "sub.vmrb")


def test_subgraph_names_are_their_name_attribute(tmp_path):
    graph = vemra.read(sample_path("karate.vmrb"))
    assert [s.name for s in graph.subgraphs] == ["Mr. Hi", "Officer"]
    made = vemra.Graph(2)
    part = made.add_subgraph(nodes=[0], name="part")
    assert part.name == "part" and part.attributes == {"name": "part"}
    part.name = "renamed"
    vemra.write(made, tmp_path / "named.vmrb")
    again = vemra.read(tmp_path / "named.vmrb")
    assert again.subgraphs[0].name == "renamed"
    assert repr(again.subgraphs[0]) == "<vemra.Graph 1 'renamed': 1 nodes, 0 edges, 0 properties>"


def vmrb_bytes(graph, tmp_path):
    vemra.write(graph, tmp_path / "reference.vmrb")
    return (tmp_path / "reference.vmrb").read_bytes()


def test_a_fifo_is_written_in_place(tmp_path):
    graph = vemra.read(sample_path("lesmis.vmrb"))
    expected = vmrb_bytes(graph, tmp_path)
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    # A reader must be there when the write opens the FIFO (else it is
    # refused at once); opened for reading and writing, the FIFO is open at
    # once, and the reader takes what it knows will come.
    reader = os.open(fifo, os.O_RDWR)
    got = bytearray()

    def drain():
        while len(got) < len(expected):
            got.extend(os.read(reader, len(expected) - len(got)))

    draining = threading.Thread(target=drain)
    draining.start()
    vemra.write(graph, fifo, format="vmrb")
    draining.join()
    os.close(reader)
    assert stat.S_ISFIFO(os.stat(fifo).st_mode)
    assert bytes(got) == expected
    assert sorted(os.listdir(tmp_path)) == ["pipe", "reference.vmrb"]


def test_a_fifo_nobody_reads_is_refused_at_once(tmp_path):
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    with pytest.raises(vemra.WriteError) as failure:
        vemra.write(vemra.Graph(1), fifo, format="vmrb")
    assert failure.value.reason == os.strerror(errno.ENXIO)
    assert stat.S_ISFIFO(os.stat(fifo).st_mode)


def test_a_device_node_is_written_in_place(tmp_path):
    if os.geteuid() != 0:
        pytest.skip("making a device node (mknod) needs root")
    node = tmp_path / "null"
    os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    vemra.write(vemra.read(sample_path("karate.vmrb")), node, format="vmrb")
    info = os.stat(node)
    assert stat.S_ISCHR(info.st_mode) and info.st_rdev == os.makedev(1, 3)
    assert sorted(os.listdir(tmp_path)) == ["null"]


def test_a_full_device_raises_the_systems_reason():
    if not os.path.exists("/dev/full"):
        pytest.skip("no /dev/full here")
    with pytest.raises(vemra.WriteError) as failure:
        vemra.write(vemra.read(sample_path("karate.vmrb")), "/dev/full", format="vmrb")
    error = failure.value
    assert (error.errno, error.reason) == (errno.ENOSPC, "cannot write: No space left on device")
    assert str(error) == "/dev/full: cannot write: No space left on device"
    assert stat.S_ISCHR(os.stat("/dev/full").st_mode)


def test_an_export_that_fails_leaves_the_file_and_no_temporary(tmp_path):
    target = tmp_path / "kept.graphml"
    target.write_text("old")
    graph = vemra.Graph(1)
    graph.add_property("label", "string").set_node_values(["bell \x07"])
    with pytest.raises(vemra.WriteError) as failure:
        vemra.write(graph, target)
    assert failure.value.errno is None and failure.value.reason
    assert target.read_text() == "old"
    assert os.listdir(tmp_path) == ["kept.graphml"]


def test_a_regular_file_is_replaced_whole_with_a_new_files_mode(tmp_path):
    target = tmp_path / "g.vmrb"
    target.write_text("old")
    os.chmod(target, 0o600)
    vemra.write(vemra.Graph(2), target)
    mask = os.umask(0)
    os.umask(mask)
    assert stat.S_IMODE(os.stat(target).st_mode) == 0o666 & ~mask
    assert vemra.read(target).num_nodes == 2
    assert os.listdir(tmp_path) == ["g.vmrb"]


def test_csv_tables_take_their_delimiter_and_header_options(tmp_path):
    graph = vemra.Graph(3, [[0, 1], [1, 2]])
    out = tmp_path / "g.csv"
    vemra.write(graph, out, delimiter=";")
    assert out.read_text().splitlines()[0].startswith("src;dst")
    again = vemra.read(out, delimiter=";")
    assert (again.num_nodes, again.num_edges) == (3, 2)

    bare = tmp_path / "bare.csv"
    bare.write_text("0,1\n1,2\n")
    read = vemra.read(bare, header=False)
    assert (read.num_nodes, read.num_edges) == (3, 2)
    with pytest.raises(ValueError):
        vemra.read(bare, delimiter="|")
