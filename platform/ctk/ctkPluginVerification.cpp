#include "ctkPluginVerification.h"

#include <QStringList>

namespace ctk
{

QString qt4BuildKey()
{
  return QString::fromLatin1(CTK_QT4_BUILD_KEY);
}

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
} // namespace

bool checkQt4VerificationData(const char* text, QString* error)
{
  if (!text)
  {
    return fail(error, "no verification data");
  }
  const QStringList lines = QString::fromLatin1(text).split('\n');
  if (lines.isEmpty() || lines.first() != "pattern=QT_PLUGIN_VERIFICATION_DATA")
  {
    return fail(error, "verification data do not start with the pattern line");
  }
  QString version;
  QString debug;
  QString key;
  bool haveKey = false;
  for (int i = 1; i < lines.size(); ++i)
  {
    const QString& line = lines.at(i);
    if (line.startsWith("version="))
    {
      version = line.mid(8);
    }
    else if (line.startsWith("debug="))
    {
      debug = line.mid(6);
    }
    else if (line.startsWith("buildkey="))
    {
      key = line.mid(9);
      haveKey = true;
    }
  }
  const QStringList parts = version.split('.');
  bool majorOk = false;
  bool minorOk = false;
  const int major = parts.value(0).toInt(&majorOk);
  const int minor = parts.value(1).toInt(&minorOk);
  if (parts.size() != 3 || !majorOk || !minorOk || major != 4 || minor < 0 || minor > 8)
  {
    return fail(error, QString("plug-in built for Qt version \"%1\", not 4.0 to 4.8").arg(version));
  }
  if (debug != "false")
  {
    return fail(error, QString("plug-in debug setting \"%1\" does not match the release build").arg(debug));
  }
  if (!haveKey || key != qt4BuildKey())
  {
    return fail(error, QString("plug-in build key \"%1\" does not match \"%2\"").arg(key, qt4BuildKey()));
  }
  return true;
}

} // namespace ctk
