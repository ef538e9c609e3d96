/*
 * Checks the plug-in registry, the parameter list, the base behaviour of plug-ins and importers,
 * and the progress reporters. A factory registers itself while it is being constructed and leaves
 * the registry when destroyed, so most registry tests control its content through the scope of a
 * local factory. The registry is shared by the whole program and also holds one factory built at
 * start-up, which is why tests look for their own names instead of expecting an exact list.
 * Plug-ins made through the registry belong to the caller, while tests of plug-in behaviour build
 * importers directly and register nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <vemra/ImportModule.h>
#include <vemra/Log.h>
#include <vemra/PluginContext.h>
#include <vemra/PluginLister.h>
#include <vemra/ProgressReporter.h>
#include <vemra/WithParameter.h>

using namespace vmr;

namespace {

// The last two fields have defaults, so a test can write just a name and its extensions, as in
// {"Zeta Import", {"zz"}}, and get releases 1.0 and 4.5.
struct Metadata {
  std::string name;
  std::list<std::string> extensions;
  std::string release = "1.0";
  std::string vemraRelease = "4.5";
};

// An importer whose metadata each test chooses.
class TestImport : public ImportModule {
public:
  // The metadata is copied, so a plug-in does not depend on the factory that made it staying
  // alive.
  TestImport(PluginContext *context, const Metadata &metadata)
      : ImportModule(context), metadata(metadata) {}
  std::string name() const override { return metadata.name; }
  std::string group() const override { return "Test"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "01/01/2000"; }
  std::string info() const override { return "imports nothing"; }
  std::string release() const override { return metadata.release; }
  std::string vemraRelease() const override { return metadata.vemraRelease; }
  std::list<std::string> fileExtensions() const override { return metadata.extensions; }
  bool importGraph() override { return false; }
  using WithDependency::addDependency;

private:
  Metadata metadata;
};

// Registers itself on construction, as a plug-in library's global factory does.
class TestFactory : public FactoryInterface {
public:
  // The metadata must be in place before registration, because the plug-in's name can be learnt
  // only from an object made by createPluginObject. The call sits in the constructor body, where
  // the virtual function already resolves to this class.
  explicit TestFactory(Metadata metadata) : metadata(std::move(metadata)) {
    registered = PluginLister::registerPlugin(this);
  }
  Plugin *createPluginObject(PluginContext *context) override {
    return new TestImport(context, metadata);
  }
  Metadata metadata;
  // Keeps the registry's answer, since a constructor cannot return it; false means that the
  // factory was refused.
  bool registered;
};

// A plug-in that is not an importer, registered while the program starts,
// before main and before any other static of this program is guaranteed built.
class TestAlgorithm : public Plugin {
public:
  std::string category() const override { return "Algorithm"; }
  std::string name() const override { return "Static Test Algorithm"; }
  std::string group() const override { return ""; }
  std::string author() const override { return ""; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "2.3"; }
  std::string vemraRelease() const override { return "4.5"; }
};

class StaticFactory : public FactoryInterface {
public:
  StaticFactory() { PluginLister::registerPlugin(this); }
  Plugin *createPluginObject(PluginContext *) override { return new TestAlgorithm; }
};

// Stays registered for the whole run, so name lists and counts in the tests below include its
// plug-in.
StaticFactory staticFactory;

// Captures the warning stream for one test.
class CapturedWarnings {
public:
  CapturedWarnings() { setWarningStream(&captured); }
  // The stream setting is global and must not keep pointing at captured, which is destroyed right
  // after this body. The earlier setting is not restored, so two captures must not overlap.
  ~CapturedWarnings() { setWarningStream(nullptr); }
  std::string text() const { return captured.str(); }

private:
  std::ostringstream captured;
};

bool contains(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(PluginLister, FactoryBuiltAtStartIsRegistered) {
  EXPECT_EQ(PluginLister::factory("Static Test Algorithm"), &staticFactory);
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin("Static Test Algorithm"));
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->category(), "Algorithm");
}

TEST(PluginLister, RegisteredFactoryIsFoundByNameAndListedInOrder) {
  // Zeta is registered before Alpha, so a sorted list cannot simply be the order of registration.
  TestFactory zeta({"Zeta Import", {"zz"}});
  TestFactory alpha({"Alpha Import", {"aa"}});
  ASSERT_TRUE(zeta.registered);
  ASSERT_TRUE(alpha.registered);

  EXPECT_EQ(PluginLister::factory("Alpha Import"), &alpha);
  EXPECT_EQ(PluginLister::factory("Zeta Import"), &zeta);
  EXPECT_TRUE(PluginLister::pluginExists("Zeta Import"));
  // Plug-in names are matched with case, unlike file extensions.
  EXPECT_EQ(PluginLister::factory("alpha import"), nullptr);
  EXPECT_EQ(PluginLister::createPlugin("No Such Import"), nullptr);

  const std::vector<std::string> names = PluginLister::pluginNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(contains(names, "Alpha Import"));
  EXPECT_TRUE(contains(names, "Zeta Import"));
}

TEST(PluginLister, CreatedPluginGetsTheContext) {
  TestFactory factory({"Context Import", {}});
  SilentProgressReporter progress;
  AlgorithmContext context(nullptr, nullptr, &progress);
  std::unique_ptr<Plugin> plugin(PluginLister::createPlugin("Context Import", &context));
  // The progress field belongs to the importer and not to the general plug-in type, so the cast is
  // needed to read what the context handed over.
  ImportModule *importer = dynamic_cast<ImportModule *>(plugin.get());
  ASSERT_NE(importer, nullptr);
  EXPECT_EQ(importer->progress, &progress);
}

TEST(PluginLister, ExtensionLookupIgnoresCaseAndLeadingDot) {
  // One extension is registered plain and the other with a dot and capitals, so both the stored
  // and the asked form have to be normalised. For example, "..ytst" must meet the registered
  // ".YTST", while "xts" and "xtstx" show that a partial match does not count.
  TestFactory factory({"Ext Import", {"xtst", ".YTST"}});
  struct Case {
    const char *asked;
    const char *expected;
  };
  const Case cases[] = {
      {"xtst", "Ext Import"}, {"XTST", "Ext Import"}, {".xTsT", "Ext Import"},
      {"ytst", "Ext Import"}, {"..ytst", "Ext Import"}, {"xts", ""},
      {"xtstx", ""},          {"", ""},                 {".", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PluginLister::pluginForExtension(c.asked), c.expected) << "asked " << c.asked;
}

TEST(PluginLister, DestroyedFactoryIsUnregistered) {
  {
    TestFactory factory({"Short-lived Import", {"sltst"}});
    ASSERT_NE(PluginLister::factory("Short-lived Import"), nullptr);
  }
  // Name, listing, extension and creation are checked separately, because an entry left behind in
  // one of these lookups would point to a destroyed factory.
  EXPECT_EQ(PluginLister::factory("Short-lived Import"), nullptr);
  EXPECT_FALSE(contains(PluginLister::pluginNames(), "Short-lived Import"));
  EXPECT_EQ(PluginLister::pluginForExtension("sltst"), "");
  EXPECT_EQ(PluginLister::createPlugin("Short-lived Import"), nullptr);
}

// The destructor of the refused factory also runs while the name is taken. Removal must therefore
// go by the factory and not by the name alone, or leaving the inner scope would drop the first
// one.
TEST(PluginLister, SecondFactoryOfANameIsRefusedAndItsDestructionKeepsTheFirst) {
  TestFactory first({"Twin Import", {"first"}});
  CapturedWarnings warnings;
  {
    TestFactory second({"Twin Import", {"second"}});
    EXPECT_FALSE(second.registered);
    const std::string warned = warnings.text();
    EXPECT_NE(warned.find("\"Twin Import\""), std::string::npos);
    // One newline means one warning line for the refusal.
    EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 1);
    // A refused factory must not leave its extensions behind either.
    EXPECT_EQ(PluginLister::pluginForExtension("second"), "");
  }
  EXPECT_EQ(PluginLister::factory("Twin Import"), &first);
  EXPECT_EQ(PluginLister::pluginForExtension("first"), "Twin Import");
}

TEST(PluginLister, RegisteringTheSameFactoryAgainChangesNothing) {
  TestFactory factory({"Again Import", {}});
  CapturedWarnings warnings;
  // The constructor has already registered this factory. The same pointer again counts as success
  // without a warning, whereas a different factory of the same name is refused.
  EXPECT_TRUE(PluginLister::registerPlugin(&factory));
  EXPECT_EQ(warnings.text(), "");
  EXPECT_EQ(PluginLister::factory("Again Import"), &factory);
}

TEST(PluginLister, FactoryThatMakesNothingIsRefused) {
  struct NullFactory : FactoryInterface {
    Plugin *createPluginObject(PluginContext *) override { return nullptr; }
  } factory;
  CapturedWarnings warnings;
  // The count is taken first because the registry is not empty: the factory built at start-up is
  // in it. Neither refused call may change the number.
  const unsigned int before = PluginLister::pluginNames().size();
  EXPECT_FALSE(PluginLister::registerPlugin(&factory));
  EXPECT_FALSE(PluginLister::registerPlugin(nullptr));
  EXPECT_EQ(PluginLister::pluginNames().size(), before);
  EXPECT_NE(warnings.text(), "");
}

TEST(ParameterDescriptionList, AddKeepsDeclarationOrderAndTheFirstOfAName) {
  ParameterDescriptionList list;
  list.add<std::string>("file::filename", "the file", "");
  list.add<int>("depth", "how deep", "3", false, OUT_PARAM);
  // A repeated name is dropped whole, so its type, help, default and direction leave no trace on
  // the first entry. The next name differs by a trailing space and is kept, so four calls give
  // three entries.
  list.add<double>("file::filename", "other help", "x", false, INOUT_PARAM);
  list.add<bool>("file::filename ", "a different name", "true");

  ASSERT_EQ(list.size(), 3u);
  std::vector<std::string> names;
  for (const ParameterDescription &description : list)
    names.push_back(description.getName());
  EXPECT_EQ(names, (std::vector<std::string>{"file::filename", "depth", "file::filename "}));

  const ParameterDescription *file = list.find("file::filename");
  ASSERT_NE(file, nullptr);
  // Type names from typeid vary between compilers, so the expected text is computed here and not
  // written out.
  EXPECT_EQ(file->getTypeName(), typeid(std::string).name());
  EXPECT_EQ(file->getHelp(), "the file");
  EXPECT_EQ(file->getDefaultValue(), "");
  EXPECT_TRUE(file->isMandatory());
  EXPECT_EQ(file->getDirection(), IN_PARAM);

  const ParameterDescription *depth = list.find("depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->getTypeName(), typeid(int).name());
  EXPECT_EQ(depth->getDefaultValue(), "3");
  EXPECT_FALSE(depth->isMandatory());
  EXPECT_EQ(depth->getDirection(), OUT_PARAM);

  EXPECT_EQ(list.find("absent"), nullptr);
}

TEST(ImportModule, NullContextLeavesFieldsNullAndAnswersTheBaseDefaults) {
  TestImport importer(nullptr, {"Defaults Import", {}});
  EXPECT_EQ(importer.graph, nullptr);
  EXPECT_EQ(importer.progress, nullptr);
  EXPECT_EQ(importer.dataSet, nullptr);

  const ImportModule &base = importer;
  // The qualified calls bypass virtual dispatch and reach the base versions, which matters for
  // fileExtensions because the test class overrides it.
  EXPECT_EQ(base.ImportModule::icon(), ":/vemra/gui/icons/32/plugin_import_export.png");
  EXPECT_EQ(base.ImportModule::fileExtensions(), std::list<std::string>());
  EXPECT_EQ(base.Plugin::icon(), ":/vemra/gui/icons/32/plugin.png");
  EXPECT_EQ(base.category(), "Import");
  // The answer is "Import" although group() returns "Test" here, so the two functions are not
  // interchangeable.
  EXPECT_EQ(base.getGroup(), "Import");
  EXPECT_EQ(base.id(), 0);
  EXPECT_EQ(base.programmingLanguage(), "C++");
  EXPECT_TRUE(base.getParameters().empty());
  EXPECT_TRUE(base.getDependencies().empty());
}

TEST(ImportModule, FieldsComeFromAnAlgorithmContextOnly) {
  // These addresses belong to no object; they are compared and must never be dereferenced. Their
  // different values would reveal a graph stored as the wrong pointer.
  Graph *graph = reinterpret_cast<Graph *>(0x1000);
  DataSet *dataSet = reinterpret_cast<DataSet *>(0x2000);
  SilentProgressReporter progress;
  AlgorithmContext context(graph, dataSet, &progress);
  TestImport fromAlgorithmContext(&context, {"Ctx Import", {}});
  EXPECT_EQ(fromAlgorithmContext.graph, graph);
  EXPECT_EQ(fromAlgorithmContext.dataSet, dataSet);
  EXPECT_EQ(fromAlgorithmContext.progress, &progress);

  // A context of the base type carries none of the three pointers, so the importer must recognise
  // the kind of context before reading from it.
  PluginContext otherKind;
  TestImport fromOtherContext(&otherKind, {"Ctx Import", {}});
  EXPECT_EQ(fromOtherContext.graph, nullptr);
  EXPECT_EQ(fromOtherContext.dataSet, nullptr);
  EXPECT_EQ(fromOtherContext.progress, nullptr);
}

TEST(Plugin, DependenciesKeepDeclarationOrder) {
  TestImport importer(nullptr, {"Dep Import", {}});
  importer.addDependency("Layout A", "1.0");
  importer.addDependency("Layout B", "2.1");
  ASSERT_EQ(importer.getDependencies().size(), 2u);
  EXPECT_EQ(importer.getDependencies().front().getFactoryName(), "Layout A");
  EXPECT_EQ(importer.getDependencies().back().getFactoryName(), "Layout B");
  EXPECT_EQ(importer.getDependencies().back().getPluginRelease(), "2.1");
}

TEST(Plugin, ReleaseNumbersAreParsedFromXDotY) {
  struct Case {
    const char *text;
    int major;
    int minor;
  };
  // Each part is read as leading digits and gives 0 when there are none: "2.x" gives 2 and 0, and
  // "v1.5" gives 0 and 5. The minor part starts after the first dot and ends at the next, so
  // "1.2.3" gives 1 and 2. A number too large for int is held at INT_MAX.
  const Case cases[] = {
      {"1.0", 1, 0},        {"4.5", 4, 5},   {"12.34", 12, 34},
      {"3", 3, 0},          {".7", 0, 7},    {"2.x", 2, 0},
      {"1.2.3", 1, 2},      {"abc", 0, 0},   {"", 0, 0},
      {"v1.5", 0, 5},       {"99999999999999.1", INT_MAX, 1},
  };
  for (const Case &c : cases) {
    // The same text serves as both releases, so one row checks both pairs of functions.
    Metadata metadata{"Release Import", {}, c.text, c.text};
    TestImport plugin(nullptr, metadata);
    EXPECT_EQ(plugin.major(), c.major) << c.text;
    EXPECT_EQ(plugin.minor(), c.minor) << c.text;
    EXPECT_EQ(plugin.vemraMajor(), c.major) << c.text;
    EXPECT_EQ(plugin.vemraMinor(), c.minor) << c.text;
  }
}

TEST(ProgressReporter, RecordingReporterRecordsEveryCallInOrder) {
  RecordingProgressReporter progress;
  EXPECT_EQ(progress.errorMessage(), "");
  progress.enablePreview(false);
  progress.setMessage("Loading x...");
  progress.reportError("x: No such file or directory");
  progress.enablePreview(true);
  EXPECT_EQ(progress.errorMessage(), "x: No such file or directory");

  // Asking for the error is itself recorded, so the list begins and ends with errorMessage(),
  // while reading calls() adds no entry.
  const std::vector<std::string> expected = {
      "errorMessage()",
      "enablePreview(false)",
      "setMessage(Loading x...)",
      "reportError(x: No such file or directory)",
      "enablePreview(true)",
      "errorMessage()",
  };
  EXPECT_EQ(progress.calls(), expected);
  progress.clear();
  EXPECT_TRUE(progress.calls().empty());
}

TEST(ProgressReporter, SilentReporterAnswersTheLastError) {
  SilentProgressReporter progress;
  EXPECT_EQ(progress.errorMessage(), "");
  progress.setMessage("Loading x...");
  progress.reportError("first");
  // A later error replaces the earlier one; messages are not joined or queued.
  progress.reportError("second");
  EXPECT_EQ(progress.errorMessage(), "second");
}

} // namespace
