// The plug-in library carries its icon as a compiled-in Qt resource that lives
// exactly as long as the library is loaded.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace {

const QString ICON_PATH = QStringLiteral(":/vmrb/vmrb_icon.png");

bool iconExists() { return QFile::exists(ICON_PATH); }

QByteArray readIcon() {
  QFile file(ICON_PATH);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray();
  return file.readAll();
}

std::uint32_t bigEndian32(const QByteArray& bytes, int at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The library as the host loads it; unloads on request or at the end.
class LoadedPlugin {
public:
  LoadedPlugin() {
#ifdef VMRB_PLUGIN_FILE
    handle_ = dlopen(VMRB_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
      error_ = dlerror();
#endif
  }
  ~LoadedPlugin() { unload(); }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  using ResourceFunction = int (*)();
  ResourceFunction function(const char* name) const {
    return reinterpret_cast<ResourceFunction>(dlsym(handle_, name));
  }
  void unload() {
    if (handle_)
      dlclose(handle_);
    handle_ = nullptr;
  }

private:
  void* handle_ = nullptr;
  std::string error_;
};

class PluginResource : public ::testing::Test {
protected:
  void SetUp() override {
#ifndef VMRB_PLUGIN_FILE
    GTEST_SKIP() << "the plug-in library is not part of this build";
#endif
    ASSERT_FALSE(iconExists()) << "the icon is there before the plug-in is loaded";
  }
};

TEST_F(PluginResource, IconIsThe32By32RgbaPngWhileThePluginIsLoaded) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded()) << plugin.error();

  const QByteArray png = readIcon();
  ASSERT_EQ(png.size(), 2818);
  EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bigEndian32(png, 8), 13u) << "IHDR length";
  EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
  EXPECT_EQ(bigEndian32(png, 16), 32u) << "width";
  EXPECT_EQ(bigEndian32(png, 20), 32u) << "height";
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 6) << "colour type RGBA";
  EXPECT_EQ(png[28], 0) << "interlace";

  plugin.unload();
  EXPECT_FALSE(iconExists());
}

TEST_F(PluginResource, ExportedFunctionsUnregisterAndRegisterTheBundle) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded()) << plugin.error();
  // Qt declares the two functions with C++ linkage: int name().
  const auto init = plugin.function("_Z31qInitResources_VMRBExportImportv");
  const auto cleanup = plugin.function("_Z34qCleanupResources_VMRBExportImportv");
  ASSERT_NE(init, nullptr);
  ASSERT_NE(cleanup, nullptr);

  EXPECT_EQ(cleanup(), 1);
  EXPECT_FALSE(iconExists());
  EXPECT_EQ(init(), 1);
  EXPECT_TRUE(iconExists());

  // The registration made by hand is the one that unloading undoes.
  plugin.unload();
  EXPECT_FALSE(iconExists());
}

} // namespace
