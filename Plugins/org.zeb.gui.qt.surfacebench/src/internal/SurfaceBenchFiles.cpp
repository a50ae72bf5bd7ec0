#include "SurfaceBenchFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace surfacebench
{
namespace
{
// Name prefix of the files written beside a target before the rename.
const char* const TemporaryPrefix = ".sbwrite-";

std::string errorText(int code)
{
  return std::strerror(code);
}

std::string directoryOf(const std::string& path)
{
  const fs::path directory = fs::path(path).parent_path();
  return directory.empty() ? "." : directory.string();
}

std::string fileNameOf(const std::string& path)
{
  return fs::path(path).filename().string();
}

// The path with every symbolic link resolved; false (and the reason) when it
// does not exist or cannot be resolved.
bool resolve(const std::string& path, std::string& resolved, std::string& error)
{
  std::error_code code;
  const fs::path canonical = fs::canonical(path, code);
  if (code)
  {
    error = code.message();
    return false;
  }
  resolved = canonical.string();
  return true;
}

void removeFile(const std::string& path)
{
  std::error_code ignored;
  fs::remove(path, ignored);
}

bool writeAll(int fd, const char* data, std::size_t size)
{
  while (size > 0)
  {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A new, empty file beside `path` (exclusive creation, so nothing planted
// there is followed). Its name is returned in `temporary`.
int createTemporary(const std::string& path, std::string& temporary)
{
  std::string pattern = (fs::path(directoryOf(path)) / (TemporaryPrefix + fileNameOf(path) + "-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd >= 0)
    temporary = name.data();
  return fd;
}

// Replaces `path` by `temporary`; removes `temporary` when that fails.
bool renameOver(const std::string& temporary, const std::string& path, std::string& error)
{
  std::error_code code;
  fs::rename(temporary, path, code);
  if (!code)
    return true;
  error = code.message();
  removeFile(temporary);
  return false;
}

// The mode a newly created file gets (0666 less the umask); mkstemp itself
// creates 0600.
mode_t newFileMode()
{
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Removes files left by writers of `path` that were killed before their
// rename; called with the folder lock held, so no live writer owns one.
void removeLeftovers(const std::string& path)
{
  const std::string prefix = std::string(TemporaryPrefix) + fileNameOf(path) + "-";
  std::error_code error;
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : fs::directory_iterator(directoryOf(path), error))
  {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      stale.push_back(entry.path());
  }
  for (const fs::path& file : stale)
    removeFile(file.string());
}

// The exclusive lock of a folder for the lifetime of the object.
class FolderLock
{
public:
  FolderLock(const std::string& folder, const std::function<void()>& waiting)
  {
    m_Fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_Fd < 0)
    {
      m_Error = errorText(errno);
      return;
    }
    if (::flock(m_Fd, LOCK_EX | LOCK_NB) == 0)
      return;
    if (errno != EWOULDBLOCK)
    {
      m_Error = errorText(errno);
      return;
    }
    if (waiting)
      waiting();
    while (::flock(m_Fd, LOCK_EX) != 0)
      if (errno != EINTR)
      {
        m_Error = errorText(errno);
        return;
      }
  }
  ~FolderLock()
  {
    if (m_Fd >= 0)
      ::close(m_Fd); // releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool locked() const { return m_Fd >= 0 && m_Error.empty(); }
  const std::string& error() const { return m_Error; }

private:
  int m_Fd = -1;
  std::string m_Error;
};
} // namespace

bool isSafeWriteTarget(const std::string& folder, const std::string& path, std::string& error)
{
  // The entry itself, not what a link points to.
  std::error_code code;
  const fs::file_status entry = fs::symlink_status(path, code);
  if (fs::is_symlink(entry))
  {
    error = "it is a symbolic link";
    return false;
  }
  if (fs::is_directory(entry))
  {
    error = "it is a directory";
    return false;
  }
  std::string resolvedFolder, resolvedDirectory;
  if (!resolve(folder, resolvedFolder, error) || !resolve(directoryOf(path), resolvedDirectory, error))
    return false;
  if (resolvedDirectory != resolvedFolder &&
      resolvedDirectory.compare(0, resolvedFolder.size() + 1, resolvedFolder + "/") != 0)
  {
    error = "its folder is a symbolic link to " + resolvedDirectory + ", outside " + resolvedFolder;
    return false;
  }
  return true;
}

bool appendWhole(const std::string& folder, const std::string& path, const std::string& text,
                 const std::function<void()>& waiting, std::string& error)
{
  FolderLock lock(folder, waiting);
  if (!lock.locked())
  {
    error = "the folder cannot be locked: " + lock.error();
    return false;
  }
  if (!isSafeWriteTarget(folder, path, error))
    return false;
  removeLeftovers(path);

  // The earlier content (none when the file does not exist yet).
  mode_t mode = 0;
  std::string earlier;
  const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in >= 0)
  {
    struct stat info;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
    {
      error = "it is not a regular file";
      ::close(in);
      return false;
    }
    mode = info.st_mode & 07777;
    char buffer[1 << 16];
    for (;;)
    {
      const ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
      {
        error = "it cannot be read: " + errorText(errno);
        ::close(in);
        return false;
      }
      if (got == 0)
        break;
      earlier.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(in);
  }
  else if (errno != ENOENT)
  {
    error = errorText(errno);
    return false;
  }
  else
  {
    mode = newFileMode();
  }

  std::string temporary;
  const int out = createTemporary(path, temporary);
  if (out < 0)
  {
    error = errorText(errno);
    return false;
  }
  const bool written = writeAll(out, earlier.data(), earlier.size()) && writeAll(out, text.data(), text.size()) &&
                       ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
  const int writeError = errno;
  if (::close(out) != 0 || !written)
  {
    error = errorText(written ? errno : writeError);
    removeFile(temporary);
    return false;
  }
  if (!renameOver(temporary, path, error))
    return false;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0)
  {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool replaceWhole(const std::string& folder, const std::string& path,
                  const std::function<bool(const std::string&)>& write, std::string& error)
{
  if (!isSafeWriteTarget(folder, path, error))
    return false;
  std::string temporary;
  const int fd = createTemporary(path, temporary);
  if (fd < 0)
  {
    error = errorText(errno);
    return false;
  }
  const bool prepared = ::fchmod(fd, newFileMode()) == 0;
  ::close(fd);
  if (!prepared || !write(temporary))
  {
    error = "it cannot be written";
    removeFile(temporary);
    return false;
  }
  if (!renameOver(temporary, path, error))
    return false;
  return true;
}

} // namespace surfacebench
