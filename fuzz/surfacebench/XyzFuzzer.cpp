// Fuzzes the reconstruction (.xyz) reader: any text gives whole records, and
// reading the same records written back gives the same records.
#include "SurfaceBenchInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const surfacebench::XyzParse parsed = surfacebench::parseXyz(in);
  std::ostringstream again;
  again.precision(std::numeric_limits<float>::max_digits10);
  for (const surfacebench::XyzRecord& r : parsed.records)
    again << r.u << " " << r.v << " " << r.x << " " << r.y << " " << r.z << "\n";
  std::istringstream back(again.str());
  const surfacebench::XyzParse reread = surfacebench::parseXyz(back);
  if (reread.records.size() != parsed.records.size() || !reread.complete)
    std::abort();
  for (std::size_t i = 0; i < parsed.records.size(); ++i)
    if (std::memcmp(&reread.records[i], &parsed.records[i], sizeof(surfacebench::XyzRecord)) != 0)
      std::abort();
  return 0;
}
