#include "trellViewExtensions.h"

#include <QXmlStreamReader>

namespace trell
{

const char* const ViewsExtensionPoint = "org.trellis.ui.views";

namespace
{
bool fail(QString* error, const QString& reason)
{
  if (error)
  {
    *error = reason;
  }
  return false;
}

// Reads the attribute `version` out of processing-instruction data such as
// version="0.1".
QString piVersion(const QString& data)
{
  QXmlStreamReader pseudo(QString("<x %1/>").arg(data));
  while (!pseudo.atEnd())
  {
    if (pseudo.readNext() == QXmlStreamReader::StartElement)
    {
      return pseudo.attributes().value("version").toString();
    }
  }
  return QString();
}
} // namespace

bool ReadPluginExtensions(const QByteArray& xml, PluginExtensions* result, QString* error)
{
  PluginExtensions extensions;
  QXmlStreamReader reader(xml);
  int depth = 0;
  bool inViewsExtension = false;
  bool sawRoot = false;
  bool ok = true;
  while (ok && !reader.atEnd())
  {
    switch (reader.readNext())
    {
    case QXmlStreamReader::ProcessingInstruction:
      if (reader.processingInstructionTarget() == QLatin1String("Trellis"))
      {
        extensions.trellisVersion = piVersion(reader.processingInstructionData().toString());
      }
      break;
    case QXmlStreamReader::StartElement:
      ++depth;
      if (depth == 1)
      {
        sawRoot = true;
        if (reader.name() != QLatin1String("plugin"))
        {
          ok = fail(error, QString("plugin.xml: root element is <%1>, not <plugin>").arg(reader.name().toString()));
        }
      }
      else if (depth == 2 && reader.name() == QLatin1String("extension"))
      {
        inViewsExtension = reader.attributes().value("point") == QLatin1String(ViewsExtensionPoint);
      }
      else if (depth == 3 && inViewsExtension && reader.name() == QLatin1String("view"))
      {
        const QXmlStreamAttributes attributes = reader.attributes();
        ViewDescriptor view;
        view.id = attributes.value("id").toString();
        view.name = attributes.value("name").toString();
        view.className = attributes.value("class").toString();
        view.icon = attributes.value("icon").toString();
        if (view.id.isEmpty() || view.name.isEmpty() || view.className.isEmpty())
        {
          ok = fail(error, QString("plugin.xml line %1: a view needs id, name and class").arg(reader.lineNumber()));
        }
        else
        {
          extensions.views.append(view);
        }
      }
      break;
    case QXmlStreamReader::EndElement:
      if (depth == 2)
      {
        inViewsExtension = false;
      }
      --depth;
      break;
    default:
      break;
    }
  }
  if (ok && reader.hasError())
  {
    ok = fail(error, QString("plugin.xml line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()));
  }
  if (ok && !sawRoot)
  {
    ok = fail(error, "plugin.xml holds no element");
  }
  if (result)
  {
    *result = extensions;
  }
  return ok;
}

} // namespace trell
