// The platform pieces the plug-in and the host stand on: Qt 4 verification,
// the manifest and plugin.xml readers, the class registry, and the host's
// data manager and render window following the data storage.

#include "ShellTestSupport.h"

#include <WorkbenchDataManager.h>

#include <QzorvStdMultiWidget.h>
#include <ctkPluginManifest.h>
#include <ctkPluginVerification.h>
#include <trellExtensionType.h>
#include <trellViewExtensions.h>
#include <zorvSurface.h>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

TEST(Qt4Verification, AcceptsOnlyTextsOfACompatibleQt4Build)
{
  const QString key = ctk::qt4BuildKey();
  const struct
  {
    QString text;
    bool accepted;
    const char* reason;
  } cases[] = {
    {CTK_QT4_PLUGIN_VERIFICATION_DATA, true, ""},
    {"pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.6.0\ndebug=false\nbuildkey=" + key, true, ""},
    {"pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.9.0\ndebug=false\nbuildkey=" + key, false, "4.9.0"},
    {"pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=5.15.8\ndebug=false\nbuildkey=" + key, false, "5.15.8"},
    {"pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.8\ndebug=false\nbuildkey=" + key, false, "4.8"},
    {"pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.8.5\ndebug=true\nbuildkey=" + key, false, "debug"},
    {"pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.8.5\ndebug=false\nbuildkey=i386 windows msvc full-config", false,
     "build key"},
    {"pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.8.5\ndebug=false", false, "build key"},
    {"version=4.8.5\npattern=QT_PLUGIN_VERIFICATION_DATA\ndebug=false\nbuildkey=" + key, false, "pattern"},
    {"", false, "pattern"},
  };
  for (const auto& c : cases)
  {
    QString error;
    const QByteArray text = c.text.toLatin1();
    EXPECT_EQ(ctk::checkQt4VerificationData(text.constData(), &error), c.accepted) << text.constData();
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
  }
  EXPECT_FALSE(ctk::checkQt4VerificationData(nullptr));
}

TEST(PluginManifest, ReadsEntriesInOrderWithEitherLineEnd)
{
  for (const QByteArray& text : {QByteArray("A: 1\r\nB-Name:  two words \r\n\r\n"), QByteArray("A: 1\nB-Name: two words\n")})
  {
    ctkPluginManifest manifest;
    ASSERT_TRUE(manifest.read(text));
    ASSERT_EQ(manifest.entries().size(), 2);
    EXPECT_EQ(manifest.entries().at(0), ctkPluginManifest::Entry("A", "1"));
    EXPECT_EQ(manifest.entries().at(1), ctkPluginManifest::Entry("B-Name", "two words"));
    EXPECT_EQ(manifest.value("B-Name"), "two words");
    EXPECT_TRUE(manifest.value("C").isNull());
  }
  ctkPluginManifest broken;
  QString error;
  EXPECT_FALSE(broken.read("A: 1\r\nno colon here\r\n", &error));
  EXPECT_TRUE(error.contains("line 2")) << error.toStdString();
}

TEST(PluginExtensions, ReadsViewsOfTheViewsPointOnly)
{
  const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?Trellis version=\"0.1\"?>\n<plugin>\n"
                         "<extension point=\"org.trellis.ui.editors\"><view id=\"e\" name=\"E\" class=\"E\"/></extension>\n"
                         "<extension point=\"org.trellis.ui.views\">\n"
                         "  <view id=\"a.b\" name=\"A \xC3\xBC\" class=\"ViewA\" icon=\"i.xpm\"/>\n"
                         "  <view id=\"c\" name=\"C\" class=\"ViewC\"/>\n"
                         "</extension></plugin>\n";
  trell::PluginExtensions extensions;
  ASSERT_TRUE(trell::ReadPluginExtensions(xml, &extensions));
  EXPECT_EQ(extensions.trellisVersion, "0.1");
  ASSERT_EQ(extensions.views.size(), 2);
  EXPECT_EQ(extensions.views.at(0).id, "a.b");
  EXPECT_EQ(extensions.views.at(0).name, QString::fromUtf8("A \xC3\xBC"));
  EXPECT_EQ(extensions.views.at(0).className, "ViewA");
  EXPECT_EQ(extensions.views.at(0).icon, "i.xpm");
  EXPECT_EQ(extensions.views.at(1).className, "ViewC");
  EXPECT_TRUE(extensions.views.at(1).icon.isEmpty());

  const struct
  {
    QByteArray xml;
    const char* reason;
  } faults[] = {
    {"<bundle/>", "root element is <bundle>"},
    {"<plugin><extension point=\"org.trellis.ui.views\"><view id=\"x\" name=\"X\"/></extension></plugin>",
     "needs id, name and class"},
    {"<plugin><extension>", "plugin.xml line"},
    {"", "plugin.xml"},
  };
  for (const auto& fault : faults)
  {
    QString error;
    EXPECT_FALSE(trell::ReadPluginExtensions(fault.xml, &extensions, &error)) << fault.xml.constData();
    EXPECT_TRUE(error.contains(fault.reason)) << error.toStdString();
  }
}

