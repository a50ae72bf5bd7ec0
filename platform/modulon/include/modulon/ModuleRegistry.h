#ifndef MODULON_MODULEREGISTRY_H
#define MODULON_MODULEREGISTRY_H

// Stand-in for the process-wide module registry. Records are registered by
// pointer and stay owned by the module that registered them; a module
// unregisters its record before freeing it. Safe to call from any thread.

#include "modulon/ModuleInfo.h"
#include "modulon/ModulonExport.h"

#include <string>
#include <vector>

namespace modulon
{

class MODULON_EXPORT ModuleRegistry
{
public:
  // Registers info under its name and gives it an id. A second record with a
  // name already registered is refused (false).
  static bool Register(ModuleInfo* info);
  // Removes info if it is registered (false otherwise); info is not freed.
  static bool UnRegister(const ModuleInfo* info);
  // The record registered under name, or null.
  static ModuleInfo* GetModule(const std::string& name);
  static std::vector<ModuleInfo*> GetModules();
};

} // namespace modulon

#endif
