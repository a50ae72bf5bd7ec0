#ifndef CTKPLUGINACTIVATOR_H
#define CTKPLUGINACTIVATOR_H

// The interface a plug-in's activator implements. The framework calls start
// once the plug-in's resources are readable and stop before it unloads the
// library. Both run on the GUI thread.
//
// An activator is a QObject that also implements this interface; the
// framework finds the interface part through qobject_cast with the interface
// id "org.commontk.pluginfw.pluginactivator" (Q_DECLARE_INTERFACE below).
// Slot order of the virtual operations: destructor, start, stop.

#include <QtPlugin>

class ctkPluginContext;

class ctkPluginActivator
{
public:
  virtual ~ctkPluginActivator();

  /// Called when the plug-in starts. The context stays valid until stop
  /// returns; the activator does not own it.
  virtual void start(ctkPluginContext* context) = 0;

  /// Called when the plug-in stops, with the context given to start.
  virtual void stop(ctkPluginContext* context) = 0;
};

Q_DECLARE_INTERFACE(ctkPluginActivator, "org.commontk.pluginfw.pluginactivator")

#endif
