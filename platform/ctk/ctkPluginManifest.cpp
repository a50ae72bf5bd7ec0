#include "ctkPluginManifest.h"

#include <QList>

bool ctkPluginManifest::read(const QByteArray& text, QString* error)
{
  m_Entries.clear();
  const QList<QByteArray> lines = text.split('\n');
  int number = 0;
  for (QByteArray line : lines)
  {
    ++number;
    if (line.endsWith('\r'))
    {
      line.chop(1);
    }
    if (line.trimmed().isEmpty())
    {
      continue;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
    {
      if (error)
      {
        *error = QString("manifest line %1 is not an entry: %2").arg(number).arg(QString::fromUtf8(line));
      }
      return false;
    }
    m_Entries.append(Entry(QString::fromUtf8(line.left(colon).trimmed()), QString::fromUtf8(line.mid(colon + 1).trimmed())));
  }
  return true;
}

QString ctkPluginManifest::value(const QString& name) const
{
  for (const Entry& entry : m_Entries)
  {
    if (entry.first == name)
    {
      return entry.second;
    }
  }
  return QString();
}

bool ctkPluginManifest::contains(const QString& name) const
{
  for (const Entry& entry : m_Entries)
  {
    if (entry.first == name)
    {
      return true;
    }
  }
  return false;
}
