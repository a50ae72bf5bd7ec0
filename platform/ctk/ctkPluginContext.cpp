#include "ctkPluginContext.h"

ctkPluginContext::ctkPluginContext(ctkPlugin* plugin) : m_Plugin(plugin)
{
}
