#ifndef SURFACEBENCH_INPUT_H
#define SURFACEBENCH_INPUT_H

// Readers of the text inputs of a validation run: the data-set entries of a
// criterion folder's mapping.csv and the records of a reconstruction file
// (*_result.xyz). Standard library only. Both formats are white-space
// separated tokens; line structure is not interpreted.

#include <cstdint>
#include <functional>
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
/// skipped. A UTF-8 byte-order mark at the start of the text is ignored. Reading stops at the end of the text or at an entry whose numbers
/// cannot be read (`complete` false then).
struct MappingParse
{
  std::vector<MappingEntry> entries;
  bool complete = true;
};
MappingParse parseMapping(std::istream& in, const std::string& folderName);

/// True when a data-set name may become part of a path: not empty, no "/",
/// no "\", and not the path step "..".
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

/// Why reading a reconstruction file stopped.
enum class XyzStop
{
  EndOfText,   ///< the whole text was read
  NotANumber,  ///< a token that is not a float number (e.g. "nan", "x")
  OutOfRange,  ///< a number beyond the float range (e.g. 1e39)
  TooLong,     ///< a number token longer than XyzMaxTokenLength
  ReadError,   ///< the stream failed without reaching its end
  Stopped      ///< the record sink asked to stop
};

/// What streaming a reconstruction file found besides its records.
struct XyzReadSummary
{
  std::uint64_t records = 0;        ///< records of five numbers handed to the sink
  std::uint64_t leftoverValues = 0; ///< numbers after the last whole record (dropped)
  std::uint64_t lines = 0;          ///< lines read (a last line without line end counts)
  /// Lines that hold numbers but not five of them. Records are read across
  /// line ends, so such a line shifts the numbers of every later record.
  std::uint64_t wrongCountLines = 0;
  std::uint64_t firstWrongCountLine = 0; ///< 1-based; 0 when none
  XyzStop stop = XyzStop::EndOfText;
  std::uint64_t stopLine = 0; ///< 1-based line of the token that stopped reading
  std::string stopToken;      ///< that token (at most 40 characters)
};

/// The longest number token read; longer ones stop reading (TooLong), so
/// that no input makes the reader hold more than this.
constexpr std::size_t XyzMaxTokenLength = 1 << 16;

/// Streams the records of a reconstruction file to `sink` in file order,
/// with memory independent of the file size. The numbers are exactly those
/// of reading floats one after another with `operator>>` in the C locale:
/// the same tokens are accepted (no "nan", "inf" or hexadecimal forms, a
/// number ends where its digits end), they are rounded the same way, and
/// reading stops at the first token that such a read refuses (also a
/// number beyond the float range). The last record is kept when its five
/// numbers were read, also without a line end after it. A UTF-8 byte-order
/// mark at the start is skipped. `sink` returns false to stop reading.
XyzReadSummary readXyz(std::istream& in, const std::function<bool(const XyzRecord&)>& sink);

/// One line of text telling why reading stopped, e.g. "end of file" or
/// "line 12: \"nan\" is not a number".
std::string describeStop(const XyzReadSummary& summary);

} // namespace surfacebench

#endif
