#ifndef WORKBENCHPLUGINFRAMEWORK_H
#define WORKBENCHPLUGINFRAMEWORK_H

// The workbench's plug-in loader. Loading one plug-in library:
//
// 1. the library is loaded and its two Qt 4 entry points are resolved;
//    qt_plugin_query_verification_data must give a text that matches this
//    build (ctk::checkQt4VerificationData);
// 2. the embedded resources the library brought along are found: the new
//    resource root folder holding META-INF/MANIFEST.MF; the manifest's
//    Plugin-SymbolicName must equal that folder's name, and every plug-in the
//    manifest requires (Require-Plugin) must be there (loaded before, or one
//    the host provides itself);
// 3. plugin.xml in the same folder (if any) is read for the declared views;
// 4. qt_plugin_instance gives the activator object; its ctkPluginActivator
//    part (qobject_cast) is started with a context naming the plug-in.
//
// Any failure leaves nothing behind (the library is unloaded) and gives a
// reason. Loaded libraries stay loaded until the process ends; the
// framework's destructor stops the activators (in reverse loading order) and
// deletes the activator objects. GUI thread only.

#include <ctkPluginManifest.h>
#include <trellViewExtensions.h>

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;
namespace trell
{
class QtViewPart;
}

/// A view declared by a loaded plug-in.
struct WorkbenchDeclaredView
{
  QString pluginSymbolicName;
  /// ":/" + symbolic name: where the plug-in's resources are.
  QString resourceRoot;
  trell::ViewDescriptor view;

  /// The class name the view is registered under:
  /// <symbolic name> + "_" + <class>.
  QString registeredClassName() const;
  /// The view's icon from the plug-in's resources (null icon if none).
  QIcon icon() const;
};

class WorkbenchPluginFramework
{
public:
  /// Plug-ins the host provides itself and that plug-ins may require.
  static QStringList BuiltInPlugins();

  WorkbenchPluginFramework();
  ~WorkbenchPluginFramework();
  WorkbenchPluginFramework(const WorkbenchPluginFramework&) = delete;
  WorkbenchPluginFramework& operator=(const WorkbenchPluginFramework&) = delete;

  /// Loads and starts one plug-in library. False with a reason on failure.
  bool LoadPlugin(const QString& path, QString* error = nullptr);

  /// Loads every library of a folder (in name order). Returns the number
  /// started; each failure adds a line to *errors. A folder that does not
  /// exist is one error.
  int LoadFolder(const QString& folder, QStringList* errors = nullptr);

  int GetNumberOfPlugins() const;
  QString GetSymbolicName(int index) const;
  QString GetLocation(int index) const;
  const ctkPluginManifest& GetManifest(int index) const;
  /// The activator object of a loaded plug-in (as qt_plugin_instance gave it).
  QObject* GetInstance(int index) const;

  /// The views of all loaded plug-ins, in loading and declaration order.
  QList<WorkbenchDeclaredView> GetViews() const;
  /// The declared view with this name or id; false if none.
  bool FindView(const QString& nameOrId, WorkbenchDeclaredView* view) const;

  /// Creates an object of the view's registered class. Null with a reason
  /// when the class is not registered or is not a view part. The caller hands
  /// it back to DestroyView.
  trell::QtViewPart* CreateView(const WorkbenchDeclaredView& view, QString* error = nullptr) const;
  void DestroyView(const WorkbenchDeclaredView& view, trell::QtViewPart* part) const;

private:
  struct Loaded;
  std::vector<std::unique_ptr<Loaded>> m_Plugins;
};

#endif
