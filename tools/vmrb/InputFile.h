#ifndef VMRB_TOOL_INPUTFILE_H
#define VMRB_TOOL_INPUTFILE_H

#include <string>

namespace vmr {

class TerminalProgress;

/// A file to import as the user named it. Importers read regular files by
/// path, so standard input ("-") and anything that is no regular file (a
/// pipe, a FIFO, a device) is first copied into an anonymous file, handed
/// on as "/proc/self/fd/N"; a regular file is handed on as it is.
class InputFile {
public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  /// Makes name ready to import; false, with one line naming the input as
  /// given in failure(), when it cannot be read or copied. Copying a stream
  /// reports its bytes to progress, which may stop it (Ctrl-C), and then
  /// sets interrupted().
  bool open(const std::string &name, TerminalProgress &progress);

  /// The name as the user gave it; "-" is standard input.
  const std::string &name() const { return given; }
  /// The name messages show: "standard input" for "-".
  std::string shownName() const;
  /// The regular file an importer reads.
  const std::string &path() const { return readable; }
  /// The extension of the given name, without the dot; "" when it has none
  /// (standard input, "notes", ".profile").
  std::string extension() const;
  unsigned long long size() const { return bytes; }

  const std::string &failure() const { return why; }
  bool interrupted() const { return stopped; }

private:
  bool spool(int from, TerminalProgress &progress);
  bool fail(const std::string &reason);

  std::string given;
  std::string readable;
  std::string why;
  unsigned long long bytes = 0;
  int copy = -1;
  bool stopped = false;
};

/// text with every occurrence of internal (the path an importer was given)
/// replaced by shown (the name the user knows), so that a copied stream is
/// not shown as "/proc/self/fd/N".
std::string withNameShown(std::string text, const std::string &internal, const std::string &shown);

/// The extension of an input named name: its file name's, or "" for
/// standard input.
std::string inputExtension(const std::string &name);

/// The extension after the last dot of the path's file name, without the
/// dot; empty when the name has none (a leading dot only marks a hidden file).
std::string extensionOf(const std::string &path);

} // namespace vmr

#endif
