// The plug-in library as the workbench loads it: its entry points, its
// verification text, its activator and the view class it registers.

#include "ShellTestSupport.h"

#include <ctkPlugin.h>
#include <ctkPluginActivator.h>
#include <ctkPluginContext.h>
#include <trellExtensionType.h>

#include <QLibrary>
#include <QSysInfo>

#include <cstring>

namespace
{
using VerificationFunction = const char* (*)();
using InstanceFunction = QObject* (*)();

const char* const RegisteredViewName = "org.zeb.gui.qt.surfacebench_QzorvSurfaceBenchView";

// The build key, spelled out independently of the plug-in's macros.
QString ExpectedBuildKey()
{
  QString compiler;
#if defined(__clang__)
  compiler = QString("clang-%1").arg(__clang_major__);
#elif defined(__GNUC__)
  compiler = QString("g++-%1").arg(__GNUC__);
#endif
  return QString("%1 linux %2 full-config qt-%3").arg(QSysInfo::buildCpuArchitecture(), compiler, QT_VERSION_STR);
}
} // namespace

TEST(PluginLibrary, ExportsTheTwoQt4EntryPointsAndNothingOfItsInnards)
{
  QLibrary library(SURFACEBENCH_PLUGIN_FILE);
  ASSERT_TRUE(library.load()) << library.errorString().toStdString();
  EXPECT_NE(library.resolve("qt_plugin_instance"), nullptr);
  EXPECT_NE(library.resolve("qt_plugin_query_verification_data"), nullptr);
  // The validation code linked into the library stays inside it.
  EXPECT_EQ(library.resolve("_ZN12surfacebench12WarningTitleE"), nullptr);
}

TEST(PluginLibrary, GivesTheQt4VerificationTextNamingTheQtUsed)
{
  QLibrary library(SURFACEBENCH_PLUGIN_FILE);
  ASSERT_TRUE(library.load());
  auto verification = reinterpret_cast<VerificationFunction>(library.resolve("qt_plugin_query_verification_data"));
  ASSERT_NE(verification, nullptr);
  const QString expected = "pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.8.5\ndebug=false\nbuildkey=" + ExpectedBuildKey();
  EXPECT_EQ(QString::fromLatin1(verification()), expected);
  EXPECT_EQ(verification(), verification()) << "the text lives in static storage";
}

TEST(PluginLibrary, InstanceIsOneActivatorWhileItLivesAndANewOneAfterItsDeletion)
{
  QLibrary library(SURFACEBENCH_PLUGIN_FILE);
  ASSERT_TRUE(library.load());
  auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
  ASSERT_NE(instance, nullptr);
  QObject* first = instance();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->metaObject()->className(), "zorv::PluginActivator");
  EXPECT_EQ(instance(), first);
  delete first;
  QObject* second = instance();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->metaObject()->className(), "zorv::PluginActivator");
  EXPECT_EQ(instance(), second);
  delete second;
}

TEST(PluginActivator, AnswersQtMetacastForItsNamesAndItsInterface)
{
  QLibrary library(SURFACEBENCH_PLUGIN_FILE);
  ASSERT_TRUE(library.load());
  QObject* activator = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"))();
  ASSERT_NE(activator, nullptr);
  // The interface part, found by the language rather than by qt_metacast.
  auto* interfacePart = dynamic_cast<ctkPluginActivator*>(activator);
  ASSERT_NE(interfacePart, nullptr);
  ASSERT_NE(static_cast<void*>(interfacePart), static_cast<void*>(activator))
    << "the interface is a second base, so its part has an address of its own";

  const struct
  {
    const char* name;
    void* expected;
  } cases[] = {
    {"zorv::PluginActivator", activator},
    {"ctkPluginActivator", interfacePart},
    {"org.commontk.pluginfw.pluginactivator", interfacePart},
    {"QObject", activator},
    {"PluginActivator", nullptr},
    {"org.commontk.pluginfw.other", nullptr},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(activator->qt_metacast(c.name), c.expected) << c.name;
  }
  EXPECT_EQ(qobject_cast<ctkPluginActivator*>(activator), interfacePart);
  delete activator;
}

