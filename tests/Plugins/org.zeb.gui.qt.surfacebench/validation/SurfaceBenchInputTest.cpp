// The streaming .xyz reader against the plain reading of floats with
// operator>> (the oracle), and what it reports besides the records.
#include "SurfaceBenchInput.h"
#include "SyntheticData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace surfacebench;

namespace
{
// The values read one after another with operator>> until a read fails.
std::vector<float> oracleValues(const std::string& text)
{
  std::istringstream in(text);
  std::vector<float> values;
  float value;
  while (in >> value)
    values.push_back(value);
  return values;
}

std::vector<float> streamedValues(const std::string& text, XyzReadSummary* summary = nullptr)
{
  std::istringstream in(text);
  std::vector<float> values;
  const XyzReadSummary s = readXyz(in, [&values](const XyzRecord& r) {
    values.insert(values.end(), {r.u, r.v, r.x, r.y, r.z});
    return true;
  });
  if (summary)
    *summary = s;
  return values;
}

// Both readers must give the same whole records, bit for bit.
void expectSameAsOracle(const std::string& text)
{
  std::vector<float> expected = oracleValues(text);
  expected.resize(expected.size() / 5 * 5);
  const std::vector<float> got = streamedValues(text);
  ASSERT_EQ(got.size(), expected.size()) << text.substr(0, 200);
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(std::memcmp(&got[i], &expected[i], sizeof(float)), 0)
      << "value " << i << ": " << got[i] << " vs " << expected[i] << " in " << text.substr(0, 200);
}
} // namespace

TEST(XyzStream, ReadsTheSameNumbersAsOperatorExtractionOnTrickyTokens)
{
  const char* tokens[] = {"0", "-0", "+1", "1.", ".5", "-.5", "+.5e1", "1e5", "1E-5", "1.e3", "007", "00.25",
                          "3.4028234e38", "3.4028236e38", "1e39", "-1e39", "1e-39", "1e-46", "1e-50",
                          "0.000000000000000000000000000000000000000000001", "1.17549435e-38",
                          "0.1", "0.30000001", "16777217", "1e+", "1e", "e5", ".", "-", "+", "nan", "inf",
                          "-inf", "0x1p3", "1.5.2", "1e5e3", "2-3", "1,5", "1.5abc", "123456789012345678901234567890",
                          "1e0000000000000000000000005", "-1e-99999", "1e99999", "4.5\xC2\xA0"};
  for (const char* token : tokens)
  {
    // The token first, in the middle and last in a record, with and without
    // a line end after it.
    for (const std::string& text :
         {std::string(token) + " 2 3 4 5\n", "1 2 " + std::string(token) + " 4 5\n6 7 8 9 10\n",
          "1 2 3 4 " + std::string(token), "1\t2\r\n3\v4\f" + std::string(token) + "\n"})
      expectSameAsOracle(text);
  }
}

TEST(XyzStream, ReadsTheSameNumbersAsOperatorExtractionOnRandomTextAcrossBufferBoundaries)
{
  // More than 2 MiB of random numbers in many forms, so that numbers lie
  // across the reader's block boundaries.
  sbdata::Random random(7);
  std::ostringstream text;
  text.precision(9);
  const char* forms[] = {"%.9g", "%.3f", "%e", "%.12E", "%g"};
  char buffer[64];
  while (text.tellp() < (5 << 19))
  {
    const double magnitude = std::pow(10.0, random.uniform() * 20 - 10);
    const double value = (random.uniform() < 0.5 ? -1 : 1) * magnitude;
    std::snprintf(buffer, sizeof buffer, forms[random.next() % 5], value);
    text << buffer << ((random.next() % 5 == 0) ? "\n" : " ");
  }
  expectSameAsOracle(text.str());
  // A stop late in the text.
  expectSameAsOracle(text.str() + " 1 2 nan 4 5 6 7 8 9 10\n");
}

