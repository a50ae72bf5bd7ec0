// The command-line layer the tools share: what it parses, the words of its
// mistakes (the tools' users and scripts read them) and the help it makes
// from the declarations.
#include <CommandLine.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// A small tool: one positional, one required option, checked values, a flag.
struct Tool
{
  CLI::App app{"Does a thing.\n\nLonger prose.", "tool"};
  std::string input, out, point;
  long count = 3;
  double fraction = 0.5;
  bool quick = false;
  Tool()
  {
    cmdline::configure(app);
    app.add_option("INPUT", input, "what to read")->required();
    app.add_option("--out", out, "where to write")->required()->type_name("DIR")->check(cmdline::nonEmpty());
    app.add_option("--count", count, "how many")
      ->type_name("N")
      ->check(cmdline::wholeNumber(1, 10))
      ->capture_default_str();
    app.add_option("--fraction", fraction, "a share")
      ->type_name("F")
      ->check(cmdline::numberWhere([](double v) { return v >= 0.0 && v < 1.0; }, "0 <= F < 1",
                                   "must be below 1; got {}"))
      ->group("Tuning");
    app.add_option("--point", point, "a place")->type_name("X,Y,Z")->check(cmdline::triple())->group("Tuning");
    app.add_flag("--quick", quick, "hurry");
  }
  // True when parsed to run; the message of the mistake otherwise ("" for help).
  bool parse(std::vector<std::string> arguments, std::string& message)
  {
    arguments.insert(arguments.begin(), "tool");
    std::vector<const char*> argv;
    for (const std::string& a : arguments)
      argv.push_back(a.c_str());
    std::ostringstream help;
    try
    {
      message.clear();
      return cmdline::parse(app, static_cast<int>(argv.size()), argv.data(), help);
    }
    catch (const cmdline::Error& e)
    {
      message = e.what();
      return false;
    }
  }
};
}

TEST(CommandLine, ReadsValuesInEitherFormTheLastOfTwiceAndNegativeNumbers)
{
  Tool tool;
  std::string message;
  ASSERT_TRUE(tool.parse({"in.nii", "--out=o", "--count", "4", "--count", "7", "--point", "-12.5,40,88", "--quick"},
                         message))
    << message;
  EXPECT_EQ(tool.input, "in.nii");
  EXPECT_EQ(tool.out, "o");
  EXPECT_EQ(tool.count, 7);
  EXPECT_EQ(tool.point, "-12.5,40,88");
  EXPECT_EQ(cmdline::toTriple(tool.point), (std::array<double, 3>{{-12.5, 40.0, 88.0}}));
  EXPECT_TRUE(tool.quick);
  EXPECT_EQ(cmdline::toTriple("2"), (std::array<double, 3>{{2.0, 2.0, 2.0}}));
  EXPECT_EQ(cmdline::toWholeNumbers("3,-1,12"), (std::vector<long long>{3, -1, 12}));
}

TEST(CommandLine, NamesEachMistakeInOneLineAndAnUnknownOptionFirst)
{
  const struct
  {
    std::vector<std::string> arguments;
    const char* message;
    cmdline::Error::Kind kind;
  } cases[] = {
    {{"--fast"}, "unknown option '--fast' (see 'tool --help')", cmdline::Error::UnknownOption},
    {{"in", "--out", "o", "--fast=1"}, "unknown option '--fast' (see 'tool --help')", cmdline::Error::UnknownOption},
    {{"in", "other", "--out", "o"}, "unexpected argument 'other' (see 'tool --help')",
     cmdline::Error::UnexpectedArgument},
    {{}, "expected INPUT (see 'tool --help')", cmdline::Error::MissingArgument},
    {{"in"}, "--out is required (see 'tool --help')", cmdline::Error::MissingArgument},
    {{"in", "--out"}, "--out needs a value (see 'tool --help')", cmdline::Error::MissingValue},
    {{"in", "--out", ""}, "--out needs a value", cmdline::Error::InvalidValue},
    {{"in", "--out", "o", "--count", "11"}, "--count must lie between 1 and 10, got 11", cmdline::Error::InvalidValue},
    {{"in", "--out", "o", "--count", "2.5"}, "--count expects a whole number, got '2.5'", cmdline::Error::InvalidValue},
    {{"in", "--out", "o", "--fraction", "1"}, "--fraction must be below 1; got 1", cmdline::Error::InvalidValue},
    {{"in", "--out", "o", "--fraction", "nan"}, "--fraction expects a number, got 'nan'", cmdline::Error::InvalidValue},
    {{"in", "--out", "o", "--point", "1,2"}, "--point expects three numbers X,Y,Z, got '1,2'",
     cmdline::Error::InvalidValue},
  };
  for (const auto& c : cases)
  {
    Tool tool;
    std::vector<const char*> argv{"tool"};
    for (const std::string& a : c.arguments)
      argv.push_back(a.c_str());
    std::ostringstream help;
    try
    {
      cmdline::parse(tool.app, static_cast<int>(argv.size()), argv.data(), help);
      ADD_FAILURE() << "accepted: " << c.message;
    }
    catch (const cmdline::Error& e)
    {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.kind(), c.kind) << c.message;
    }
  }
}

TEST(CommandLine, HelpComesFromTheDeclarations)
{
  Tool tool;
  std::vector<const char*> argv{"tool", "--help"};
  std::ostringstream help;
  ASSERT_FALSE(cmdline::parse(tool.app, 2, argv.data(), help));
  const std::string text = help.str();
  EXPECT_EQ(text.rfind("usage: tool INPUT --out DIR [options]\n\nDoes a thing.\n\nLonger prose.\n", 0), 0u) << text;
  for (const char* line : {"\n  INPUT ", "\n  --count N ", "how many (1 to 10; default 3)\n",
                           "\nTuning:\n  --fraction F ", "a share (0 <= F < 1)\n", "\n  --quick ", "hurry\n",
                           "\n  -h, --help ", "show this text\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The ungrouped options come before the groups, the help flag last of them.
  EXPECT_LT(text.find("--quick"), text.find("-h, --help"));
  EXPECT_LT(text.find("-h, --help"), text.find("Tuning:"));
}
