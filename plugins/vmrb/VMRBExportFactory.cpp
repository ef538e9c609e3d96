// The exporter's factory. Its one instance is built in VMRBImportFactory.cpp,
// after the category constants that the exporter answers.

#include "VMRBExportImport.h"

VMRBExportFactory::VMRBExportFactory() { vmr::PluginLister::registerPlugin(this); }

vmr::Plugin *VMRBExportFactory::createPluginObject(vmr::PluginContext *context) {
  return new VMRBExport(context);
}
