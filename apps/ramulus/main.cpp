// ramulus: vessel analysis on image files with the Ramulus library.
#include "AnalyzeCommand.h"
#include "AnnotateCommand.h"
#include "DemoCommand.h"
#include "PhantomCommand.h"
#include "RelabelCommand.h"
#include "TerritoriesCommand.h"
#include "UserError.h"

#include <CommandLine.h>
#include <ExitCode.h>

#include <itkObject.h>
#include <vtkObject.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <vector>

namespace
{
const char* const Description = "Vessel analysis of 3-D images: skeletons, vessel trees, vascular territories.";

const char* const Footer = "Images are read and written in any format ITK knows by its file name extension\n"
                           "(.nii, .nii.gz, .nrrd, .nhdr, .mha, .mhd, ...).\n"
                           "\n"
                           "Run 'ramulus COMMAND --help' for the options of a command. Exit codes: 0 done, 1 an\n"
                           "input is missing or invalid, 2 the command line is wrong, 4 an output cannot be\n"
                           "written, 5 out of memory or an internal error (README.md, \"Exit codes\").";
}

int main(int argc, char** argv)
{
  CLI::App tool(Description, "ramulus");
  cmdline::configure(tool);
  const std::vector<Command> commands = {
    AnalyzeCommand::declare(tool),  TerritoriesCommand::declare(tool), AnnotateCommand::declare(tool),
    RelabelCommand::declare(tool),  PhantomCommand::declare(tool),     DemoCommand::declare(tool, argc, argv),
  };
  // After the commands: CLI11 hands an app's footer down to the subcommands
  // declared after it.
  tool.footer(Footer);

  // "ramulus help" as "ramulus --help"; no command at all is a usage error
  // that shows the overview.
  if (argc == 2 && std::strcmp(argv[1], "help") == 0)
  {
    std::cout << tool.help();
    return exitcode::Success;
  }
  if (argc < 2)
  {
    std::cout << tool.help();
    return exitcode::UsageError;
  }

  try
  {
    if (!cmdline::parse(tool, argc, argv, std::cout))
      return exitcode::Success;
  }
  catch (const cmdline::Error& e)
  {
    const std::vector<CLI::App*> chosen = tool.get_subcommands();
    std::cerr << (chosen.empty() ? std::string("ramulus") : cmdline::fullName(*chosen.front())) << ": " << e.what()
              << "\n";
    return exitcode::UsageError;
  }
  const Command* selected = nullptr;
  for (const Command& c : commands)
    if (c.app->parsed())
      selected = &c;
  if (!selected)
  {
    std::cerr << "ramulus: a command is needed (see 'ramulus --help')\n";
    return exitcode::UsageError;
  }
  const std::string who = "ramulus " + selected->app->get_name() + ": ";

  // A file-size limit makes writes fail with a reason instead of killing us;
  // ITK and VTK print no blocks of their own: failures come as our one line.
  std::signal(SIGXFSZ, SIG_IGN);
  itk::Object::GlobalWarningDisplayOff();
  vtkObject::GlobalWarningDisplayOff();
  try
  {
    return selected->run();
  }
  catch (const UsageError& e)
  {
    std::cerr << who << e.what() << "\n";
    return exitcode::UsageError;
  }
  catch (const OutputError& e)
  {
    std::cerr << who << e.what() << "\n";
    return exitcode::OutputError;
  }
  catch (const UserError& e)
  {
    std::cerr << who << e.what() << "\n";
    return exitcode::InputError;
  }
  catch (const std::bad_alloc&)
  {
    std::cerr << who << "out of memory\n";
    return exitcode::RuntimeFailure;
  }
  catch (const std::exception& e)
  {
    std::cerr << who << e.what() << "\n";
    return exitcode::RuntimeFailure;
  }
}
