"""Files that cannot be read raise vemra.ReadError, saying where and why."""
import os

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


def test_a_missing_file_is_a_read_error(tmp_path):
    with pytest.raises(vemra.ReadError) as failure:
        vemra.read(tmp_path / "absent.vmrb")
    assert "No such file" in failure.value.reason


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
