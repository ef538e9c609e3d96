"""Graph files for Python through the Vemra plug-ins.

``read`` imports any file an import plug-in of the plug-in folder reads
(VMRB, GraphML, ...) into a :class:`Graph`; ``write`` exports one with the
exporter for the file's extension. Node and edge values come as numpy
arrays (the variable-size types as lists). ``Graph.to_networkx`` and
:func:`from_networkx`, ``Graph.to_igraph`` and :func:`from_igraph`,
``Graph.nodes_frame``/``Graph.edges_frame`` and :func:`from_frames` convert
both ways, keeping what the other side cannot say in reserved names
(docs/python.md). ``Graph.draw`` and :func:`render` draw a graph as
``vmrb render`` does, and a graph shows itself as a picture in Jupyter.

The plug-in folder is, in this order: the ``plugin_dir`` argument, the
environment variable ``VEMRA_PLUGIN_DIR``, the build tree's ``plugins/``
folder when the package runs from a build tree, ``<prefix>/lib/vemra/plugins``
of the installation.
"""

import errno as _errno
import os

from ._vemra import Graph, Property, default_plugin_dir, plugins
from ._vemra import _draw, _picture, _read, _write

__all__ = ["Graph", "Property", "ReadError", "WriteError", "PluginWarning", "read", "write",
           "render", "from_networkx", "from_igraph", "from_frames", "default_plugin_dir",
           "plugins"]


class PluginWarning(UserWarning):
    """What a plug-in said without failing: a note of the importer (a value
    for an element its subgraph does not hold, ...), a line it wrote to the
    host's error stream, a plug-in library that did not load. The module
    says it as a warning, never on standard error."""


class ReadError(OSError):
    """A file that could not be read into a graph.

    A subclass of OSError, so that ``except OSError`` covers a bad file as it
    covers a missing one. ``path`` (also ``filename``) is the file,
    ``offset`` the byte where the importer stopped (None when it does not
    say), ``reason`` why. A file that could not be opened at all raises the
    matching OSError subclass too (FileNotFoundError, PermissionError,
    IsADirectoryError, ...), with ``errno``; ``str()`` gives
    ``FILE: REASON`` or ``FILE: byte N: REASON``, as vmrb says it.
    """

    def __init__(self, path, offset, reason, errno=None):
        if errno:
            super().__init__(errno, reason, path)
        else:
            super().__init__(reason)
            self.filename = path
        self.path = path
        self.offset = offset
        self.reason = reason

    def __str__(self):
        where = "" if self.offset is None else "byte %d: " % self.offset
        return "%s: %s%s" % (os.fsdecode(self.path), where, self.reason)


class WriteError(OSError):
    """A graph (or a picture) that could not be written; the file is left as
    it was. ``path`` (also ``filename``) is the file, ``reason`` why, and
    ``errno`` the system's error number when a write failed (ENOSPC for a
    full disk), else None."""

    def __init__(self, path, reason, errno=None):
        if errno:
            super().__init__(errno, reason, path)
        else:
            super().__init__(reason)
            self.filename = path
        self.path = path
        self.reason = reason

    def __str__(self):
        return "%s: %s" % (os.fsdecode(self.path), self.reason)


def _errno_classes(base):
    """The subclasses of base that are also the OSError subclass Python
    raises for an errno, by errno."""
    matching = {_errno.ENOENT: FileNotFoundError, _errno.EACCES: PermissionError,
                _errno.EPERM: PermissionError, _errno.EISDIR: IsADirectoryError,
                _errno.ENOTDIR: NotADirectoryError}
    made = {}
    for number, builtin in matching.items():
        name = builtin.__name__
        made[number] = type(name, (base, builtin), {"__module__": __name__, "__doc__": (
            "A %s of a file that could not be opened: both vemra.%s and the built-in %s."
            % (base.__name__, base.__name__, name))})
    return made


_READ_ERRORS = _errno_classes(ReadError)


def _read_error(path, offset, reason, number):
    cls = _READ_ERRORS.get(number, ReadError) if number else ReadError
    return cls(path, offset, reason, number or None)