TEST(PluginActivator, StartRegistersTheViewClassUnderSymbolicNameAndClassName)
{
  LoadedSurfaceBench bench;
  ASSERT_TRUE(bench.loaded) << bench.error.toStdString();
  EXPECT_TRUE(trell::ExtensionType::registeredTypeNames().contains(RegisteredViewName));
  const int type = trell::ExtensionType::type(RegisteredViewName);
  ASSERT_NE(type, 0);
  QObject* object = trell::ExtensionType::construct(type);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->metaObject()->className(), "QzorvSurfaceBenchView");
  EXPECT_NE(qobject_cast<QzorvFunctionality*>(object), nullptr);
  EXPECT_NE(qobject_cast<trell::QtViewPart*>(object), nullptr);
  trell::ExtensionType::destroy(type, object);

  // Under another symbolic name the registration follows that name.
  ctkPluginManifest manifest;
  ASSERT_TRUE(manifest.read("Plugin-SymbolicName: org.example.renamed\r\n"));
  ctkPlugin plugin("elsewhere", manifest);
  ctkPluginContext context(&plugin);
  auto* activator = qobject_cast<ctkPluginActivator*>(bench.framework.GetInstance(0));
  ASSERT_NE(activator, nullptr);
  activator->start(&context);
  EXPECT_NE(trell::ExtensionType::type("org.example.renamed_QzorvSurfaceBenchView"), 0);
  activator->stop(&context);
  EXPECT_NE(trell::ExtensionType::type("org.example.renamed_QzorvSurfaceBenchView"), 0) << "stop does nothing";
  trell::ExtensionType::unregisterType("org.example.renamed_QzorvSurfaceBenchView");
}

TEST(WorkbenchPluginFramework, LoadsTheFolderAndListsTheDeclaredView)
{
  WorkbenchPluginFramework framework;
  QStringList errors;
  EXPECT_EQ(framework.LoadFolder(SURFACEBENCH_PLUGIN_DIR, &errors), 1) << errors.join("\n").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  ASSERT_EQ(framework.GetNumberOfPlugins(), 1);
  EXPECT_EQ(framework.GetSymbolicName(0), "org.zeb.gui.qt.surfacebench");
  EXPECT_EQ(framework.GetManifest(0).value("Plugin-Name"), "Surface Bench");
  const QList<WorkbenchDeclaredView> views = framework.GetViews();
  ASSERT_EQ(views.size(), 1);
  EXPECT_EQ(views.at(0).view.id, "org.zorv.views.surfacebench");
  EXPECT_EQ(views.at(0).view.name, "Surface Bench");
  EXPECT_EQ(views.at(0).registeredClassName(), RegisteredViewName);
  EXPECT_FALSE(views.at(0).icon().isNull());
  WorkbenchDeclaredView byId;
  EXPECT_TRUE(framework.FindView("org.zorv.views.surfacebench", &byId));
  EXPECT_EQ(byId.view.name, "Surface Bench");

  // The same library cannot be started twice by one framework.
  QString error;
  EXPECT_FALSE(framework.LoadPlugin(SURFACEBENCH_PLUGIN_FILE, &error));
  EXPECT_TRUE(error.contains("already loaded")) << error.toStdString();
}

TEST(WorkbenchPluginFramework, RefusesLibrariesThatAreNotUsablePlugins)
{
  const struct
  {
    const char* path;
    const char* reason;
  } cases[] = {
    {CTK_LIBRARY_FILE, "not a plug-in"},
    {FAKE_WRONG_VERSION_FILE, "plug-in built for Qt version \"5.15.8\", not 4.0 to 4.8"},
    {FAKE_NO_MANIFEST_FILE, "no embedded META-INF/MANIFEST.MF"},
    {SHELL_TEST_OUTPUT_DIR "/no-such-library.so", "cannot load the library"},
  };
  for (const auto& c : cases)
  {
    WorkbenchPluginFramework framework;
    QString error;
    EXPECT_FALSE(framework.LoadPlugin(c.path, &error)) << c.path;
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    EXPECT_EQ(framework.GetNumberOfPlugins(), 0);
  }
  WorkbenchPluginFramework framework;
  QStringList errors;
  EXPECT_EQ(framework.LoadFolder(SHELL_TEST_OUTPUT_DIR "/no-such-folder", &errors), 0);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains("does not exist"));
}
