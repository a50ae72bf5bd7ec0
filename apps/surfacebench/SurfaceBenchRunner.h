#ifndef SURFACEBENCH_RUNNER_H
#define SURFACEBENCH_RUNNER_H

// The headless Surface Bench: runs the validation of the plug-in's view on a
// reference folder from the command line.
//
//   surfacebench [options] <reference folder> [<reconstruction folder>]
//
// Log lines of level 0 go to `out` as "<LEVEL>: <text>", warnings and errors
// to `err`, the progress bar to `err` (redrawn in place on a terminal); the
// summary table to `out`, every skipped data set with its reason and every
// input problem to `err`. Returns the exit code (tools/cli/ExitCode.h): 0
// when every data set found was validated and every result file written, 1
// when nothing was validated (also a folder that does not exist or holds no
// criterion folder), 2 for wrong arguments, 3 when some data sets were
// skipped, 4 when a result file could not be written, 5 when the --report is
// incomplete. `surfacebench --help` documents the input layout.

#include <iosfwd>

namespace surfacebench
{
int runHeadless(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal);
}

#endif
