"""Files that cannot be read raise vemra.ReadError, saying where and why."""
import errno
import os
import subprocess

import pytest

import vemra
from conftest import sample_path


def truncated_copy(tmp_path, keep):
    data = open(sample_path("karate.vmrb"), "rb").read()
    path = tmp_path / "cut.vmrb"
    path.write_bytes(data[:keep])
    return path


def test_a_truncated_file_names_the_offset_and_the_cause(tmp_path):
    path = truncated_copy(tmp_path, 40)
    with pytest.raises(vemra.ReadError) as failure:
        vemra.read(path)
    error = failure.value
    assert isinstance(error, OSError)
    assert error.offset is not None and 0 <= error.offset <= 40
    assert error.reason.startswith("truncated")
    assert str(error) == "%s: byte %d: %s" % (path, error.offset, error.reason)


def tool_says(*args):
    """What vmrb writes on standard error for the arguments."""
    tool = os.environ.get("VEMRA_TEST_TOOL")
    if not tool:
        pytest.skip("VEMRA_TEST_TOOL names no vmrb tool")
    return subprocess.run([tool, *args], capture_output=True, text=True).stderr


@pytest.mark.parametrize("make, error, number", [
    (lambda tmp: tmp / "nope.vmrb", FileNotFoundError, errno.ENOENT),
    (lambda tmp: tmp, IsADirectoryError, errno.EISDIR),
    (lambda tmp: (tmp / "file").write_text("") * 0 or tmp / "file" / "below.vmrb", NotADirectoryError,
     errno.ENOTDIR),
])
def test_a_file_that_cannot_be_opened_raises_the_matching_os_error(make, error, number, tmp_path):
    path = make(tmp_path)
    with pytest.raises(error) as failure:
        vemra.read(path)
    raised = failure.value
    assert isinstance(raised, vemra.ReadError)
    assert (raised.errno, raised.filename, raised.offset) == (number, str(path), None)
    assert raised.strerror == raised.reason == os.strerror(number)
    assert str(raised) == "%s: %s" % (path, os.strerror(number))
    assert tool_says("info", str(path)) == str(raised) + "\n"


def test_a_file_that_may_not_be_read_raises_permission_error(tmp_path):
    if os.geteuid() == 0:
        pytest.skip("root reads every file")
    path = tmp_path / "secret.vmrb"
    path.write_bytes(b"")
    path.chmod(0)
    with pytest.raises(PermissionError) as failure:
        vemra.read(path)
    assert str(failure.value) == "%s: Permission denied" % path


def test_a_failure_is_said_once_and_never_on_standard_error(tmp_path, capfd):
    broken = truncated_copy(tmp_path, 40)
    document = tmp_path / "bad.graphml"
    document.write_text('<graphml><graph><edge source="a" target="b"/></graph></graphml>')
    for path in (broken, document, tmp_path / "nope.vmrb"):
        with pytest.raises(vemra.ReadError):
            vemra.read(path)
    with pytest.raises(vemra.WriteError):
        vemra.write(vemra.Graph(1), tmp_path / "none" / "g.vmrb")
    out, err = capfd.readouterr()
    assert (out, err) == ("", "")


def test_what_the_importer_notices_is_a_warning(tmp_path):
    graph = vemra.Graph(2)
    sub = graph.add_subgraph(nodes=[0])
    sub.add_property("p", "double").set_node_values([1.0], ids=[1])
    vemra.write(graph, tmp_path / "odd.vmrb")
    with pytest.warns(vemra.PluginWarning, match="odd.vmrb: note: "):
        vemra.read(tmp_path / "odd.vmrb")


def test_an_extension_no_plugin_reads_is_a_read_error(tmp_path):
    path = tmp_path / "notes.txt"
    path.write_text("hello")
    with pytest.raises(vemra.ReadError) as failure:
        vemra.read(path)
    assert failure.value.reason == "no import plug-in reads '.txt' files"
    assert failure.value.offset is None


def test_format_reads_a_file_whatever_its_name(tmp_path):
    path = tmp_path / "karate.bin"
    path.write_bytes(open(sample_path("karate.vmrb"), "rb").read())
    assert vemra.read(path, format="vmrb").num_nodes == 34


def test_a_progress_answer_of_false_cancels_the_import():
    calls = []

    def stop(done, total):
        calls.append((done, total))
        return False

    with pytest.raises(vemra.ReadError) as failure:
        vemra.read(sample_path("lesmis.vmrb"), progress=stop)
    assert failure.value.reason == "cancelled"
    assert calls and all(0 <= done <= total for done, total in calls)


def test_an_exception_in_progress_is_raised_again():
    def broken(done, total):
        raise KeyError("from the callback")

    with pytest.raises(KeyError):
        vemra.read(sample_path("karate.vmrb"), progress=broken)


def test_progress_is_given_the_bytes_read_of_the_file_size():
    seen = []
    path = sample_path("karate.vmrb")
    graph = vemra.read(path, progress=lambda done, total: seen.append((done, total)) or True)
    assert graph.num_nodes == 34
    size = os.path.getsize(path)
    assert seen and all(0 <= done <= total == size for done, total in seen)


def test_a_plugin_folder_without_plugins_reads_nothing(tmp_path):
    with pytest.raises(vemra.ReadError):
        vemra.read(sample_path("karate.vmrb"), plugin_dir=tmp_path, format="nothing")
    with pytest.raises(ValueError):
        vemra.read(sample_path("karate.vmrb"), plugin_dir=tmp_path / "absent")
