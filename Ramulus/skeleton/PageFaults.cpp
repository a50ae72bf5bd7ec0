#include "skeleton/PageFaults.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pagefaults
{
namespace
{

std::atomic<bool>& refused()
{
#if defined(__linux__)
  static std::atomic<bool> no{false};
#else
  static std::atomic<bool> no{true};
#endif
  return no;
}

} // namespace

std::size_t pageSize()
{
  static const std::size_t size = [] {
    long s = 4096;
#if defined(__linux__)
    s = sysconf(_SC_PAGESIZE);
#endif
    return s > 0 && (s & (s - 1)) == 0 ? std::size_t(s) : std::size_t(4096);
  }();
  return size;
}

bool available() { return !refused().load(std::memory_order_relaxed); }

void fillForWriting(void* data, std::size_t bytes)
{
#if defined(__linux__)
#if !defined(MADV_POPULATE_WRITE)
  const int MADV_POPULATE_WRITE = 23; // Linux 5.14 and later
#endif
  if (!available() || data == nullptr)
    return;
  const std::uintptr_t page = pageSize();
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
  if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) != 0 &&
      errno == EINVAL)
    refused().store(true, std::memory_order_relaxed);
#else
  (void)data;
  (void)bytes;
#endif
}

} // namespace pagefaults
