#ifndef RAMULUS_APP_USERERROR_H
#define RAMULUS_APP_USERERROR_H

#include <stdexcept>
#include <string>

// A problem with what the user gave us (a file, an option, a value). The
// command prints its text as one line and exits non-zero; nothing of the
// command's output is left under its final name.
class UserError : public std::runtime_error
{
public:
  explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

#endif
