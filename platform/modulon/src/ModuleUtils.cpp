#include "modulon/ModuleUtils.h"

#include <dlfcn.h>

namespace modulon
{

std::string GetLibraryPath(const void* address)
{
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  return std::string(info.dli_fname);
}

void* GetSymbol(const std::string& location, const std::string& symbol)
{
  if (location.empty() || symbol.empty())
    return nullptr;
  // Only look into a file that is already loaded: never load one for this.
  void* handle = dlopen(location.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr)
    return nullptr;
  void* address = dlsym(handle, symbol.c_str());
  dlclose(handle);
  return address;
}

} // namespace modulon
