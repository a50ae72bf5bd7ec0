#include "ctkPluginActivator.h"

ctkPluginActivator::~ctkPluginActivator() = default;
