#ifndef VMRB_VMRBEXPORTIMPORT_H
#define VMRB_VMRBEXPORTIMPORT_H

// The VMRB plug-in library: the importer and the exporter of the host's
// binary graph format, their factories, and the library's category
// constants. VMRBFormat.h holds what reader and writer share of the format.

#include <list>
#include <string>

#include <vemra/ElementId.h>
#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/Iterator.h>
#include <vemra/PluginLister.h>

// Symbols that stay inside the plug-in library, so that two plug-ins loaded
// into one host never bind to each other's copies.
#define VMRB_LIBRARY_PRIVATE __attribute__((visibility("hidden")))

namespace vmr {

// The category names of the framework's plug-in kinds, which every plug-in
// library carries, built at load in this order and destroyed at unload. The
// importer answers IMPORT_CATEGORY and the exporter EXPORT_CATEGORY; the
// library has no plug-in of the other kinds.
extern VMRB_LIBRARY_PRIVATE const std::string ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string PROPERTY_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string BOOLEAN_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string COLOR_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string DOUBLE_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string INTEGER_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string LAYOUT_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string SIZE_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string STRING_ALGORITHM_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string IMPORT_CATEGORY;
extern VMRB_LIBRARY_PRIVATE const std::string EXPORT_CATEGORY;

} // namespace vmr

/// Every id of the inclusive range first ... last, ascending; nothing when
/// first > last. A range ending at the invalid id 4294967295 never ends, so
/// whoever builds one checks last first. T is vmr::node or vmr::edge.
template <typename T>
class RangeIterator : public vmr::Iterator<T> {
public:
  RangeIterator(unsigned int first, unsigned int last)
      : first(first), last(last), current(first) {}
  ~RangeIterator() override {}

  T next() override { return T(current++); }
  bool hasNext() override { return current <= last; }

  unsigned int first;
  unsigned int last;
  /// The next id to hand out.
  unsigned int current;
};

/// Reads a VMRB file into the context's graph, which must be empty.
///
/// The file is read front to back in one pass: header, edges, subgraphs,
/// properties, attributes. Only a regular file is read (a memory file named
/// through /proc/self/fd is one): a pipe or a device is refused at once,
/// without waiting for a writer. Two failures are told to the user, through
/// the progress reporter and the host's error stream: a path that does not
/// exist (the path, ": " and the system's error text) and an incompatible
/// header ("file is not compatible"). Every other failure only makes
/// importGraph return false; what was built before it stays in the graph,
/// which remains the host's to release. Nothing is thrown: running out of
/// memory is a failure like the others ("out of memory: reading ..."), and
/// so is any exception from the host ("failed: ...").
///
/// What the run's data set, when there is one, receives, for hosts that
/// explain a file:
/// - on failure, the byte offset and the reason of the first problem, under
///   "import::error::offset" (std::int64_t) and "import::error::reason"
///   (std::string);
/// - on success, "import::end::offset" (std::int64_t): where reading
///   stopped, just after the ")" of the last attribute record; whatever the
///   file holds beyond it is not read;
/// - whatever the outcome, "import::notes" (std::vector<std::string>) when
///   the file holds something legal but odd: one line per value of a
///   subgraph's property for an element the subgraph does not hold, as
///   "byte N: node 7 has a value of property "x" of subgraph 3, which does
///   not hold it"; at most 100 lines, then one "... and K more".
/// Each import removes these keys first.
///
/// Nodes are created in blocks of 65,536 ids, so the node count of a header
/// costs only what the graph needs for that many nodes. A progress reporter
/// is asked between blocks of nodes and after every block of records whether
/// to go on; a "no" ends the import with false and the reason "cancelled".
class VMRBImport : public vmr::ImportModule {
public:
  /// Declares the one parameter "file::filename".
  explicit VMRBImport(vmr::PluginContext *context);
  ~VMRBImport() override;

  /// ":/vmrb/vmrb_icon.png"
  std::string icon() const override;
  /// IMPORT_CATEGORY (EXPORT_CATEGORY for the exporter)
  std::string category() const override;
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "vmrb" }
  std::list<std::string> fileExtensions() const override;
  /// Whether head starts with the VMRB magic number.
  bool recognizes(const std::string &head) const override;

  /// True when the whole file named by "file::filename" was read.
  bool importGraph() override;
};

/// Makes VMRBImport objects. Its constructor registers it with the host, so
/// the library's one global instance makes the plug-in known on load.
class VMRBImportFactory : public vmr::FactoryInterface {
public:
  VMRBImportFactory();
  /// A new VMRBImport built with the context, which may be null.
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

// --- the exporter ---

/// Writes the context's graph, which must be a root graph, as a VMRB file.
///
/// The layout is docs/format.md's, written front to back in one pass into
/// the stream through a small buffer: the hierarchy parents first, each
/// subgraph's nodes and edges as maximal ascending id ranges, every local
/// property of every graph (root first, then the subgraphs in the order
/// written, by name) with both defaults and only the values that differ from
/// them, and the attributes of every graph. The bitmap directory at the
/// start of a path of "viewFont" or "viewTexture" is put back as the marker
/// "VemraBitmapDir/". The same graph always gives the same bytes.
///
/// On failure the run's data set, when there is one, receives the reason
/// under "export::error::reason" (std::string): the byte and the part of the
/// file at which the stream failed, "cancelled" when the progress reporter
/// said no, or why the graph cannot be written ("rejected: ...").
class VMRBExport : public vmr::ExportModule {
public:
  explicit VMRBExport(vmr::PluginContext *context);
  ~VMRBExport() override;

  /// ":/vmrb/vmrb_icon.png"
  std::string icon() const override;
  /// IMPORT_CATEGORY (EXPORT_CATEGORY for the exporter)
  std::string category() const override;
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string vemraRelease() const override;
  /// { "vmrb" }
  std::list<std::string> fileExtensions() const override;

  /// True when the whole graph was written and the stream took it all.
  bool exportGraph(std::ostream &os) override;
};

/// Makes VMRBExport objects; registers itself with the host as the
/// importer's factory does.
class VMRBExportFactory : public vmr::FactoryInterface {
public:
  VMRBExportFactory();
  /// A new VMRBExport built with the context, which may be null.
  vmr::Plugin *createPluginObject(vmr::PluginContext *context) override;
};

#endif
