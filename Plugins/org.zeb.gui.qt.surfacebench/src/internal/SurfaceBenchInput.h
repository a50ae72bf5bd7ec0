#ifndef SURFACEBENCH_INPUT_H
#define SURFACEBENCH_INPUT_H

// Readers of the text inputs of a validation run: the data-set entries of a
// criterion folder's mapping.csv and the records of a reconstruction file
// (*_result.xyz). Standard library only. Both formats are white-space
// separated tokens; line structure is not interpreted.

#include <istream>
#include <string>
#include <vector>

namespace surfacebench
{

/// One data-set entry of a mapping.csv.
struct MappingEntry
{
  int idInternal = 0;
  int id = 0;
  std::string name;
};

/// Reads mapping.csv tokens: every token equal to `folderName` starts an
/// entry of three more tokens (ID_internal, ID, name); other tokens are
/// skipped. Reading stops at the end of the text or at an entry whose numbers
/// cannot be read (`complete` false then).
struct MappingParse
{
  std::vector<MappingEntry> entries;
  bool complete = true;
};
MappingParse parseMapping(std::istream& in, const std::string& folderName);

/// True when a data-set name may become part of a path: not empty, no "/",
/// no "\" and no "..".
bool isSafeDataSetName(const std::string& name);

/// One record of a reconstruction file: image coordinates and point.
struct XyzRecord
{
  float u, v, x, y, z;
};
/// Reads records of five numbers until the text ends or a number cannot be
/// read; a record cut short is dropped. `complete` is false when reading
/// stopped at something other than the end of the text.
struct XyzParse
{
  std::vector<XyzRecord> records;
  bool complete = true;
};
XyzParse parseXyz(std::istream& in);

} // namespace surfacebench

#endif
