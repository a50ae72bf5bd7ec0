#include "WorkbenchPluginFramework.h"

#include <ctkPlugin.h>
#include <ctkPluginActivator.h>
#include <ctkPluginContext.h>
#include <ctkPluginVerification.h>
#include <trellExtensionType.h>
#include <trellQtViewPart.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QObject>
#include <QSet>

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

QSet<QString> ResourceRoots()
{
  QSet<QString> roots;
  for (const QString& entry : QDir(":/").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
  {
    roots.insert(entry);
  }
  return roots;
}

// The resource folder each library registered when it was first loaded in
// this process. A library loaded before (by an earlier framework) registers
// nothing new when it is loaded again, so its folder is remembered here.
QHash<QString, QString>& KnownResourceRoots()
{
  static QHash<QString, QString> roots;
  return roots;
}

QByteArray ReadResource(const QString& path, bool* found)
{
  QFile file(path);
  *found = file.open(QIODevice::ReadOnly);
  return *found ? file.readAll() : QByteArray();
}

// "a, b;bundle-version=1, c" -> a, b, c
QStringList RequiredPlugins(const QString& value)
{
  QStringList names;
  for (const QString& part : value.split(','))
  {
    const QString name = part.section(';', 0, 0).trimmed();
    if (!name.isEmpty())
    {
      names << name;
    }
  }
  return names;
}
} // namespace

QString WorkbenchDeclaredView::registeredClassName() const
{
  return pluginSymbolicName + "_" + view.className;
}

QIcon WorkbenchDeclaredView::icon() const
{
  if (view.icon.isEmpty())
  {
    return QIcon();
  }
  return QIcon(resourceRoot + "/" + view.icon);
}

struct WorkbenchPluginFramework::Loaded
{
  std::unique_ptr<QLibrary> library;
  QObject* instance = nullptr;
  ctkPluginActivator* activator = nullptr;
  QString resourceRoot;
  ctkPluginManifest manifest;
  trell::PluginExtensions extensions;
  std::unique_ptr<ctkPlugin> plugin;
  std::unique_ptr<ctkPluginContext> context;
};

QStringList WorkbenchPluginFramework::BuiltInPlugins()
{
  // The legacy GUI library (QzorvFunctionality, QzorvStdMultiWidget) is part
  // of the host.
  return QStringList() << "org.zorv.gui.qt.common.legacy";
}

WorkbenchPluginFramework::WorkbenchPluginFramework() = default;

WorkbenchPluginFramework::~WorkbenchPluginFramework()
{
  for (auto it = m_Plugins.rbegin(); it != m_Plugins.rend(); ++it)
  {
    (*it)->activator->stop((*it)->context.get());
  }
  for (auto it = m_Plugins.rbegin(); it != m_Plugins.rend(); ++it)
  {
    delete (*it)->instance;
    // The libraries stay loaded: view classes registered by name may still
    // be referenced, and Qt does not unload a QLibrary when the object dies.
  }
}

bool WorkbenchPluginFramework::LoadPlugin(const QString& path, QString* error)
{
  auto loaded = std::make_unique<Loaded>();
  const QSet<QString> rootsBefore = ResourceRoots();
  loaded->library = std::make_unique<QLibrary>(path);
  QLibrary& library = *loaded->library;
  // QLibrary objects of one file share their state: this tells whether the
  // library was loaded in this process before.
  const bool loadedBefore = library.isLoaded();
  if (!library.load())
  {
    return fail(error, QString("%1: cannot load the library: %2").arg(path, library.errorString()));
  }
  // From here on a failure unloads the library again.
  auto reject = [&](const QString& reason) {
    library.unload();
    return fail(error, QString("%1: %2").arg(path, reason));
  };

  using VerificationFunction = const char* (*)();
  using InstanceFunction = QObject* (*)();
  auto verification = reinterpret_cast<VerificationFunction>(library.resolve("qt_plugin_query_verification_data"));
  auto instanceFunction = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
  if (!verification || !instanceFunction)
  {
    return reject("not a plug-in (qt_plugin_query_verification_data or qt_plugin_instance is missing)");
  }
  QString reason;
  if (!ctk::checkQt4VerificationData(verification(), &reason))
  {
    return reject(reason);
  }

  // The resource folder the library registered when it was loaded: the new
  // folder holding a manifest. A library that was already loaded in this
  // process registered its resources then: its folder is the one remembered
  // from that time or, if it was loaded outside any framework, the one
  // manifest folder no plug-in has claimed.
  const QString canonicalPath = QFileInfo(path).canonicalFilePath();
  QStringList candidates;
  if (KnownResourceRoots().contains(canonicalPath))
  {
    candidates << KnownResourceRoots().value(canonicalPath);
  }
  else
  {
    const QList<QString> claimed = KnownResourceRoots().values();
    for (const QString& root : ResourceRoots())
    {
      const bool isNew = !rootsBefore.contains(root);
      if (QFile::exists(":/" + root + "/META-INF/MANIFEST.MF") &&
          (isNew || (loadedBefore && !claimed.contains(root))))
      {
        candidates << root;
      }
    }
  }
  if (candidates.size() != 1)
  {
    return reject(candidates.isEmpty() ? QString("no embedded META-INF/MANIFEST.MF")
                                       : QString("several embedded manifests (%1)").arg(candidates.join(", ")));
  }
  KnownResourceRoots().insert(canonicalPath, candidates.first());
  loaded->resourceRoot = ":/" + candidates.first();
  bool found = false;
  const QByteArray manifestText = ReadResource(loaded->resourceRoot + "/META-INF/MANIFEST.MF", &found);
  if (!loaded->manifest.read(manifestText, &reason))
  {
    return reject(reason);
  }
  const QString symbolicName = loaded->manifest.value("Plugin-SymbolicName");
  if (symbolicName != candidates.first())
  {
    return reject(QString("the manifest's Plugin-SymbolicName \"%1\" does not name its resource folder \"%2\"")
                    .arg(symbolicName, candidates.first()));
  }
  for (const auto& other : m_Plugins)
  {
    if (other->manifest.value("Plugin-SymbolicName") == symbolicName)
    {
      return reject(QString("a plug-in named %1 is already loaded").arg(symbolicName));
    }
  }
  for (const QString& required : RequiredPlugins(loaded->manifest.value("Require-Plugin")))
  {
    bool available = BuiltInPlugins().contains(required);
    for (const auto& other : m_Plugins)
    {
      available = available || other->manifest.value("Plugin-SymbolicName") == required;
    }
    if (!available)
    {
      return reject(QString("requires the plug-in %1, which is not available").arg(required));
    }
  }

  const QByteArray pluginXml = ReadResource(loaded->resourceRoot + "/plugin.xml", &found);
  if (found && !trell::ReadPluginExtensions(pluginXml, &loaded->extensions, &reason))
  {
    return reject(reason);
  }

  loaded->instance = instanceFunction();
  loaded->activator = qobject_cast<ctkPluginActivator*>(loaded->instance);
  if (!loaded->activator)
  {
    // Delete it while its code is still loaded.
    delete loaded->instance;
    return reject("qt_plugin_instance gives no ctkPluginActivator");
  }
  loaded->plugin = std::make_unique<ctkPlugin>(QFileInfo(path).absoluteFilePath(), loaded->manifest);
  loaded->context = std::make_unique<ctkPluginContext>(loaded->plugin.get());
  loaded->activator->start(loaded->context.get());
  m_Plugins.push_back(std::move(loaded));
  return true;
}

