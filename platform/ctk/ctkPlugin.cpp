#include "ctkPlugin.h"

ctkPlugin::ctkPlugin(const QString& location, const ctkPluginManifest& manifest)
  : m_Location(location), m_Manifest(manifest)
{
}

QString ctkPlugin::getSymbolicName() const
{
  return m_Manifest.value("Plugin-SymbolicName");
}
