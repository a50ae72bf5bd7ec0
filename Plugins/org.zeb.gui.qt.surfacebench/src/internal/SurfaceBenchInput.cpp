#include "SurfaceBenchInput.h"

namespace surfacebench
{

bool isSafeDataSetName(const std::string& name)
{
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

MappingParse parseMapping(std::istream& in, const std::string& folderName)
{
  MappingParse result;
  std::string token;
  while (in >> token)
  {
    if (token != folderName)
      continue;
    MappingEntry entry;
    if (!(in >> entry.idInternal >> entry.id >> entry.name))
    {
      result.complete = false;
      break;
    }
    result.entries.push_back(entry);
  }
  return result;
}

XyzParse parseXyz(std::istream& in)
{
  XyzParse result;
  XyzRecord r;
  // A record counts when all five numbers were read, also when the text ends
  // right after the last one (eof set, but no failure).
  while (in >> r.u >> r.v >> r.x >> r.y >> r.z)
    result.records.push_back(r);
  // Reaching the end of the text (also inside a record cut short) is the
  // normal end; stopping anywhere else means a token that is not a number.
  result.complete = in.eof();
  return result;
}

} // namespace surfacebench