TEST(XyzStream, ReportsRecordsLinesWithTheWrongCountAndWhyReadingStopped)
{
  struct Case
  {
    const char* text;
    std::uint64_t records;
    std::uint64_t wrongLines;
    std::uint64_t firstWrongLine;
    XyzStop stop;
    std::uint64_t stopLine;
    const char* description;
  };
  const Case cases[] = {
    {"1 2 3 4 5\n6 7 8 9 10\n", 2, 0, 0, XyzStop::EndOfText, 0, "end of file"},
    {"1 2 3 4 5\n6 7 8 9\n1 2 3 4 5\n\n", 2, 1, 2, XyzStop::EndOfText, 0,
     "end of file (4 number(s) after the last whole record dropped)"},
    {"1 2 3 4 5\n\n1 2 3 4 5 6\n1 2 3 4\n", 3, 2, 3, XyzStop::EndOfText, 0, "end of file"},
    {"1 2 3 4 5\n1 2 nan 4 5\n", 1, 0, 0, XyzStop::NotANumber, 2, "line 2: \"nan\" is not a number"},
    {"1 2 3 4 5\n1 2 3 4 5\n1 2 1e39 4 5\n", 2, 0, 0, XyzStop::OutOfRange, 3,
     "line 3: \"1e39\" is beyond the float range"},
    {"1 2 3 4 5\n1 2 3 4 -inf", 1, 0, 0, XyzStop::NotANumber, 2, "line 2: \"-inf\" is not a number"},
    {"\xEF\xBB\xBF" "1 2 3 4 5\n", 1, 0, 0, XyzStop::EndOfText, 0, "end of file"}, // byte-order mark
    {"1 2 3 4 5 6 7", 1, 1, 1, XyzStop::EndOfText, 0,
     "end of file (2 number(s) after the last whole record dropped)"},
  };
  for (const Case& c : cases)
  {
    XyzReadSummary summary;
    streamedValues(c.text, &summary);
    EXPECT_EQ(summary.records, c.records) << c.text;
    EXPECT_EQ(summary.wrongCountLines, c.wrongLines) << c.text;
    EXPECT_EQ(summary.firstWrongCountLine, c.firstWrongLine) << c.text;
    EXPECT_EQ(summary.stop, c.stop) << c.text;
    if (c.stop != XyzStop::EndOfText)
    {
      EXPECT_EQ(summary.stopLine, c.stopLine) << c.text;
    }
    EXPECT_EQ(describeStop(summary), c.description) << c.text;
  }
  // A number longer than the token limit stops reading instead of growing.
  XyzReadSummary summary;
  streamedValues("1 2 3 4 5\n" + std::string(XyzMaxTokenLength + 10, '7') + " 2 3 4 5\n", &summary);
  EXPECT_EQ(summary.stop, XyzStop::TooLong);
  EXPECT_EQ(summary.records, 1u);
}

TEST(XyzStream, StopsWhenTheSinkSaysSo)
{
  std::istringstream in("1 2 3 4 5\n6 7 8 9 10\n11 12 13 14 15\n");
  int seen = 0;
  const XyzReadSummary summary = readXyz(in, [&seen](const XyzRecord&) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(summary.stop, XyzStop::Stopped);
}

TEST(MappingParse, IgnoresAByteOrderMark)
{
  std::istringstream in("\xEF\xBB\xBFStereo_SD_d_all 1 2 first\nStereo_SD_d_all 3 4 second\n");
  const MappingParse parsed = parseMapping(in, "Stereo_SD_d_all");
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[0].name, "first");
  // Only at the start: elsewhere the mark is part of a token.
  std::istringstream middle("Stereo_SD_d_all 1 2 first\n\xEF\xBB\xBFStereo_SD_d_all 3 4 second\n");
  EXPECT_EQ(parseMapping(middle, "Stereo_SD_d_all").entries.size(), 1u);
}
