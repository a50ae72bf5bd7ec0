#ifndef RAMULUS_APP_COMMAND_H
#define RAMULUS_APP_COMMAND_H

#include <functional>

namespace CLI
{
class App;
}

// A command of the tool as declared on its command line: the subcommand
// (options, checks and help, see tools/cli/CommandLine.h) and what runs it
// once the command line is parsed into the options it is bound to.
struct Command
{
  CLI::App* app = nullptr;
  std::function<int()> run;
};

#endif
