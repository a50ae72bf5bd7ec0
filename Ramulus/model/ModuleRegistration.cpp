// Registration of the Ramulus library as a module with the Modulon module
// registry.
//
// When the library is loaded, a static initialiser creates the module's info
// record on first use (module name and library name both "Ramulus"),
// publishing it under an unnamed process-wide mutex so that only the first
// creator's record survives; sets the record's location to the path of the
// loaded library file; looks the module's activator symbol up in that file
// (the library defines none, so nothing is found); and registers the record.
// At unload the exit-time handler unregisters the record, deletes it and
// closes the mutex handle. Nothing else in the library depends on Modulon.

#include "modulon/ModuleInfo.h"
#include "modulon/ModuleRegistry.h"
#include "modulon/ModuleUtils.h"
#include "modulon/ProcessMutex.h"

namespace
{
const char* const moduleName = "Ramulus";
const char* const libraryName = "Ramulus";
const char* const activatorSymbol = "_modulon_module_activator_instance_Ramulus";

modulon::ModuleInfo* moduleInfo = nullptr;
modulon::MutexHandle moduleInfoMutex = nullptr;

modulon::ModuleInfo* GetModuleInfo()
{
  if (moduleInfo != nullptr)
    return moduleInfo;
  modulon::ModuleInfo* created = new modulon::ModuleInfo(moduleName, libraryName);
  if (moduleInfoMutex == nullptr)
    moduleInfoMutex = modulon::CreateProcessMutex();
  modulon::WaitForProcessMutex(moduleInfoMutex);
  if (moduleInfo == nullptr)
    moduleInfo = created;
  else
    delete created;
  modulon::ReleaseProcessMutex(moduleInfoMutex);
  return moduleInfo;
}

class ModuleInitializer
{
public:
  ModuleInitializer()
  {
    modulon::ModuleInfo* info = GetModuleInfo();
    info->location = modulon::GetLibraryPath(reinterpret_cast<const void*>(&GetModuleInfo));
    info->activatorHook = modulon::GetSymbol(info->location, activatorSymbol);
    modulon::ModuleRegistry::Register(info);
  }

  ~ModuleInitializer()
  {
    modulon::ModuleRegistry::UnRegister(moduleInfo);
    delete moduleInfo;
    moduleInfo = nullptr;
    modulon::CloseProcessMutex(moduleInfoMutex);
    moduleInfoMutex = nullptr;
  }

  ModuleInitializer(const ModuleInitializer&) = delete;
  ModuleInitializer& operator=(const ModuleInitializer&) = delete;
};

ModuleInitializer moduleInitializer;
} // namespace
