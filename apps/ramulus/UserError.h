#ifndef RAMULUS_APP_USERERROR_H
#define RAMULUS_APP_USERERROR_H

#include <stdexcept>
#include <string>

// A problem with what the user gave us (a file, an option, a value). The
// command prints its text as one line and exits non-zero; nothing of the
// command's output is left under its final name. The kind of problem picks
// the exit code (tools/cli/ExitCode.h): a UserError itself is an input
// error, the two below are the other kinds.
class UserError : public std::runtime_error
{
public:
  explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

// A mistake on the command line that only shows once the options are put
// together (options that contradict each other, a malformed list).
class UsageError : public UserError
{
public:
  explicit UsageError(const std::string& message) : UserError(message) {}
};

// An output that cannot be written: its folder, its name, the disk.
class OutputError : public UserError
{
public:
  explicit OutputError(const std::string& message) : UserError(message) {}
};

#endif