int WorkbenchPluginFramework::LoadFolder(const QString& folder, QStringList* errors)
{
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists())
  {
    if (errors)
    {
      *errors << QString("plug-in folder \"%1\" does not exist").arg(folder);
    }
    return 0;
  }
  int started = 0;
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files, QDir::Name))
  {
    if (!QLibrary::isLibrary(entry.fileName()))
    {
      continue;
    }
    QString error;
    if (LoadPlugin(entry.absoluteFilePath(), &error))
    {
      ++started;
    }
    else if (errors)
    {
      *errors << error;
    }
  }
  return started;
}

int WorkbenchPluginFramework::GetNumberOfPlugins() const
{
  return static_cast<int>(m_Plugins.size());
}

QString WorkbenchPluginFramework::GetSymbolicName(int index) const
{
  return m_Plugins.at(index)->manifest.value("Plugin-SymbolicName");
}

QString WorkbenchPluginFramework::GetLocation(int index) const
{
  return m_Plugins.at(index)->plugin->getLocation();
}

const ctkPluginManifest& WorkbenchPluginFramework::GetManifest(int index) const
{
  return m_Plugins.at(index)->manifest;
}

QObject* WorkbenchPluginFramework::GetInstance(int index) const
{
  return m_Plugins.at(index)->instance;
}

QList<WorkbenchDeclaredView> WorkbenchPluginFramework::GetViews() const
{
  QList<WorkbenchDeclaredView> views;
  for (const auto& loaded : m_Plugins)
  {
    for (const trell::ViewDescriptor& descriptor : loaded->extensions.views)
    {
      WorkbenchDeclaredView view;
      view.pluginSymbolicName = loaded->manifest.value("Plugin-SymbolicName");
      view.resourceRoot = loaded->resourceRoot;
      view.view = descriptor;
      views << view;
    }
  }
  return views;
}

bool WorkbenchPluginFramework::FindView(const QString& nameOrId, WorkbenchDeclaredView* view) const
{
  for (const WorkbenchDeclaredView& candidate : GetViews())
  {
    if (candidate.view.name == nameOrId || candidate.view.id == nameOrId)
    {
      if (view)
      {
        *view = candidate;
      }
      return true;
    }
  }
  return false;
}

trell::QtViewPart* WorkbenchPluginFramework::CreateView(const WorkbenchDeclaredView& view, QString* error) const
{
  const QByteArray name = view.registeredClassName().toLatin1();
  const int type = trell::ExtensionType::type(name.constData());
  if (type == 0)
  {
    fail(error, QString("the view class %1 is not registered").arg(QString::fromLatin1(name)));
    return nullptr;
  }
  QObject* object = trell::ExtensionType::construct(type);
  auto* part = qobject_cast<trell::QtViewPart*>(object);
  if (!part)
  {
    trell::ExtensionType::destroy(type, object);
    fail(error, QString("the class %1 is not a view part").arg(QString::fromLatin1(name)));
    return nullptr;
  }
  return part;
}

void WorkbenchPluginFramework::DestroyView(const WorkbenchDeclaredView& view, trell::QtViewPart* part) const
{
  const QByteArray name = view.registeredClassName().toLatin1();
  trell::ExtensionType::destroy(trell::ExtensionType::type(name.constData()), part);
}
