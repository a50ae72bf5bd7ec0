#include "CheckedFile.h"

#include "OutputSet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

WriteError::WriteError(const std::string& path, int error)
  : OutputError("cannot write '" + OutputSet::displayName(path) + "': " + std::strerror(error)), m_error(error)
{
}

WriteError::WriteError(const std::string& path, const std::string& reason)
  : OutputError("cannot write '" + OutputSet::displayName(path) + "': " + reason), m_error(0)
{
}

namespace CheckedFile
{
Writer::Writer(const std::string& path) : m_path(path)
{
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_fd < 0)
    throw WriteError(path, errno);
}

Writer::~Writer()
{
  if (m_fd >= 0)
    ::close(m_fd);
}

void Writer::append(const void* data, std::size_t size)
{
  const char* p = static_cast<const char*>(data);
  while (size > 0)
  {
    const ssize_t n = ::write(m_fd, p, size);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      throw WriteError(m_path, errno);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    m_written += static_cast<std::size_t>(n);
  }
}

std::size_t Writer::finish()
{
  if (::fsync(m_fd) != 0 && errno != EINVAL)
    throw WriteError(m_path, errno);
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0)
    throw WriteError(m_path, errno);
  return m_written;
}

void write(const std::string& path, const void* data, std::size_t size)
{
  Writer out(path);
  out.append(data, size);
  out.finish();
}

void write(const std::string& path, const std::string& text)
{
  write(path, text.data(), text.size());
}

long long sizeOf(const std::string& path)
{
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error)
  {
    errno = error.value();
    return -1;
  }
  if (!fs::is_regular_file(status))
  {
    errno = EISDIR;
    return -1;
  }
  const std::uintmax_t size = fs::file_size(path, error);
  if (error)
  {
    errno = error.value();
    return -1;
  }
  return static_cast<long long>(size);
}

void sync(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw WriteError(path, errno);
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  if (!ok)
    throw WriteError(path, error);
}

std::string whyCannotWrite(const std::string& path, long long size)
{
  const std::string probe = fs::path(path).replace_filename(".ramulus-probe-" + std::to_string(::getpid())).string();
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return std::strerror(errno);
  const int error = ::posix_fallocate(fd, 0, size > 0 ? size : 1);
  ::close(fd);
  std::error_code removed;
  fs::remove(probe, removed);
  return error == 0 ? std::string() : std::strerror(error);
}
}
