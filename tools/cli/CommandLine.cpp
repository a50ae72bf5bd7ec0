#include "CommandLine.h"

#include "ExitCode.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace cmdline
{
namespace
{
const std::size_t Width = 100;     // help lines wrap here
const std::size_t MaxColumn = 28;  // option help starts at most here

// "a,b,,c" -> {"a", "b", "", "c"}; a trailing comma gives an empty last part.
std::vector<std::string> split(const std::string& text)
{
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ','))
    parts.push_back(part);
  if (!text.empty() && text.back() == ',')
    parts.push_back(std::string());
  return parts;
}

bool readWhole(const std::string& text, long long& value)
{
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && errno != ERANGE;
}

bool readNumber(const std::string& text, double& value)
{
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && errno != ERANGE && std::isfinite(value);
}

std::string replaced(std::string text, const std::string& value)
{
  const std::size_t at = text.find("{}");
  if (at != std::string::npos)
    text.replace(at, 2, value);
  return text;
}

// "--out DIR", "-h, --help", "SEGMENTATION"
std::string optionLabel(const CLI::Option& option)
{
  if (option.get_positional())
    return option.get_name(true);
  std::string names;
  for (const std::string& s : option.get_snames())
    names += (names.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames())
    names += (names.empty() ? "--" : ", --") + l;
  if (option.get_type_size() != 0)
  {
    const std::string type = option.get_type_name();
    names += " " + type.substr(0, type.find(':'));
  }
  return names;
}

// The option's help with its check and default: "help (1 to 4096; default 8)".
std::string describe(const CLI::Option& option)
{
  std::string text = option.get_description();
  std::vector<std::string> notes;
  const std::string type = option.get_type_name();
  for (std::size_t at = type.find(':'); at != std::string::npos;)
  {
    const std::size_t next = type.find(':', at + 1);
    notes.push_back(type.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  if (!option.get_default_str().empty())
    notes.push_back("default " + option.get_default_str());
  if (!notes.empty())
  {
    text += text.empty() ? "(" : " (";
    for (std::size_t i = 0; i < notes.size(); ++i)
      text += (i ? "; " : "") + notes[i];
    text += ")";
  }
  return text;
}

// Wraps `text` into lines of at most Width characters, each but the first
// indented by `column`; the first continues a line of `used` characters.
std::string wrapped(const std::string& text, std::size_t column, std::size_t used)
{
  std::string out;
  std::istringstream words(text);
  std::string word;
  std::size_t position = used;
  bool first = true;
  while (words >> word)
  {
    if (!first && position + 1 + word.size() > Width)
    {
      out += "\n" + std::string(column, ' ');
      position = column;
      first = true;
    }
    if (!first)
    {
      out += " ";
      ++position;
    }
    out += word;
    position += word.size();
    first = false;
  }
  return out;
}

std::string optionLines(const std::vector<const CLI::Option*>& options, std::size_t column)
{
  std::string out;
  for (const CLI::Option* option : options)
  {
    const std::string name = "  " + optionLabel(*option);
    const std::string help = describe(*option);
    out += name;
    if (!help.empty() && name.size() + 2 <= column)
      out += std::string(column - name.size(), ' ') + wrapped(help, column, column);
    else if (!help.empty())
      out += "\n" + std::string(column, ' ') + wrapped(help, column, column);
    out += "\n";
  }
  return out;
}

std::string firstParagraph(const std::string& text)
{
  std::string paragraph = text.substr(0, text.find("\n\n"));
  std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
  return paragraph;
}

const CLI::App* selected(const CLI::App& app)
{
  const CLI::App* current = &app;
  while (!current->get_subcommands().empty())
    current = current->get_subcommands().front();
  return current;
}

std::string seeHelp(const CLI::App& app)
{
  return " (see '" + fullName(app) + " --help')";
}

// The first argument that no app of the command line took, and the app it
// was given to.
bool leftover(const CLI::App& app, std::string& argument, const CLI::App*& owner)
{
  const std::vector<std::string> left = app.remaining(false);
  if (!left.empty())
  {
    argument = left.front();
    owner = &app;
    return true;
  }
  for (const CLI::App* sub : app.get_subcommands())
    if (leftover(*sub, argument, owner))
      return true;
  return false;
}

bool looksLikeOption(const std::string& argument)
{
  double value;
  return argument.size() > 1 && argument[0] == '-' && !readNumber(argument, value);
}

Error translate(const CLI::App& app, const CLI::ParseError& error)
{
  const CLI::App& current = *selected(app);
  std::string argument;
  const CLI::App* owner = nullptr;
  if (leftover(app, argument, owner))
  {
    if (looksLikeOption(argument))
    {
      const std::string name = argument.substr(0, argument.find('='));
      return Error(Error::UnknownOption, name, "unknown option '" + name + "'" + seeHelp(*owner));
    }
    if (!owner->get_subcommands(nullptr).empty() && owner->get_subcommands().empty())
      return Error(Error::UnknownCommand, argument, "unknown command '" + argument + "'" + seeHelp(*owner));
    return Error(Error::UnexpectedArgument, argument, "unexpected argument '" + argument + "'" + seeHelp(*owner));
  }
  const std::string what = error.what();
  // CLI11 names the option first: "--out: 1 required TEXT missing",
  // "--threads: <the check's complaint>".
  const std::size_t colon = what.find(": ");
  const std::string name = what.substr(0, colon);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && colon != std::string::npos)
    return Error(Error::MissingValue, name, name + " needs a value" + seeHelp(current));
  if (dynamic_cast<const CLI::ValidationError*>(&error) && colon != std::string::npos)
    return Error(Error::InvalidValue, name, name + " " + what.substr(colon + 2));
  if (dynamic_cast<const CLI::RequiredError*>(&error))
    for (const CLI::App* scope = &current; scope; scope = scope->get_parent())
      for (const CLI::Option* option : scope->get_options())
        if (option->get_required() && option->count() == 0)
        {
          const std::string missing = option->get_positional() ? option->get_name(true) : option->get_name();
          if (option->get_positional())
            return Error(Error::MissingArgument, missing, "expected " + missing + seeHelp(current));
          return Error(Error::MissingArgument, missing, missing + " is required" + seeHelp(current));
        }
  return Error(Error::InvalidValue, std::string(), what + seeHelp(current));
}
}

