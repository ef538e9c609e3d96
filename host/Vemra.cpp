/*
 * Holds the process-wide bitmap directory, whose starting value a build may define.
 */
#include <vemra/Vemra.h>

namespace vmr {

#ifndef VEMRA_DEFAULT_BITMAP_DIR
#define VEMRA_DEFAULT_BITMAP_DIR "/usr/local/share/vemra/bitmaps/"
#endif

std::string VemraBitmapDir = VEMRA_DEFAULT_BITMAP_DIR;

} // namespace vmr
