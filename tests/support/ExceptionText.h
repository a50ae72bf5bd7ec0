#ifndef RAMULUS_TESTS_SUPPORT_EXCEPTIONTEXT_H
#define RAMULUS_TESTS_SUPPORT_EXCEPTIONTEXT_H

#include <functional>
#include <stdexcept>
#include <string>

namespace support
{
// The text of the std::runtime_error that call throws, or "(no exception)"
// when it returns normally (other exceptions pass through).
inline std::string messageOf(const std::function<void()>& call)
{
  try
  {
    call();
  }
  catch (const std::runtime_error& e)
  {
    return e.what();
  }
  return "(no exception)";
}
} // namespace support

#endif
