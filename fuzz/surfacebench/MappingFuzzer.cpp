// Fuzzes the mapping.csv tokenizer: any text gives entries whose names are
// single tokens, and the name check never lets a path step through.
#include "SurfaceBenchInput.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* folder : {"Stereo_SD_d_blood", "Stereo_SD_d_all"})
  {
    std::istringstream in(text);
    const surfacebench::MappingParse parsed = surfacebench::parseMapping(in, folder);
    for (const surfacebench::MappingEntry& entry : parsed.entries)
    {
      if (entry.name.empty() || entry.name.find_first_of(" \t\n\v\f\r") != std::string::npos)
        std::abort();
      if (surfacebench::isSafeDataSetName(entry.name) &&
          (entry.name.find('/') != std::string::npos || entry.name.find('\\') != std::string::npos ||
           entry.name == ".."))
        std::abort();
    }
  }
  return 0;
}
