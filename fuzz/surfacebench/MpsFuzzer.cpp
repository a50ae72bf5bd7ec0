// Fuzzes the point-set (.mps) parser: any bytes give a refusal or a point
// set, and a point set written back parses to the same points.
#include "zorvPointSetXml.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  zorv::PointSetXmlData parsed;
  if (!zorv::ParsePointSetXml(reinterpret_cast<const char*>(data), size, parsed))
  {
    if (!parsed.timeSteps.empty())
      std::abort();
    return 0;
  }
  const std::string text = zorv::PointSetXmlText(parsed);
  zorv::PointSetXmlData back;
  if (!zorv::ParsePointSetXml(text.data(), text.size(), back) || back.timeSteps != parsed.timeSteps)
    std::abort();
  return 0;
}
