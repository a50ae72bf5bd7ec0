#include "Progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
std::string bar(int filled)
{
  return "[" + std::string(filled, '#') + std::string(40 - filled, ' ') + "]";
}
} // namespace

TEST(ProgressCounts, AreOneLineEachInALogAndOneRedrawnLineOnATerminal)
{
  std::ostringstream log;
  {
    Progress progress(log, false);
    progress.count(0, 0); // no total: nothing
    progress.count(1, 4);
    progress.count(4, 4);
  }
  EXPECT_EQ(log.str(), bar(10) + " 1/4\n" + bar(40) + " 4/4\n");

  std::ostringstream terminal;
  {
    Progress progress(terminal, true);
    progress.count(1, 3);
    progress.count(2, 3);
    progress.count(3, 3);
  }
  EXPECT_EQ(terminal.str(), "\r\033[K" + bar(13) + " 1/3" + "\r\033[K" + bar(26) + " 2/3" + "\r\033[K" + bar(40) +
                              " 3/3\n");
}

TEST(ProgressSteps, AreShownOnATerminalOnlyAndClearedWhenTheyEnd)
{
  std::ostringstream log;
  {
    Progress progress(log, false);
    ProgressStep step(progress, "reading");
    progress.setFraction(0.5);
  }
  EXPECT_EQ(log.str(), "");

  std::ostringstream terminal;
  {
    Progress progress(terminal, true);
    ProgressStep step(progress, "reading");
  }
  const std::string shown = terminal.str();
  // Drawn at once (the ticker may redraw it meanwhile), then cleared.
  EXPECT_EQ(shown.rfind("\r\033[Kreading ... 0 s", 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
}
