// The application framework stand-in (platform/trellis): the reader of the
// views extension point in plugin.xml and the registry of extension classes.

#include <trellExtensionType.h>
#include <trellViewExtensions.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QObject>
#include <QString>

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
