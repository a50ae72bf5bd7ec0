#ifndef MODULON_MODULEINFO_H
#define MODULON_MODULEINFO_H

// Stand-in for the module info record of the micro-services module library:
// what a library tells the registry about itself when it is loaded.

#include "modulon/ModulonExport.h"

#include <string>

namespace modulon
{

struct MODULON_EXPORT ModuleInfo
{
  ModuleInfo(const std::string& name_, const std::string& libName_);

  std::string name;      // module name
  std::string libName;   // library name
  std::string location;  // path of the loaded library file
  void* activatorHook;   // the module's activator entry, null when it has none
  long id;               // set by the registry; 0 while unregistered
};

} // namespace modulon

#endif
