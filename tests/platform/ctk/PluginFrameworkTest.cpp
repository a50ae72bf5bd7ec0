// The plug-in framework stand-in (platform/ctk): Qt 4 plug-in verification
// and the manifest reader.

#include <ctkPluginManifest.h>
#include <ctkPluginVerification.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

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
