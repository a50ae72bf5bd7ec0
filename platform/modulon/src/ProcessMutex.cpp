#include "modulon/ProcessMutex.h"

#include <mutex>

namespace modulon
{

MutexHandle CreateProcessMutex()
{
  return new std::mutex();
}

bool WaitForProcessMutex(MutexHandle handle)
{
  if (handle == nullptr)
    return false;
  static_cast<std::mutex*>(handle)->lock();
  return true;
}

bool ReleaseProcessMutex(MutexHandle handle)
{
  if (handle == nullptr)
    return false;
  static_cast<std::mutex*>(handle)->unlock();
  return true;
}

void CloseProcessMutex(MutexHandle handle)
{
  delete static_cast<std::mutex*>(handle);
}

} // namespace modulon
