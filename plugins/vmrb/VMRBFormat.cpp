#include "VMRBFormat.h"

#include <cstring>

namespace vmrbformat {

std::string pathFromFile(std::string inFile, const std::string &bitmapDir) {
  const std::string::size_type at = inFile.find(BITMAP_DIR_MARKER);
  if (at != std::string::npos)
    inFile.replace(at, std::strlen(BITMAP_DIR_MARKER), bitmapDir);
  return inFile;
}

bool pathInFile(const std::string &path, const std::string &bitmapDir, std::string &written) {
  const std::string marker = BITMAP_DIR_MARKER;
  // Each occurrence of the folder, from the first: replaced by the marker,
  // it reads back right unless a marker stands before it.
  if (!bitmapDir.empty())
    for (std::string::size_type at = path.find(bitmapDir); at != std::string::npos;
         at = path.find(bitmapDir, at + 1)) {
      written = path.substr(0, at) + marker + path.substr(at + bitmapDir.size());
      if (pathFromFile(written, bitmapDir) == path)
        return true;
    }
  if (path.find(marker) == std::string::npos) {
    written = path;
    return true;
  }
  // An empty folder: a marker in front reads back as the path itself.
  if (bitmapDir.empty()) {
    written = marker + path;
    return true;
  }
  return false;
}

} // namespace vmrbformat
