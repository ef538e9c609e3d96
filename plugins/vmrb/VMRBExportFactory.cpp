// Registers the exporter when the library is loaded. Its registration reads
// only the exporter's own metadata, none of the library's category
// constants, so the order in which this file and the importer's factory are
// initialised does not matter.

#include "VMRBExportImport.h"

VMRBExportFactory::VMRBExportFactory() { vmr::PluginLister::registerPlugin(this); }

vmr::Plugin *VMRBExportFactory::createPluginObject(vmr::PluginContext *context) {
  return new VMRBExport(context);
}

// The library's one exporter factory; its base destructor unregisters it at
// unload.
VMRB_LIBRARY_PRIVATE VMRBExportFactory VMRBExportFactoryInitializer;
