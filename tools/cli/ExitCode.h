#ifndef TOOLS_CLI_EXITCODE_H
#define TOOLS_CLI_EXITCODE_H

// The exit codes of every tool of the project (ramulus, surfacebench,
// workbench, ramulus-phantom, sbdata and the benchmarks' drivers). A script
// can tell from the code alone what went wrong; README.md ("Exit codes")
// documents the same table.
namespace exitcode
{
enum Code : int
{
  // Everything asked for was done and written.
  Success = 0,
  // An input is missing, unreadable or invalid (a file, a folder, the data in
  // it); nothing was produced.
  InputError = 1,
  // The command line is wrong: an unknown command or option, a missing or
  // malformed value, a value outside what the option allows, options that
  // contradict each other. Nothing was written.
  UsageError = 2,
  // Done, but some inputs were skipped (each is named on standard error).
  PartialResult = 3,
  // A result could not be written (folder not writable or in use, disk full,
  // an output name that cannot be used); what an earlier run left is kept.
  OutputError = 4,
  // The run failed on its own account or is incomplete: out of memory, an
  // internal error, an optional report that could not be completed.
  RuntimeFailure = 5,
};
}

#endif
