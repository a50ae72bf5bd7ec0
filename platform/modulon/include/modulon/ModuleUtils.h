#ifndef MODULON_MODULEUTILS_H
#define MODULON_MODULEUTILS_H

// Stand-ins for the library file helpers of the module library.

#include "modulon/ModulonExport.h"

#include <string>

namespace modulon
{

// The path of the loaded library (or program) file that contains address;
// empty when it cannot be told.
MODULON_EXPORT std::string GetLibraryPath(const void* address);

// The address of symbol in the already loaded library file at location, or
// null when the file is not loaded or does not define the symbol.
MODULON_EXPORT void* GetSymbol(const std::string& location, const std::string& symbol);

} // namespace modulon

#endif
