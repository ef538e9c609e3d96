"""Pictures drawn by the same code as vmrb render."""
import os
import re
import subprocess

import pytest

import vemra
from conftest import sample_path

PNG = b"\x89PNG\r\n\x1a\n"


@pytest.mark.parametrize("fmt", ["png", "svg"])
def test_a_picture_is_the_one_vmrb_render_draws(fmt, tmp_path):
    tool = os.environ.get("VEMRA_TEST_TOOL")
    if not tool:
        pytest.skip("VEMRA_TEST_TOOL names no vmrb tool")
    ours, theirs = tmp_path / ("ours." + fmt), tmp_path / ("theirs." + fmt)
    graph = vemra.read(sample_path("karate.vmrb"))
    graph.draw(ours, width=300, height=200)
    subprocess.run([tool, "render", sample_path("karate.vmrb"), "-o", str(theirs), "--size", "300x200"],
                   check=True, capture_output=True)
    assert same_picture(ours.read_bytes(), theirs.read_bytes())
    assert same_picture(vemra.render(graph, format=fmt, width=300, height=200), theirs.read_bytes())


def same_picture(a, b):
    """Byte for byte, but for the ids Cairo numbers SVG surfaces with across
    its process."""
    ids = re.compile(rb'surface\d+')
    return ids.sub(b"surface", a) == ids.sub(b"surface", b)


def test_a_graph_shows_itself_in_a_notebook():
    graph = vemra.read(sample_path("lesmis.vmrb"))
    assert graph._repr_png_().startswith(PNG)
    assert graph._repr_svg_().startswith("<?xml")
    assert graph.subgraphs[0]._repr_png_().startswith(PNG)
    large = vemra.Graph(300000)
    assert large._repr_png_() is None and large._repr_svg_() is None


def test_a_graph_without_positions_is_laid_out():
    assert vemra.render(vemra.Graph(5, [[0, 1], [1, 2], [2, 3], [3, 4]]), width=50, height=50).startswith(PNG)


@pytest.mark.parametrize("call, error", [
    (lambda g, tmp: g.draw(tmp / "picture.gif"), ValueError),
    (lambda g, tmp: g.draw(tmp / "none" / "picture.png"), vemra.WriteError),
    (lambda g, tmp: vemra.render(g, width=0), ValueError),
    (lambda g, tmp: vemra.render(g, width=1.5), TypeError),
    (lambda g, tmp: vemra.render(g, format="jpeg"), ValueError),
])
def test_pictures_that_cannot_be_made_are_refused(call, error, tmp_path):
    with pytest.raises(error):
        call(vemra.Graph(2), tmp_path)
    assert os.listdir(tmp_path) == []
