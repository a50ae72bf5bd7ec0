#ifndef RAMULUS_APP_DEMOCOMMAND_H
#define RAMULUS_APP_DEMOCOMMAND_H

#include "Command.h"

// `ramulus demo`: the whole road on a synthetic phantom -- phantom, analyze,
// territories, relabel -- then a picture of the cleaned tree and a table of
// the time each stage took.
class DemoCommand
{
public:
  // `ramulus demo` on the tool's command line; argv is the tool's whole
  // command line (the demo starts itself again under Xvfb without a display).
  static Command declare(CLI::App& tool, int argc, char** argv);
};

#endif
