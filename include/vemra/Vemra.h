#ifndef VEMRA_VEMRA_H
#define VEMRA_VEMRA_H

#include <string>

namespace vmr {

/// The folder of the host's bitmaps, ending with "/". Paths stored in files
/// may name it with the marker "VemraBitmapDir/".
extern std::string VemraBitmapDir;

} // namespace vmr

#endif
