#ifndef RAMULUS_APP_ARGUMENTS_H
#define RAMULUS_APP_ARGUMENTS_H

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

// The command line of one subcommand: positional arguments and "--name value"
// or "--name" options, checked against the options the subcommand declares.
class Arguments
{
public:
  // `valueOptions` take a value ("--out DIR"), `flagOptions` stand alone.
  Arguments(const std::string& command, int argc, char** argv, const std::set<std::string>& valueOptions,
            const std::set<std::string>& flagOptions);

  const std::vector<std::string>& positional() const { return m_positional; }
  bool has(const std::string& name) const { return m_values.count(name) > 0; }
  bool helpRequested() const { return m_help; }

  std::string text(const std::string& name, const std::string& fallback = std::string()) const;
  std::string required(const std::string& name) const;
  long integer(const std::string& name, long fallback, long minimum, long maximum) const;
  double number(const std::string& name, double fallback) const;
  // "X,Y,Z" as three numbers.
  std::array<double, 3> triple(const std::string& name) const;
  // "A,B,C,..." as whole numbers.
  std::vector<long> integerList(const std::string& name) const;

private:
  std::string m_command;
  std::vector<std::string> m_positional;
  std::map<std::string, std::string> m_values;
  bool m_help = false;
};

#endif
