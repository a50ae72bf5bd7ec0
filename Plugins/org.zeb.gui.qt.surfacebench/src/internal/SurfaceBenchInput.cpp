#include "SurfaceBenchInput.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <system_error>

namespace surfacebench
{

namespace
{
// Skips a UTF-8 byte-order mark at the current position (the start of the
// text); anything else is left unread.
void skipByteOrderMark(std::istream& in)
{
  if (in.peek() != 0xEF)
    return;
  const std::istream::pos_type start = in.tellg();
  char mark[3] = {0, 0, 0};
  in.read(mark, 3);
  if (in.gcount() == 3 && mark[1] == '\xBB' && mark[2] == '\xBF')
    return;
  in.clear();
  if (start != std::istream::pos_type(-1))
    in.seekg(start);
}

bool isSpace(int c)
{
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Buffered characters of a stream, read in large blocks.
class CharSource
{
public:
  explicit CharSource(std::istream& in) : m_In(in), m_Buffer(1 << 20) {}

  /// The next character (0-255), or -1 at the end of the text.
  int peek()
  {
    if (m_Pos == m_End && !refill())
      return -1;
    return static_cast<unsigned char>(m_Buffer[m_Pos]);
  }
  void advance() { ++m_Pos; }
  bool failed() const { return m_Failed; }

private:
  bool refill()
  {
    if (m_AtEnd)
      return false;
    m_In.read(m_Buffer.data(), static_cast<std::streamsize>(m_Buffer.size()));
    m_End = static_cast<std::size_t>(m_In.gcount());
    m_Pos = 0;
    if (m_End == 0)
    {
      m_AtEnd = true;
      m_Failed = m_In.bad();
      return false;
    }
    return true;
  }

  std::istream& m_In;
  std::vector<char> m_Buffer;
  std::size_t m_Pos = 0;
  std::size_t m_End = 0;
  bool m_AtEnd = false;
  bool m_Failed = false;
};

// The C locale for the rare conversions that fall back to strtof (so that a
// process locale with a decimal comma changes nothing).
locale_t cLocale()
{
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

enum class Conversion
{
  Ok,
  NotANumber,
  OutOfRange
};

// Converts the characters a float read collected, the way that read does:
// correctly rounded; text without mantissa digits or an exponent without
// digits is not a number; a value beyond the float range is refused (values
// that underflow are kept, as zero or subnormal).
Conversion convert(const std::string& text, bool mantissa, bool exponentDigits, bool exponent, float& value)
{
  if (!mantissa || (exponent && !exponentDigits))
    return Conversion::NotANumber;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+')
    ++begin;
  const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec == std::errc() && result.ptr == end)
    return Conversion::Ok;
  // Beyond the range of from_chars' answer (overflow or underflow): strtof
  // tells which.
  char* stop = nullptr;
  const float converted = ::strtof_l(text.c_str(), &stop, cLocale());
  if (stop != text.c_str() + text.size())
    return Conversion::NotANumber;
  if (std::isinf(converted))
    return Conversion::OutOfRange;
  value = converted;
  return Conversion::Ok;
}
} // namespace

bool isSafeDataSetName(const std::string& name)
{
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "..";
}

MappingParse parseMapping(std::istream& in, const std::string& folderName)
{
  MappingParse result;
  skipByteOrderMark(in);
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

XyzReadSummary readXyz(std::istream& in, const std::function<bool(const XyzRecord&)>& sink)
{
  XyzReadSummary summary;
  skipByteOrderMark(in);
  CharSource source(in);
  float values[5];
  int filled = 0;
  std::uint64_t valuesOnLine = 0;
  std::string token;
  token.reserve(64);

  const auto endLine = [&summary, &valuesOnLine]() {
    ++summary.lines;
    if (valuesOnLine != 0 && valuesOnLine != 5)
    {
      ++summary.wrongCountLines;
      if (summary.firstWrongCountLine == 0)
        summary.firstWrongCountLine = summary.lines;
    }
    valuesOnLine = 0;
  };
  const auto stopAt = [&summary, &source, &token](XyzStop why) {
    summary.stop = why;
    summary.stopLine = summary.lines + 1;
    // Show the refused token: what was collected and what follows it.
    std::string shown = token.substr(0, 40);
    for (int c = source.peek(); c >= 0 && !isSpace(c) && shown.size() < 40; c = source.peek())
    {
      shown += static_cast<char>(c);
      source.advance();
    }
    summary.stopToken = shown;
  };

  for (;;)
  {
    // White space before the next number; line ends are counted.
    int c = source.peek();
    while (c >= 0 && isSpace(c))
    {
      if (c == '\n')
        endLine();
      source.advance();
      c = source.peek();
    }
    if (c < 0)
    {
      if (source.failed())
      {
        summary.stop = XyzStop::ReadError;
        summary.stopLine = summary.lines + 1;
      }
      break;
    }

    // The characters of one number: sign, digits with at most one decimal
    // point, then an exponent that needs mantissa digits before it.
    token.clear();
    bool mantissa = false;
    bool decimal = false;
    bool exponent = false;
    bool exponentDigits = false;
    if (c == '+' || c == '-')
    {
      token += static_cast<char>(c);
      source.advance();
      c = source.peek();
    }
    while (c >= 0 && token.size() <= XyzMaxTokenLength)
    {
      if (c >= '0' && c <= '9')
      {
        token += static_cast<char>(c);
        if (exponent)
          exponentDigits = true;
        else
          mantissa = true;
      }
      else if (c == '.' && !decimal && !exponent)
      {
        token += '.';
        decimal = true;
      }
      else if ((c == 'e' || c == 'E') && !exponent && mantissa)
      {
        token += 'e';
        exponent = true;
        source.advance();
        c = source.peek();
        if (c == '+' || c == '-')
        {
          token += static_cast<char>(c);
          source.advance();
          c = source.peek();
        }
        continue;
      }
      else
        break;
      source.advance();
      c = source.peek();
    }
    if (token.size() > XyzMaxTokenLength)
    {
      token.clear();
      stopAt(XyzStop::TooLong);
      break;
    }

    float value = 0;
    const Conversion conversion = convert(token, mantissa, exponentDigits, exponent, value);
    if (conversion != Conversion::Ok)
    {
      stopAt(conversion == Conversion::OutOfRange ? XyzStop::OutOfRange : XyzStop::NotANumber);
      break;
    }
    ++valuesOnLine;
    values[filled++] = value;
    if (filled == 5)
    {
      filled = 0;
      ++summary.records;
      if (!sink(XyzRecord{values[0], values[1], values[2], values[3], values[4]}))
      {
        summary.stop = XyzStop::Stopped;
        summary.stopLine = summary.lines + 1;
        return summary;
      }
    }
  }
  // A last line without a line end.
  if (summary.stop == XyzStop::EndOfText && valuesOnLine != 0)
    endLine();
  summary.leftoverValues = static_cast<std::uint64_t>(filled);
  return summary;
}

XyzParse parseXyz(std::istream& in)
{
  XyzParse result;
  const XyzReadSummary summary = readXyz(in, [&result](const XyzRecord& r) {
    result.records.push_back(r);
    return true;
  });
  result.complete = summary.stop == XyzStop::EndOfText;
  return result;
}

std::string describeStop(const XyzReadSummary& summary)
{
  const std::string line = "line " + std::to_string(summary.stopLine) + ": ";
  switch (summary.stop)
  {
  case XyzStop::EndOfText:
    return summary.leftoverValues == 0
             ? "end of file"
             : "end of file (" + std::to_string(summary.leftoverValues) + " number(s) after the last whole record dropped)";
  case XyzStop::NotANumber:
    return line + "\"" + summary.stopToken + "\" is not a number";
  case XyzStop::OutOfRange:
    return line + "\"" + summary.stopToken + "\" is beyond the float range";
  case XyzStop::TooLong:
    return line + "a number longer than " + std::to_string(XyzMaxTokenLength) + " characters";
  case XyzStop::ReadError:
    return line + "read error";
  case XyzStop::Stopped:
    return line + "stopped";
  }
  return "";
}

} // namespace surfacebench
