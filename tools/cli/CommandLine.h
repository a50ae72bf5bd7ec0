#ifndef TOOLS_CLI_COMMANDLINE_H
#define TOOLS_CLI_COMMANDLINE_H

// The command-line layer the tools share, on CLI11. A tool declares each
// option once, with CLI11: its name, value name (type_name), check
// (check(...) with the validators below), default (default_str) and help
// text; the help page, the checks and the messages for mistakes all come from
// that declaration.
//
// Help layout (HelpFormatter):
//
//   usage: PROGRAM POSITIONALS --required VALUE [options]
//
//   The app's description, as written (its first paragraph is the summary
//   shown in a parent's list of commands).
//
//     POSITIONAL         help
//     --name VALUE       help (check; default D)
//
//   Group:                (options of a named group, in declaration order)
//     --other            help
//
//   The app's footer, as written.
//
// Mistakes are thrown as cmdline::Error, one line in the project's wording:
//
//   unknown option '--fast' (see 'ramulus analyze --help')
//   unexpected argument 'x' (see 'ramulus phantom --help')
//   unknown command 'x' (see 'ramulus --help')
//   --out needs a value (see 'ramulus analyze --help')
//   --out is required (see 'ramulus analyze --help')
//   expected SEGMENTATION (see 'ramulus analyze --help')
//   --threads must lie between 1 and 4096, got 0       (a check's complaint)
//
// A tool prints it behind its own name and exits with exitcode::UsageError.

#include <CLI/CLI.hpp>

#include <array>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cmdline
{
// A mistake on the command line. kind() and subject() let a tool word the
// message its own way where its users rely on an older wording.
class Error : public std::runtime_error
{
public:
  enum Kind
  {
    UnknownOption,      // subject: the option as given
    UnexpectedArgument, // subject: the argument
    UnknownCommand,     // subject: the command
    MissingValue,       // subject: the option's name
    MissingArgument,    // subject: the option's or positional's name
    InvalidValue,       // subject: the option's name
  };
  Error(Kind kind, std::string subject, const std::string& message);
  Kind kind() const { return m_kind; }
  const std::string& subject() const { return m_subject; }

private:
  Kind m_kind;
  std::string m_subject;
};

// The help layout above; set on an app before its subcommands are added
// (they inherit it).
class HelpFormatter : public CLI::FormatterBase
{
public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  // "POSITIONALS --required VALUE [options]", or "COMMAND [options]" for an
  // app with subcommands.
  static std::string synopsis(const CLI::App& app);
};

// Makes `app` a tool's command line: HelpFormatter, "-h, --help", and the
// last of an option given twice counts.
void configure(CLI::App& app);

// Parses argv (argv[0] is the program). Returns false when help was asked
// for: the help of the app (or subcommand) it was asked for is then written
// to `out`. Throws Error for every mistake, a check's complaint included;
// an unknown option or argument is reported before anything missing.
bool parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out);

// The same for a tool with one command line: false when the tool is done,
// with `exitCode` set: after the help on standard output
// (exitcode::Success) or after "TOOL: MISTAKE" on standard error
// (exitcode::UsageError).
bool parse(CLI::App& app, int argc, const char* const* argv, int& exitCode);

// The full name of an app: "ramulus analyze".
std::string fullName(const CLI::App& app);

// Checks on an option's text, for Option::check(). Each returns its
// complaint as a phrase that follows the option's name ("must lie between 1
// and 4096, got 0"); the description (shown in the help) is given below.
//
// A whole number from `minimum` to `maximum` ("MIN to MAX").
CLI::Validator wholeNumber(long long minimum, long long maximum);
// A finite number (no description).
CLI::Validator number();
// A finite number that `accepts` takes; `complaint` may hold "{}" for the
// text given.
CLI::Validator numberWhere(std::function<bool(double)> accepts, const std::string& description,
                           const std::string& complaint);
// Three finite numbers "X,Y,Z" (no description).
CLI::Validator triple();
// One number or three "X,Y,Z" (no description), each accepted by `accepts`;
// `complaint` says what each must be ("must be positive").
CLI::Validator oneOrThree(std::function<bool(double)> accepts, const std::string& complaint);
// Whole numbers "A,B,..." (no description).
CLI::Validator wholeNumbers();
// Any text but the empty one.
CLI::Validator nonEmpty();
// One of the names ("a, b or c").
CLI::Validator oneOf(const std::vector<std::string>& names);

// The values of texts the checks above accepted; one number stands for all
// three.
std::array<double, 3> toTriple(const std::string& text);
std::vector<long long> toWholeNumbers(const std::string& text);
}

#endif