def read(path, bitmap_dir=None, progress=None, plugin_dir=None, format=None, delimiter=None,
         header=None):
    """Imports the file into a new Graph.

    The importer is the one for the file's extension (``format`` names
    another; a name without one is recognised by its first bytes, else read
    as VMRB). A pipe, a FIFO or a device is read to its end first.
    ``bitmap_dir`` replaces the marker ``VemraBitmapDir/`` of texture and
    font paths. ``progress`` is called now and then as ``progress(done,
    total)``; a false answer stops the import (ReadError "cancelled"), an
    exception it raises is raised again. Other Python threads run while the
    file is read. What the importer notices without failing comes as a
    PluginWarning. CSV tables take ``delimiter`` (",", ";" or "\\t") and
    ``header`` (False for tables without a header row).
    """
    path = os.fspath(path)
    graph, offset, reason, number = _read(
        path, None if bitmap_dir is None else os.fspath(bitmap_dir), progress,
        None if plugin_dir is None else os.fspath(plugin_dir), format or "", delimiter, header)
    if graph is None:
        raise _read_error(path, offset, reason, number)
    return graph


def write(graph, path, progress=None, plugin_dir=None, format=None, delimiter=None, header=None):
    """Exports the root graph, with its subgraphs, to path.

    The exporter is the one for path's extension (``format`` names another;
    a name without one is written as VMRB). A file is replaced only whole: a
    temporary file beside it, synced to disk, is renamed over it once
    written; on failure (WriteError) the file is left as it was. A device, a
    FIFO or a pipe is written in place, never replaced. Other Python threads
    run meanwhile; one that changes the graph waits until the write ends.
    CSV tables take ``delimiter`` and ``header`` as ``read`` does; the node
    table is written beside a file, never beside a device or a FIFO.
    """
    path = os.fspath(path)
    reason, number = _write(graph, path, progress,
                            None if plugin_dir is None else os.fspath(plugin_dir), format or "",
                            delimiter, header)
    if reason:
        raise WriteError(path, reason, number or None)


def _picture_format(path, format):
    if format:
        return format.lower()
    name = os.fsdecode(path).lower()
    for known in ("png", "svg"):
        if name.endswith("." + known):
            return known
    raise ValueError("%s: no picture format: the name must end in .png or .svg (or give format=)"
                     % os.fsdecode(path))


def render(graph, path=None, format=None, width=800, height=800, labels=None):
    """Draws the graph (a root or a subgraph) from its view properties as
    ``vmrb render`` does, with the same code: positions from viewLayout (a
    graph without positions is laid out first), sizes from viewSize, colours
    from viewColor, labels from viewLabel (drawn for graphs of up to 200
    nodes unless ``labels`` says). With a path (``.png`` or ``.svg``, or
    ``format``) the picture is written there, replaced only whole, and None
    is returned; without one, the picture's bytes (``format`` "png" by
    default)."""
    if path is None:
        return _picture(graph, (format or "png").lower(), width, height, labels)
    path = os.fspath(path)
    reason, number = _draw(graph, path, _picture_format(path, format), width, height, labels)
    if reason:
        raise WriteError(path, reason, number or None)
    return None


def _draw_method(self, path, format=None, width=800, height=800, labels=None):
    """Writes the graph's picture to path (see vemra.render)."""
    render(self, path, format=format, width=width, height=height, labels=labels)


# Notebooks show a graph as a picture; a large one would take long to draw
# on every display, so it shows only its text there.
_NOTEBOOK_PNG_ELEMENTS = 200000
_NOTEBOOK_SVG_ELEMENTS = 5000


def _repr_png_(self):
    if self.num_nodes + self.num_edges > _NOTEBOOK_PNG_ELEMENTS:
        return None
    return render(self, format="png", width=600, height=600)


def _repr_svg_(self):
    if self.num_nodes + self.num_edges > _NOTEBOOK_SVG_ELEMENTS:
        return None
    return render(self, format="svg", width=600, height=600).decode("utf-8")


Graph.draw = _draw_method
Graph._repr_png_ = _repr_png_
Graph._repr_svg_ = _repr_svg_

from ._networkx import from_networkx, to_networkx  # noqa: E402
from ._igraph import from_igraph, to_igraph  # noqa: E402
from ._frames import edges_frame, from_frames, nodes_frame  # noqa: E402

Graph.to_networkx = to_networkx
Graph.to_igraph = to_igraph
Graph.nodes_frame = nodes_frame
Graph.edges_frame = edges_frame
