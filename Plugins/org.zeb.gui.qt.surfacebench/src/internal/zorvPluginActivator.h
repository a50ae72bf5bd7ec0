#ifndef ZORVPLUGINACTIVATOR_H
#define ZORVPLUGINACTIVATOR_H

// The Surface Bench plug-in's activator. The workbench obtains the one
// instance through the library's entry point qt_plugin_instance, finds its
// ctkPluginActivator part through qt_metacast ("ctkPluginActivator" or the
// interface id "org.commontk.pluginfw.pluginactivator"), and calls start once
// the plug-in's manifest and plugin.xml have been read.

#include <ctkPluginActivator.h>

#include <QObject>

namespace zorv
{

class PluginActivator : public QObject, public ctkPluginActivator
{
  Q_OBJECT
  Q_INTERFACES(ctkPluginActivator)

public:
  /// Registers the view class QzorvSurfaceBenchView with the framework under
  /// <symbolic name of the plug-in> + "_" + "QzorvSurfaceBenchView".
  void start(ctkPluginContext* context) override;
  /// Does nothing: the registration stays while the library is loaded.
  void stop(ctkPluginContext* context) override;
};

} // namespace zorv

#endif
