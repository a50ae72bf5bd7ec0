#ifndef CTKPLUGINMANIFEST_H
#define CTKPLUGINMANIFEST_H

// A plug-in manifest: "Name: value" entries, one a line, in file order.
//
// The reader accepts CR LF and LF line ends, skips empty lines and ignores
// white space around names and values. A line without ':' is an error; the
// entries read so far are kept and the error text names the line.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class ctkPluginManifest
{
public:
  using Entry = QPair<QString, QString>;

  /// Reads manifest text. Returns false (and sets *error, if given) when a
  /// line is not an entry.
  bool read(const QByteArray& text, QString* error = nullptr);

  /// The entries in file order.
  const QList<Entry>& entries() const { return m_Entries; }

  /// Value of the first entry of that name, or a null string.
  QString value(const QString& name) const;
  bool contains(const QString& name) const;

private:
  QList<Entry> m_Entries;
};

#endif
