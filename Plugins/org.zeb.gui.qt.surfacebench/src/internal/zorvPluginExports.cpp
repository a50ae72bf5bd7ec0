// The two entry points by which a Qt 4 workbench loads a plug-in library
// (the convention of Qt 4's plug-in export macro, written out by hand since
// the Qt 5 build we compile against has a different plug-in metadata scheme):
//
// - qt_plugin_query_verification_data: the text the loader compares with its
//   own Qt build before it touches anything else in the library;
// - qt_plugin_instance: the plug-in's single root object, the activator,
//   created on the first call and kept in a guarded pointer, so later calls
//   return the same object while it lives (and a new one once the host has
//   deleted it).

#include "zorvPluginActivator.h"

#include <ctkPluginVerification.h>

#include <QPointer>

namespace
{
const char verificationData[] = CTK_QT4_PLUGIN_VERIFICATION_DATA;
} // namespace

extern "C" Q_DECL_EXPORT const char* qt_plugin_query_verification_data()
{
  return verificationData;
}

extern "C" Q_DECL_EXPORT QObject* qt_plugin_instance()
{
  static QPointer<QObject> instance;
  if (!instance)
  {
    instance = new zorv::PluginActivator;
  }
  return instance;
}
