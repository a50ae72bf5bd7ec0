#ifndef CTKPLUGIN_H
#define CTKPLUGIN_H

// A loaded plug-in as the framework describes it to the plug-in itself: its
// symbolic name, its manifest headers and the file it was loaded from.
// Created and owned by the framework (the host); plug-ins only read it.

#include "ctkPluginManifest.h"

#include <QString>

class ctkPlugin
{
public:
  ctkPlugin(const QString& location, const ctkPluginManifest& manifest);

  /// "Plugin-SymbolicName" of the manifest.
  QString getSymbolicName() const;
  /// The manifest entries.
  const ctkPluginManifest& getHeaders() const { return m_Manifest; }
  /// Path of the library file.
  QString getLocation() const { return m_Location; }

private:
  QString m_Location;
  ctkPluginManifest m_Manifest;
};

#endif
