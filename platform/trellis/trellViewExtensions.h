#ifndef TRELLVIEWEXTENSIONS_H
#define TRELLVIEWEXTENSIONS_H

// The views extension point "org.trellis.ui.views" as a plug-in declares it
// in its plugin.xml:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <?Trellis version="0.1"?>
//   <plugin>
//     <extension point="org.trellis.ui.views">
//       <view id="..." name="..." class="..." icon="..."/>
//     </extension>
//   </plugin>
//
// The framework creates a declared view by the registered class name
// <symbolic name of the declaring plug-in> + "_" + <class>. Extensions of
// other points are skipped.

#include <QByteArray>
#include <QList>
#include <QString>

namespace trell
{

/// Extension point id of the views.
extern const char* const ViewsExtensionPoint;

/// One declared view.
struct ViewDescriptor
{
  QString id;
  QString name;
  QString className;
  /// Icon path relative to the plug-in's resource root (may be empty).
  QString icon;
};

/// What a plugin.xml declares.
struct PluginExtensions
{
  /// Version given by the Trellis processing instruction (empty if absent).
  QString trellisVersion;
  QList<ViewDescriptor> views;
};

/// Reads a plugin.xml. Returns false with a reason in *error (if given) for
/// text that is not well-formed XML, a root element other than `plugin`, or a
/// view without id, name or class; *result then holds the views read before
/// the fault.
bool ReadPluginExtensions(const QByteArray& xml, PluginExtensions* result, QString* error = nullptr);

} // namespace trell

#endif