Error::Error(Kind kind, std::string subject, const std::string& message)
  : std::runtime_error(message), m_kind(kind), m_subject(std::move(subject))
{
}

std::string fullName(const CLI::App& app)
{
  return app.get_parent() ? fullName(*app.get_parent()) + " " + app.get_name() : app.get_name();
}

std::string HelpFormatter::synopsis(const CLI::App& app)
{
  if (!app.get_subcommands(nullptr).empty())
    return "COMMAND [options]";
  std::string text;
  bool optional = false;
  for (const CLI::Option* option : app.get_options())
  {
    if (option == app.get_help_ptr())
      continue;
    if (option->get_positional())
      text += (text.empty() ? "" : " ") +
              (option->get_required() ? option->get_name(true) : "[" + option->get_name(true) + "]");
    else if (option->get_required())
      text += (text.empty() ? "" : " ") + optionLabel(*option);
    else
      optional = true;
  }
  if (optional)
    text += text.empty() ? "[options]" : " [options]";
  return text;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const
{
  std::string out = "usage: " + name + " " + synopsis(*app) + "\n";
  if (!app->get_description().empty())
    out += "\n" + app->get_description() + "\n";

  const std::vector<const CLI::App*> commands = app->get_subcommands(nullptr);
  if (!commands.empty())
  {
    std::size_t column = 0;
    for (const CLI::App* command : commands)
      column = std::max(column, 2 + command->get_name().size() + 1 + synopsis(*command).size() + 2);
    column = std::min(column, MaxColumn + 10);
    out += "\nCommands:\n";
    for (const CLI::App* command : commands)
    {
      std::string line = command->get_name() + " " + synopsis(*command);
      const std::size_t options = line.rfind(" [options]");
      if (options != std::string::npos && options + 10 == line.size())
        line.erase(options);
      out += "  " + line;
      const std::string summary = firstParagraph(command->get_description());
      if (2 + line.size() + 2 <= column)
        out += std::string(column - 2 - line.size(), ' ') + wrapped(summary, column, column) + "\n";
      else
        out += "\n" + std::string(column, ' ') + wrapped(summary, column, column) + "\n";
    }
  }

  // Options by group, groups in the order of their first option; the
  // default group (positionals first, help last) without a heading.
  std::vector<std::string> groups;
  std::vector<const CLI::Option*> all = app->get_options();
  std::stable_partition(all.begin(), all.end(), [](const CLI::Option* o) { return o->get_positional(); });
  std::stable_partition(all.begin(), all.end(), [app](const CLI::Option* o) { return o != app->get_help_ptr(); });
  std::size_t column = 0;
  for (const CLI::Option* option : all)
  {
    if (std::find(groups.begin(), groups.end(), option->get_group()) == groups.end())
      groups.push_back(option->get_group());
    column = std::max(column, 2 + optionLabel(*option).size() + 2);
  }
  column = std::min(column, MaxColumn);
  const std::string defaultGroup = "Options";
  std::stable_partition(groups.begin(), groups.end(), [&](const std::string& g) { return g == defaultGroup; });
  for (const std::string& group : groups)
  {
    std::vector<const CLI::Option*> members;
    for (const CLI::Option* option : all)
      if (option->get_group() == group)
        members.push_back(option);
    out += "\n";
    if (group != defaultGroup)
      out += wrapped(group + ":", 0, 0) + "\n";
    out += optionLines(members, column);
  }
  if (!app->get_footer().empty())
    out += "\n" + app->get_footer() + "\n";
  return out;
}

void configure(CLI::App& app)
{
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "show this text");
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

bool parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out)
{
  try
  {
    app.parse(argc, argv);
    return true;
  }
  catch (const CLI::CallForHelp&)
  {
    out << app.help();
    return false;
  }
  catch (const CLI::ParseError& error)
  {
    throw translate(app, error);
  }
}

