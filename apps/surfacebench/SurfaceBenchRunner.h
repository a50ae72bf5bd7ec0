#ifndef SURFACEBENCH_RUNNER_H
#define SURFACEBENCH_RUNNER_H

// The headless Surface Bench: runs the validation of the plug-in's view on a
// reference folder from the command line.
//
//   surfacebench [--rectified] [--save-surfaces] <reference folder> [<reconstruction folder>]
//
// Log lines go to `out` as "<LEVEL>: <text>", warnings and errors to `err`,
// the progress bar to `err` (redrawn in place on a terminal). Returns the
// exit code: 0 after a run, 1 for a folder that does not exist or holds no
// criterion folder, 2 for wrong arguments.

#include <iosfwd>

namespace surfacebench
{
int runHeadless(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal);
}

#endif
