// The resources the plug-in library embeds: manifest, plugin.xml and icon,
// read through Qt's resource system once the library is loaded.

#include "ShellTestSupport.h"

#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QResource>
#include <QSet>
#include <QXmlStreamReader>

namespace
{
const char* const ManifestPath = ":/org.zeb.gui.qt.surfacebench/META-INF/MANIFEST.MF";
const char* const PluginXmlPath = ":/org.zeb.gui.qt.surfacebench/plugin.xml";
const char* const IconPath = ":/org.zeb.gui.qt.surfacebench/resources/endoscopic3D.xpm";

QByteArray ReadFile(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PluginResources : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
  }
  QLibrary library{SURFACEBENCH_PLUGIN_FILE};
};
} // namespace

TEST_F(PluginResources, AreTheSourceFilesByteForByteAndStoredUncompressed)
{
  const struct
  {
    const char* resource;
    const char* source;
  } cases[] = {
    {ManifestPath, SURFACEBENCH_RESOURCES_DIR "/MANIFEST.MF"},
    {PluginXmlPath, SURFACEBENCH_RESOURCES_DIR "/plugin.xml"},
    {IconPath, SURFACEBENCH_RESOURCES_DIR "/endoscopic3D.xpm"},
  };
  for (const auto& c : cases)
  {
    const QByteArray embedded = ReadFile(c.resource);
    ASSERT_FALSE(embedded.isEmpty()) << c.resource;
    EXPECT_EQ(embedded, ReadFile(c.source)) << c.resource;
    QResource resource(c.resource);
    ASSERT_TRUE(resource.isValid()) << c.resource;
    EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression) << c.resource;
  }
}

TEST_F(PluginResources, ManifestHasTheFiveEntriesInOrderWithCrLfAndAnEmptyLastLine)
{
  const QByteArray manifest = ReadFile(ManifestPath);
  ASSERT_TRUE(manifest.endsWith("\r\n\r\n"));
  EXPECT_EQ(manifest.count('\n'), manifest.count("\r\n")) << "every line ends with CR LF";
  QList<QByteArray> lines = manifest.split('\n');
  ASSERT_EQ(lines.size(), 7); // five entries, the empty line, nothing after the last line end
  EXPECT_EQ(lines.at(0), "Plugin-SymbolicName: org.zeb.gui.qt.surfacebench\r");
  EXPECT_EQ(lines.at(1), "Plugin-Name: Surface Bench\r");
  EXPECT_EQ(lines.at(2), "Require-Plugin: org.zorv.gui.qt.common.legacy\r");
  EXPECT_TRUE(lines.at(3).startsWith("Plugin-Vendor: ")) << lines.at(3).constData();
  EXPECT_EQ(lines.at(4), "Plugin-Version: 0.1\r");
  EXPECT_EQ(lines.at(5), "\r");
  EXPECT_EQ(lines.at(6), "");
}

TEST_F(PluginResources, PluginXmlDeclaresTheViewThroughTheTrellisViewsExtension)
{
  QXmlStreamReader reader(ReadFile(PluginXmlPath));
  QStringList structure;
  while (!reader.atEnd())
  {
    switch (reader.readNext())
    {
    case QXmlStreamReader::StartDocument:
      structure << QString("xml version=%1 encoding=%2")
                     .arg(reader.documentVersion().toString(), reader.documentEncoding().toString());
      break;
    case QXmlStreamReader::ProcessingInstruction:
      structure << QString("pi %1 %2").arg(reader.processingInstructionTarget().toString(),
                                            reader.processingInstructionData().toString());
      break;
    case QXmlStreamReader::StartElement:
    {
      QString element = "<" + reader.name().toString();
      for (const QXmlStreamAttribute& attribute : reader.attributes())
      {
        element += QString(" %1=%2").arg(attribute.name().toString(), attribute.value().toString());
      }
      structure << element;
      break;
    }
    case QXmlStreamReader::EndElement:
      structure << "</" + reader.name().toString();
      break;
    default:
      break;
    }
  }
  ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  const QStringList expected = {
    "xml version=1.0 encoding=UTF-8",
    "pi Trellis version=\"0.1\"",
    "<plugin",
    "<extension point=org.trellis.ui.views",
    "<view id=org.zorv.views.surfacebench name=Surface Bench class=QzorvSurfaceBenchView "
    "icon=resources/endoscopic3D.xpm",
    "</view",
    "</extension",
    "</plugin",
  };
  EXPECT_EQ(structure.join("\n").toStdString(), expected.join("\n").toStdString());
}

TEST_F(PluginResources, IconIs42By35With43ColoursOfTransparentBlackWhiteAndBlues)
{
  const QByteArray xpm = ReadFile(IconPath);
  EXPECT_TRUE(xpm.contains("\"42 35 43 1\"")) << "width, height, colours, characters per pixel";
  const QImage icon(IconPath);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.width(), 42);
  EXPECT_EQ(icon.height(), 35);

  // The palette, as the pixels use it.
  QSet<QRgb> colours;
  for (int y = 0; y < icon.height(); ++y)
  {
    for (int x = 0; x < icon.width(); ++x)
    {
      colours.insert(icon.pixel(x, y));
    }
  }
  ASSERT_EQ(colours.size(), 43);
  int transparent = 0;
  int black = 0;
  int white = 0;
  QList<QRgb> blues;
  for (QRgb colour : colours)
  {
    if (qAlpha(colour) == 0)
      ++transparent;
    else if (colour == qRgb(0, 0, 0))
      ++black;
    else if (colour == qRgb(255, 255, 255))
      ++white;
    else if (qBlue(colour) > qRed(colour) && qBlue(colour) >= qGreen(colour))
      blues << colour;
  }
  EXPECT_EQ(transparent, 1);
  EXPECT_EQ(black, 1);
  EXPECT_EQ(white, 1);
  EXPECT_EQ(blues.size(), 40);
  // From pale to dark.
  int palest = 0;
  int darkest = 255 * 3;
  for (QRgb colour : blues)
  {
    palest = qMax(palest, qRed(colour) + qGreen(colour) + qBlue(colour));
    darkest = qMin(darkest, qRed(colour) + qGreen(colour) + qBlue(colour));
  }
  EXPECT_GT(palest, 600);
  EXPECT_LT(darkest, 150);
  EXPECT_EQ(icon.pixel(0, 0), 0u) << "the corners are background";
}