bool parse(CLI::App& app, int argc, const char* const* argv, int& exitCode)
{
  try
  {
    exitCode = exitcode::Success;
    return parse(app, argc, argv, std::cout);
  }
  catch (const Error& e)
  {
    std::cerr << app.get_name() << ": " << e.what() << std::endl;
    exitCode = exitcode::UsageError;
    return false;
  }
}

CLI::Validator wholeNumber(long long minimum, long long maximum)
{
  return CLI::Validator(
    [=](std::string& text) -> std::string {
      long long value = 0;
      if (!readWhole(text, value))
        return "expects a whole number, got '" + text + "'";
      if (value < minimum || value > maximum)
        return "must lie between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ", got " +
               std::to_string(value);
      return std::string();
    },
    std::to_string(minimum) + " to " + std::to_string(maximum));
}

CLI::Validator number()
{
  return CLI::Validator(
    [](std::string& text) -> std::string {
      double value = 0.0;
      return readNumber(text, value) ? std::string() : "expects a number, got '" + text + "'";
    },
    std::string());
}

CLI::Validator numberWhere(std::function<bool(double)> accepts, const std::string& description,
                           const std::string& complaint)
{
  return CLI::Validator(
    [=](std::string& text) -> std::string {
      double value = 0.0;
      if (!readNumber(text, value))
        return "expects a number, got '" + text + "'";
      return accepts(value) ? std::string() : replaced(complaint, text);
    },
    description);
}

CLI::Validator triple()
{
  return CLI::Validator(
    [](std::string& text) -> std::string {
      const std::vector<std::string> parts = split(text);
      double value = 0.0;
      if (parts.size() != 3)
        return "expects three numbers X,Y,Z, got '" + text + "'";
      for (const std::string& part : parts)
        if (!readNumber(part, value))
          return "expects a number, got '" + part + "'";
      return std::string();
    },
    std::string());
}

CLI::Validator oneOrThree(std::function<bool(double)> accepts, const std::string& complaint)
{
  return CLI::Validator(
    [=](std::string& text) -> std::string {
      const std::vector<std::string> parts = split(text);
      if (parts.size() != 1 && parts.size() != 3)
        return "expects one number or three X,Y,Z, got '" + text + "'";
      for (const std::string& part : parts)
      {
        double value = 0.0;
        if (!readNumber(part, value))
          return "expects a number, got '" + part + "'";
        if (!accepts(value))
          return replaced(complaint, part);
      }
      return std::string();
    },
    std::string());
}

CLI::Validator wholeNumbers()
{
  return CLI::Validator(
    [](std::string& text) -> std::string {
      const std::vector<std::string> parts = split(text);
      long long value = 0;
      if (parts.empty())
        return "expects a list of whole numbers A,B,...";
      for (const std::string& part : parts)
        if (!readWhole(part, value))
          return "expects a whole number, got '" + part + "'";
      return std::string();
    },
    std::string());
}

CLI::Validator nonEmpty()
{
  return CLI::Validator([](std::string& text) { return text.empty() ? std::string("needs a value") : std::string(); },
                        std::string());
}

CLI::Validator oneOf(const std::vector<std::string>& names)
{
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return CLI::Validator(
    [=](std::string& text) -> std::string {
      return std::find(names.begin(), names.end(), text) != names.end() ? std::string()
                                                                         : "must be " + list + "; got '" + text + "'";
    },
    std::string());
}

std::array<double, 3> toTriple(const std::string& text)
{
  const std::vector<std::string> parts = split(text);
  std::array<double, 3> values{{0.0, 0.0, 0.0}};
  for (std::size_t i = 0; i < 3 && i < parts.size(); ++i)
    readNumber(parts[i], values[i]);
  if (parts.size() == 1)
    values[1] = values[2] = values[0];
  return values;
}

std::vector<long long> toWholeNumbers(const std::string& text)
{
  std::vector<long long> values;
  for (const std::string& part : split(text))
  {
    long long value = 0;
    readWhole(part, value);
    values.push_back(value);
  }
  return values;
}
}
