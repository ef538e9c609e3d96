#ifndef VMRB_TOOL_VIEWASSETS_H
#define VMRB_TOOL_VIEWASSETS_H

#include <cstddef>

namespace vmr {

/// One file of the page of `vmrb view`, built from web/ when the tool is
/// built and compiled into it: the server answers these paths and no
/// others, so nothing of the file system can be reached.
struct PageAsset {
  const char *path;
  const char *contentType;
  const unsigned char *bytes;
  std::size_t size;
};

/// The page's files, ended by one whose path is null.
extern const PageAsset PAGE_ASSETS[];

/// Whether the page was built (Node.js and npm were there); without it the
/// tool serves a page that says how to build it.
extern const bool PAGE_BUILT;

} // namespace vmr

#endif
