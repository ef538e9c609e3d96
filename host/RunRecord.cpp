#include <vemra/RunRecord.h>

#include <vemra/DataSet.h>
#include <vemra/Vemra.h>

namespace vmr {

std::string bitmapDirOf(const DataSet *runData) {
  std::string dir;
  if (runData != nullptr && runData->get(run::BITMAP_DIR, dir))
    return dir;
  return VemraBitmapDir;
}

} // namespace vmr
