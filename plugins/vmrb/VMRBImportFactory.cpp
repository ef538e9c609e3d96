// What loading the library does: build the category constants, then register
// the factories. They live in this one file so that the constants are built
// before the factories, in the order written here.

#include "VMRBExportImport.h"

namespace vmr {

const std::string ALGORITHM_CATEGORY = "Algorithm";
const std::string PROPERTY_ALGORITHM_CATEGORY = "Property";
const std::string BOOLEAN_ALGORITHM_CATEGORY = "Selection";
const std::string COLOR_ALGORITHM_CATEGORY = "Coloring";
const std::string DOUBLE_ALGORITHM_CATEGORY = "Measure";
const std::string INTEGER_ALGORITHM_CATEGORY = "Measure";
const std::string LAYOUT_ALGORITHM_CATEGORY = "Layout";
const std::string SIZE_ALGORITHM_CATEGORY = "Resizing";
const std::string STRING_ALGORITHM_CATEGORY = "Labeling";
const std::string IMPORT_CATEGORY = "Import";
const std::string EXPORT_CATEGORY = "Export";

} // namespace vmr

VMRBImportFactory::VMRBImportFactory() { vmr::PluginLister::registerPlugin(this); }

vmr::Plugin *VMRBImportFactory::createPluginObject(vmr::PluginContext *context) {
  return new VMRBImport(context);
}

// The library's factories; their base destructor unregisters them at unload.
VMRB_LIBRARY_PRIVATE VMRBImportFactory VMRBImportFactoryInitializer;
VMRB_LIBRARY_PRIVATE VMRBExportFactory VMRBExportFactoryInitializer;
