#include "Arguments.h"

#include "UserError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
long parseInteger(const std::string& option, const std::string& value)
{
  errno = 0;
  char* end = nullptr;
  const long result = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno == ERANGE)
    throw UserError("--" + option + " expects a whole number, got '" + value + "'");
  return result;
}

double parseNumber(const std::string& option, const std::string& value)
{
  errno = 0;
  char* end = nullptr;
  const double result = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(result))
    throw UserError("--" + option + " expects a number, got '" + value + "'");
  return result;
}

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
}

Arguments::Arguments(const std::string& command, int argc, char** argv,
                     const std::set<std::string>& valueOptions, const std::set<std::string>& flagOptions)
  : m_command(command)
{
  for (int i = 0; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help")
    {
      m_help = true;
      continue;
    }
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
    {
      std::string name = arg.substr(2);
      std::string value;
      bool inlineValue = false;
      const std::size_t eq = name.find('=');
      if (eq != std::string::npos)
      {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inlineValue = true;
      }
      if (valueOptions.count(name))
      {
        if (!inlineValue)
        {
          if (i + 1 >= argc)
            throw UserError("--" + name + " needs a value (see 'ramulus " + command + " --help')");
          value = argv[++i];
        }
        m_values[name] = value;
      }
      else if (flagOptions.count(name) && !inlineValue)
        m_values[name] = "1";
      else
        throw UserError("unknown option '" + arg + "' (see 'ramulus " + command + " --help')");
      continue;
    }
    m_positional.push_back(arg);
  }
}

std::string Arguments::text(const std::string& name, const std::string& fallback) const
{
  auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second;
}

std::string Arguments::required(const std::string& name) const
{
  auto it = m_values.find(name);
  if (it == m_values.end() || it->second.empty())
    throw UserError("--" + name + " is required (see 'ramulus " + m_command + " --help')");
  return it->second;
}

long Arguments::integer(const std::string& name, long fallback, long minimum, long maximum) const
{
  if (!has(name))
    return fallback;
  const long value = parseInteger(name, text(name));
  if (value < minimum || value > maximum)
    throw UserError("--" + name + " must lie between " + std::to_string(minimum) + " and " +
                    std::to_string(maximum) + ", got " + std::to_string(value));
  return value;
}

double Arguments::number(const std::string& name, double fallback) const
{
  return has(name) ? parseNumber(name, text(name)) : fallback;
}

std::array<double, 3> Arguments::triple(const std::string& name) const
{
  const std::vector<std::string> parts = split(text(name));
  if (parts.size() != 3)
    throw UserError("--" + name + " expects three numbers X,Y,Z, got '" + text(name) + "'");
  return {{parseNumber(name, parts[0]), parseNumber(name, parts[1]), parseNumber(name, parts[2])}};
}

std::vector<long> Arguments::integerList(const std::string& name) const
{
  std::vector<long> values;
  for (const std::string& part : split(text(name)))
    values.push_back(parseInteger(name, part));
  if (values.empty())
    throw UserError("--" + name + " expects a list of whole numbers A,B,...");
  return values;
}
