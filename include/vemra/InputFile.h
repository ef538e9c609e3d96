#ifndef VEMRA_INPUTFILE_H
#define VEMRA_INPUTFILE_H

#include <string>

namespace vmr {

class ProgressReporter;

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
  /// given in failure() and the system's error number in systemError(),
  /// when it cannot be read or copied. Copying a stream reports its bytes to
  /// progress (when given), which may stop it (Ctrl-C), and then sets
  /// interrupted(); a read that a signal breaks off asks progress whether to
  /// go on.
  bool open(const std::string &name, ProgressReporter *progress = nullptr);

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
  int systemError() const { return error; }
  bool interrupted() const { return stopped; }

private:
  bool spool(int from, ProgressReporter *progress);
  bool fail(const std::string &reason, int systemError = 0);

  std::string given;
  std::string readable;
  std::string why;
  unsigned long long bytes = 0;
  int error = 0;
  int copy = -1;
  bool stopped = false;
};

/// The extension of an input named name: its file name's, or "" for
/// standard input.
std::string inputExtension(const std::string &name);

} // namespace vmr

#endif
