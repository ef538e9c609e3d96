#ifndef VEMRA_OUTPUTFILE_H
#define VEMRA_OUTPUTFILE_H

#include <string>

namespace vmr {

/// Where a converted graph goes, as the user named it: "-" is standard
/// output; a regular file (or a name not yet taken) is replaced only whole,
/// by a temporary file beside it that is renamed over it once complete; a
/// name that is neither (a device, a FIFO) is written in place. Until
/// commit() succeeds, the file named is untouched, and the temporary file is
/// removed when the object goes.
class OutputFile {
public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  /// Prepares the output; false, with one line in failure(), when it cannot
  /// be written (a folder that does not exist or refuses new files, a name
  /// that is a folder).
  bool open(const std::string &name);
  /// The descriptor to write to.
  int descriptor() const { return fd; }
  /// Makes what was written the file named: on disk, with the mode a new
  /// file gets (0666 less the umask), renamed over the old one, unless
  /// stopRequested (when given) answers true once it is on disk. False, with
  /// failure(), when any step fails or it was stopped; the named file is
  /// then untouched.
  bool commit(bool (*stopRequested)() = nullptr);

  /// The name as given; "-" is standard output.
  const std::string &name() const { return given; }
  /// "standard output" for "-", else the name as given.
  std::string shownName() const;
  const std::string &failure() const { return why; }
  /// The temporary file being written; empty when writing in place.
  const std::string &temporaryPath() const { return temporary; }

private:
  bool fail(const std::string &reason);
  bool createBeside();
  bool openInPlace();
  void discard();

  std::string given;
  std::string temporary;
  std::string why;
  int fd = -1;
  bool ownsDescriptor = false;
};

} // namespace vmr

#endif
