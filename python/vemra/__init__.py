"""Graph files for Python through the Vemra plug-ins.

``read`` imports any file an import plug-in of the plug-in folder reads
(VMRB, GraphML, ...) into a :class:`Graph`; ``write`` exports one with the
exporter for the file's extension. Node and edge values come as numpy
arrays (the variable-size types as lists); ``Graph.to_networkx``,
``Graph.to_igraph`` and :func:`from_networkx` convert with attributes.

The plug-in folder is, in this order: the ``plugin_dir`` argument, the
environment variable ``VEMRA_PLUGIN_DIR``, the build tree's ``plugins/``
folder when the package runs from a build tree, ``<prefix>/lib/vemra/plugins``
of the installation.
"""

import os

from ._vemra import Graph, Property, default_plugin_dir, plugins
from ._vemra import _read, _write

__all__ = ["Graph", "Property", "ReadError", "WriteError", "read", "write",
           "from_networkx", "default_plugin_dir", "plugins"]


class ReadError(OSError):
    """A file that could not be read into a graph.

    A subclass of OSError, so that ``except OSError`` covers a bad file as it
    covers a missing one. ``path`` is the file, ``offset`` the byte where the
    importer stopped (None when it does not say), ``reason`` why.
    """

    def __init__(self, path, offset, reason):
        where = "" if offset is None else "byte %d: " % offset
        super().__init__("%s: %s%s" % (path, where, reason))
        self.path = path
        self.offset = offset
        self.reason = reason


class WriteError(OSError):
    """A graph that could not be written; the file is left as it was."""

    def __init__(self, path, reason):
        super().__init__("%s: %s" % (path, reason))
        self.path = path
        self.reason = reason


def read(path, bitmap_dir=None, progress=None, plugin_dir=None, format=None):
    """Imports the file into a new Graph.

    The importer is the one for the file's extension (``format`` names
    another; a name without one is read as VMRB). ``bitmap_dir`` replaces the
    marker ``VemraBitmapDir/`` of texture and font paths. ``progress`` is
    called now and then as ``progress(done, total)``; a false answer stops the
    import (ReadError "cancelled"), an exception it raises is raised again.
    Other Python threads run while the file is read.
    """
    path = os.fspath(path)
    graph, offset, reason, _ = _read(path, None if bitmap_dir is None else os.fspath(bitmap_dir),
                                     progress, "" if plugin_dir is None else os.fspath(plugin_dir),
                                     format or "")
    if graph is None:
        raise ReadError(path, offset, reason)
    return graph


def write(graph, path, progress=None, plugin_dir=None, format=None):
    """Exports the root graph, with its subgraphs, to path.

    The exporter is the one for path's extension (``format`` names another;
    a name without one is written as VMRB). The file is replaced only whole:
    a temporary file beside it is renamed over it once written.
    """
    path = os.fspath(path)
    reason = _write(graph, path, progress, "" if plugin_dir is None else os.fspath(plugin_dir),
                    format or "")
    if reason:
        raise WriteError(path, reason)


from ._convert import from_networkx, to_igraph, to_networkx  # noqa: E402

Graph.to_networkx = to_networkx
Graph.to_igraph = to_igraph
