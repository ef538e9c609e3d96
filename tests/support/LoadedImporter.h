#ifndef VMRB_TEST_LOADEDIMPORTER_H
#define VMRB_TEST_LOADEDIMPORTER_H

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "../../fuzz/FuzzHarness.h"
#include <vemra/PluginLister.h>

namespace vmrbtest {

/// Loads the built plug-in into the test program, as a host does, unless its
/// importer is registered already; quiets the host's logs. Whether the
/// importer is there afterwards.
inline bool loadImporterPlugin() {
  vmrbfuzz::silenceHostLogs();
#ifdef VMRB_PLUGIN_FILE
  if (!vmr::PluginLister::pluginExists(vmrbfuzz::importerName()))
    dlopen(VMRB_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
#endif
  return vmr::PluginLister::pluginExists(vmrbfuzz::importerName());
}

/// Tests that import through the registry, as the fuzz harness does; skipped
/// in a build without the plug-in.
class LoadedImporterTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { loadImporterPlugin(); }
  void SetUp() override {
    if (!vmr::PluginLister::pluginExists(vmrbfuzz::importerName()))
      GTEST_SKIP() << "the plug-in library is not part of this build";
  }
};

} // namespace vmrbtest

#endif