namespace
{
int constructed = 0;
QObject* MakeObject()
{
  ++constructed;
  return new QObject;
}
QObject* MakeNamedObject()
{
  QObject* object = new QObject;
  object->setObjectName("second");
  return object;
}
void DeleteObject(QObject* object)
{
  delete object;
}
} // namespace

TEST(ExtensionType, RegistersByNameAndKeepsTheIdWhenRegisteredAgain)
{
  EXPECT_EQ(trell::ExtensionType::registerType("", &DeleteObject, &MakeObject), 0);
  EXPECT_EQ(trell::ExtensionType::registerType("test.Type", nullptr, &MakeObject), 0);
  const int id = trell::ExtensionType::registerType("test.Type", &DeleteObject, &MakeObject);
  ASSERT_NE(id, 0);
  EXPECT_EQ(trell::ExtensionType::type("test.Type"), id);
  EXPECT_STREQ(trell::ExtensionType::typeName(id), "test.Type");
  QObject* object = trell::ExtensionType::construct(id);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(constructed, 1);
  trell::ExtensionType::destroy(id, object);

  EXPECT_EQ(trell::ExtensionType::registerType("test.Type", &DeleteObject, &MakeNamedObject), id);
  object = trell::ExtensionType::construct(id);
  EXPECT_EQ(object->objectName(), "second") << "the newer functions are used";
  trell::ExtensionType::destroy(id, object);

  trell::ExtensionType::unregisterType("test.Type");
  EXPECT_EQ(trell::ExtensionType::type("test.Type"), 0);
  EXPECT_FALSE(trell::ExtensionType::isRegistered(id));
  EXPECT_EQ(trell::ExtensionType::construct(id), nullptr);
  EXPECT_EQ(trell::ExtensionType::typeName(id), nullptr);
  EXPECT_EQ(trell::ExtensionType::type("never.Registered"), 0);
  EXPECT_NE(trell::ExtensionType::registerType("test.Type", &DeleteObject, &MakeObject), id) << "ids are not reused";
  trell::ExtensionType::unregisterType("test.Type");
}

TEST(WorkbenchDisplay, DataManagerAndRenderWindowFollowTheNodesAndTheirVisibility)
{
  auto storage = zorv::DataStorage::New();
  QzorvStdMultiWidget multiWidget;
  multiWidget.SetDataStorage(storage);
  WorkbenchDataManager manager;
  manager.SetDataStorage(storage);

  auto surface = zorv::Surface::New();
  surface->SetVtkPolyData(vtkSmartPointer<vtkPolyData>::New());
  auto node = zorv::DataNode::New();
  node->SetName("first");
  node->SetData(surface);
  node->SetVisibility(false);
  storage->Add(node);
  auto other = zorv::DataNode::New();
  other->SetName("no drawable data");
  storage->Add(other);

  ASSERT_EQ(manager.count(), 2);
  EXPECT_EQ(manager.NodeOf(manager.item(0)), node.GetPointer());
  EXPECT_EQ(manager.item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(multiWidget.GetNumberOfActors(), 1) << "only data the window can draw gets an actor";
  EXPECT_EQ(multiWidget.GetNumberOfVisibleActors(), 0);

  // The user checks the entry: the node and its actor become visible.
  manager.item(0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_EQ(multiWidget.GetNumberOfVisibleActors(), 1);
  // The node is hidden elsewhere: the entry follows.
  node->SetVisibility(false);
  EXPECT_EQ(manager.item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(multiWidget.GetNumberOfVisibleActors(), 0);
  manager.SetAllVisible(true);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_TRUE(other->IsVisible());

  storage->Remove(node);
  EXPECT_EQ(manager.count(), 1);
  EXPECT_EQ(multiWidget.GetNumberOfActors(), 0);
}
