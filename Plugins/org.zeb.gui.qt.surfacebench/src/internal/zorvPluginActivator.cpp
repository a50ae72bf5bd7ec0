#include "zorvPluginActivator.h"

#include "QzorvSurfaceBenchView.h"

#include <ctkPlugin.h>
#include <ctkPluginContext.h>
#include <trellExtensionType.h>

namespace zorv
{

namespace
{
QObject* createSurfaceBenchView()
{
  return new QzorvSurfaceBenchView;
}

void destroySurfaceBenchView(QObject* view)
{
  delete static_cast<QzorvSurfaceBenchView*>(view);
}
} // namespace

void PluginActivator::start(ctkPluginContext* context)
{
  const QString typeName = context->getPlugin()->getSymbolicName() + "_" + "QzorvSurfaceBenchView";
  trell::ExtensionType::registerType(typeName.toLatin1().constData(), &destroySurfaceBenchView,
                                     &createSurfaceBenchView);
}

void PluginActivator::stop(ctkPluginContext* context)
{
  Q_UNUSED(context)
}

} // namespace zorv
