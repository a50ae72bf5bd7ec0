#include "modulon/ModuleInfo.h"

namespace modulon
{

ModuleInfo::ModuleInfo(const std::string& name_, const std::string& libName_)
  : name(name_), libName(libName_), activatorHook(nullptr), id(0)
{
}

} // namespace modulon
