#include "zeblog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

TEST(PseudoStream, HandsOneLineToTheSinkWhenTheStreamEnds)
{
  std::vector<zeblog::LogMessage> lines;
  const zeblog::Sink previous = zeblog::SetSink([&lines](const zeblog::LogMessage& m) { lines.push_back(m); });
  {
    zeblog::PseudoStream stream(2, "file.cpp", 12, "run");
    stream << "Found " << 3 << " valid folders";
    EXPECT_TRUE(lines.empty());
  }
  ZEBLOG_INFO << "second " << 1.5;
  zeblog::SetSink(previous);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 2);
  EXPECT_EQ(lines[0].text, "Found 3 valid folders");
  EXPECT_EQ(lines[0].sourceFile, "file.cpp");
  EXPECT_EQ(lines[0].line, 12);
  EXPECT_EQ(lines[0].function, "run");
  EXPECT_EQ(lines[1].level, 0);
  EXPECT_EQ(lines[1].text, "second 1.5");
}

TEST(PseudoStream, WritesLevelAndTextToTheLogStreamByDefault)
{
  zeblog::SetSink(nullptr);
  std::ostringstream captured;
  std::streambuf* old = std::clog.rdbuf(captured.rdbuf());
  ZEBLOG_ERROR << "Path wrong: x cannot be found";
  zeblog::PseudoStream(7, nullptr, 0, nullptr) << "odd";
  std::clog.rdbuf(old);
  EXPECT_EQ(captured.str(), "ERROR: Path wrong: x cannot be found\nLEVEL7: odd\n");
}

TEST(PseudoStream, SurvivesASinkThatThrows)
{
  const zeblog::Sink previous = zeblog::SetSink([](const zeblog::LogMessage&) { throw 1; });
  EXPECT_NO_THROW(ZEBLOG_WARN << "x");
  zeblog::SetSink(previous);
}
