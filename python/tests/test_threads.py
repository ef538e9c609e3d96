"""A graph cannot change while it is written, drawn or converted: other
threads that change it wait, and a change asked for on behalf of the read
itself (a progress callback of the write) is refused. Memory stays sound
whatever the threads do (this file also runs under ThreadSanitizer)."""
import os
import threading

import numpy as np
import pytest

import vemra

NODES = 20000
EDGES = 60000


def busy_graph():
    rng = np.random.default_rng(7)
    graph = vemra.Graph(NODES, rng.integers(0, NODES, size=(EDGES, 2)))
    graph.add_property("label", "string").set_node_values(["n%d" % i for i in range(NODES)])
    graph.add_property("weight", "double").set_edge_values(rng.random(EDGES))
    graph.add_property("viewLayout", "layout").set_node_values(rng.random((NODES, 3)).astype(np.float32))
    graph.add_subgraph(nodes=list(range(0, NODES, 3)), name="thirds")
    return graph


class Mutators:
    """Threads that change the graph in every way the module offers, as
    fast as they can, until stopped."""

    def __init__(self, graph, count=3):
        self.graph = graph
        self.stop = threading.Event()
        self.changes = [0] * count
        self.failures = []
        self.threads = [threading.Thread(target=self.run, args=(i,)) for i in range(count)]

    def run(self, which):
        graph = self.graph
        rng = np.random.default_rng(which)
        label = graph.properties["label"]
        weight = graph.properties["weight"]
        step = 0
        try:
            while not self.stop.is_set():
                step += 1
                made = graph.add_nodes(2)
                label.set_node_values(["changed %d %d" % (which, step) * (1 + step % 5)] * 2, ids=made)
                label.set_node_values(["x" * (step % 50)], ids=[int(rng.integers(0, NODES))])
                ends = rng.integers(0, graph.num_nodes, size=(3, 2))
                edges = graph.add_edges(ends)
                weight.set_edge_values(rng.random(3), ids=edges)
                graph.set_attribute("step %d" % which, step)
                graph.subgraphs[0].set_attribute("name", "thirds %d" % step)
                if step % 50 == 0:
                    graph.add_property("p %d %d" % (which, step), "string-list").node_default = ["a"] * (step % 7)
                self.changes[which] += 1
        except Exception as failure:  # pragma: no cover - reported by the test
            self.failures.append(failure)

    def __enter__(self):
        for thread in self.threads:
            thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        for thread in self.threads:
            thread.join()
        assert not self.failures, self.failures


@pytest.mark.parametrize("fmt", ["vmrb", "graphml"])
def test_changes_of_other_threads_wait_for_a_write(fmt, tmp_path):
    graph = busy_graph()
    with Mutators(graph) as mutators:
        for run in range(3):
            seen = []

            def watch(done, total):
                seen.append((graph.num_nodes, graph.num_edges, len(graph.properties)))
                return True

            before = sum(mutators.changes)
            path = tmp_path / ("run%d.%s" % (run, fmt))
            vemra.write(graph, path, progress=watch)
            assert seen and len(set(seen)) == 1, "the graph changed during its write"
            again = vemra.read(path)
            assert (again.num_nodes, again.num_edges, len(again.properties)) == seen[0]
            while sum(mutators.changes) == before:
                threading.Event().wait(0.001)
    assert all(mutators.changes)


def test_a_progress_callback_cannot_change_the_graph_it_writes(tmp_path):
    graph = busy_graph()
    target = tmp_path / "kept.vmrb"
    target.write_bytes(b"old")

    def meddle(done, total):
        graph.add_nodes(1)
        return True

    with pytest.raises(RuntimeError, match="being read"):
        vemra.write(graph, target, progress=meddle)
    assert graph.num_nodes == NODES
    assert target.read_bytes() == b"old"
    assert os.listdir(tmp_path) == ["kept.vmrb"]


def test_a_thread_reading_a_graph_may_change_another_that_is_free(tmp_path):
    graph, other = busy_graph(), vemra.Graph(1)

    def change_other(done, total):
        other.add_nodes(1)
        return True

    vemra.write(graph, tmp_path / "g.vmrb", progress=change_other)
    assert other.num_nodes > 1


def test_conversions_see_one_state_of_a_changing_graph():
    pytest.importorskip("networkx")
    graph = busy_graph()
    with Mutators(graph):
        for _ in range(1):
            nx_graph = graph.to_networkx()
            labels = [d.get("label") for _, d in nx_graph.nodes(data=True)]
            assert all(isinstance(label, str) for label in labels)
            assert all("weight" in d for _, _, d in nx_graph.edges(data=True))
            count = nx_graph.number_of_nodes()
            assert all(0 <= s < count and 0 <= t < count for s, t in nx_graph.edges())


def test_a_picture_is_drawn_of_one_state(tmp_path):
    graph = busy_graph()
    with Mutators(graph):
        picture = vemra.render(graph.subgraphs[0], format="svg", width=64, height=64)
    assert picture.startswith(b"<?xml")
