// The plug-in library loaded as a host loads it: what it registers while it
// is loaded, and that nothing of it is left once it is unloaded.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <memory>
#include <string>

#include <vemra/ExportModule.h>
#include <vemra/ImportModule.h>
#include <vemra/Plugin.h>
#include <vemra/PluginLister.h>

using ::testing::ElementsAre;

namespace {

// The string belongs to the test binary, not the plug-in, so it can still be used after the
// library is unloaded.
const QString ICON_PATH = QStringLiteral(":/vmrb/vmrb_icon.png");

// Gives an empty array when the resource cannot be opened, so a missing icon fails the size check
// below.
QByteArray readIcon() {
  QFile file(ICON_PATH);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray();
  return file.readAll();
}

TEST(PluginLoad, RegistersItsImporterAndExporterWhileLoaded) {
#ifndef VMRB_PLUGIN_FILE
  GTEST_SKIP() << "the plug-in library is not part of this build";
#else
  // Starting from an empty registry ties the exact list after loading, and the empty one after
  // unloading, to this library alone.
  ASSERT_TRUE(vmr::PluginLister::pluginNames().empty());
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
  // instead of a later call; RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
  void *library = dlopen(VMRB_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  EXPECT_THAT(vmr::PluginLister::pluginNames(), ElementsAre("VMRB Export", "VMRB Import"));
  ASSERT_NE(vmr::PluginLister::factory("VMRB Import"), nullptr);
  EXPECT_EQ(vmr::PluginLister::pluginForExtension("vmrb"), "VMRB Import");
  {
    // The inner block destroys the plug-in before dlclose, while the library's code is still
    // mapped; importer only borrows the pointer.
    std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin("VMRB Import", nullptr));
    auto *importer = dynamic_cast<vmr::ImportModule *>(plugin.get());
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->graph, nullptr);
    EXPECT_EQ(importer->progress, nullptr);
    EXPECT_EQ(importer->dataSet, nullptr);
    EXPECT_EQ(importer->name(), "VMRB Import");
    EXPECT_EQ(importer->group(), "File");
    EXPECT_EQ(importer->category(), "Import");
    EXPECT_EQ(importer->getGroup(), "Import");
    EXPECT_EQ(importer->date(), "13/07/2012");
    EXPECT_EQ(importer->info(), "Reads a graph in Vemra binary format");
    EXPECT_EQ(importer->release(), "1.0");
    EXPECT_EQ(importer->vemraRelease(), "4.5");
    EXPECT_EQ(importer->icon(), ":/vmrb/vmrb_icon.png");
    EXPECT_THAT(importer->fileExtensions(), ElementsAre("vmrb"));
    EXPECT_EQ(importer->getParameters().size(), 1u);
    // With graph still null, the import has to report failure rather than dereference it.
    EXPECT_FALSE(importer->importGraph()) << "nothing to read into";
  }
  EXPECT_EQ(vmr::PluginLister::exportPluginForExtension("vmrb"), "VMRB Export");
  {
    std::unique_ptr<vmr::Plugin> plugin(vmr::PluginLister::createPlugin("VMRB Export", nullptr));
    auto *exporter = dynamic_cast<vmr::ExportModule *>(plugin.get());
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(exporter->graph, nullptr);
    EXPECT_EQ(exporter->group(), "File");
    EXPECT_EQ(exporter->category(), "Export");
    EXPECT_EQ(exporter->icon(), ":/vmrb/vmrb_icon.png");
    EXPECT_THAT(exporter->fileExtensions(), ElementsAre("vmrb"));
  }
  const QByteArray png = readIcon();
  EXPECT_EQ(png.size(), 2818);
  // The hex escape ends at P, which is no hex digit, so the literal holds exactly the eight
  // signature bytes.
  EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));

  // A zero return only means the handle was released; the checks that follow show that the
  // registrations and the icon went with it.
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_TRUE(vmr::PluginLister::pluginNames().empty());
  EXPECT_EQ(vmr::PluginLister::factory("VMRB Import"), nullptr);
  EXPECT_EQ(vmr::PluginLister::factory("VMRB Export"), nullptr);
  EXPECT_FALSE(QFile::exists(ICON_PATH));
#endif
}

} // namespace
