#include "OutputSet.h"

#include "CheckedFile.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "UserError.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
const char* const LockName = ".ramulus.lock";
const char* const StagingPrefix = ".ramulus-staging-";
const char* const ManifestName = ".manifest";
const char* const ManifestHeader = "ramulus output set 1";

std::map<std::string, std::string>& names()
{
  static std::map<std::string, std::string> map;
  return map;
}

// The names are looked up from writer threads too (their error messages).
std::mutex& namesMutex()
{
  static std::mutex mutex;
  return mutex;
}

std::string folderOf(const std::string& path)
{
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

std::string nameOf(const std::string& path)
{
  return fs::path(path).filename().string();
}

std::string keyOf(const std::string& folder)
{
  std::error_code error;
  fs::path p = fs::weakly_canonical(fs::absolute(folder, error), error);
  return error ? fs::absolute(folder).lexically_normal().string() : p.string();
}

void syncFolder(const std::string& folder)
{
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0)
  {
    ::fsync(fd);
    ::close(fd);
  }
}

// Folder locks held by this process, shared by nested sets.
struct HeldLock
{
  int fd = -1;
  int users = 0;
  std::string path;
};

std::map<std::string, HeldLock>& locks()
{
  static std::map<std::string, HeldLock> map;
  return map;
}

// Takes the lock file of `folder`. The lock file is removed on release, so a
// lock taken on a file that was unlinked meanwhile is dropped and retried.
void acquireLock(const std::string& folder, const std::string& key)
{
  HeldLock& held = locks()[key];
  if (held.users++ > 0)
    return;
  held.path = FileSystem::join(folder, LockName);
  for (;;)
  {
    const int fd = ::open(held.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
    {
      const int error = errno;
      locks().erase(key);
      throw OutputError("cannot write into folder '" + folder + "': " + std::strerror(error));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
      char text[32] = {0};
      const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
      ::close(fd);
      locks().erase(key);
      const std::string pid = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
      throw OutputError("'" + folder + "' is in use by another ramulus run" +
                      (pid.empty() ? std::string() : " (process " + pid + ")") +
                      "; wait for it to finish or choose another output folder");
    }
    struct stat mine, now;
    if (::fstat(fd, &mine) == 0 && ::stat(held.path.c_str(), &now) == 0 && mine.st_ino == now.st_ino &&
        mine.st_dev == now.st_dev)
    {
      const std::string pid = std::to_string(::getpid());
      if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0)
      {
        // The pid is only for the message of a refused run.
      }
      held.fd = fd;
      return;
    }
    ::close(fd);
  }
}

void releaseLock(const std::string& key)
{
  auto it = locks().find(key);
  if (it == locks().end() || --it->second.users > 0)
    return;
  std::error_code error;
  fs::remove(it->second.path, error);
  ::close(it->second.fd);
  locks().erase(it);
}

bool readManifest(const std::string& staging, std::vector<std::string>& files)
{
  std::ifstream in(FileSystem::join(staging, ManifestName));
  std::string line;
  if (!std::getline(in, line) || line != ManifestHeader)
    return false;
  while (std::getline(in, line))
  {
    if (line == "end")
      return true;
    files.push_back(line);
  }
  return false;
}

// Moves the files of a staging folder with a complete manifest into place,
// the key file (the last) last. Safe to repeat after an interruption.
void rollForward(const std::string& folder, const std::string& staging, const std::vector<std::string>& files)
{
  std::error_code error;
  if (!files.empty())
  {
    const std::string stagedKey = FileSystem::join(staging, files.back());
    if (CheckedFile::sizeOf(stagedKey) >= 0)
      fs::remove(FileSystem::join(folder, files.back()), error);
    OutputSet::crashPoint("key-removed");
    for (std::size_t i = 0; i < files.size(); ++i)
    {
      const std::string from = FileSystem::join(staging, files[i]);
      const std::string to = FileSystem::join(folder, files[i]);
      if (CheckedFile::sizeOf(from) < 0)
        continue; // moved before an interruption
      fs::rename(from, to, error);
      if (error)
        throw OutputError("cannot write '" + to + "': " + error.message());
      if (i == 0)
        OutputSet::crashPoint("first-moved");
    }
  }
  syncFolder(folder);
  OutputSet::crashPoint("all-moved");
  fs::remove(FileSystem::join(staging, ManifestName), error);
  fs::remove(staging, error); // the folder, now empty
  syncFolder(folder);
}

bool processAlive(long pid)
{
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Leftovers of interrupted runs: staging folders, probe files, and the
// ".NAME.partial-PID.EXT" temporaries of single files whose process is gone.
void recover(const std::string& folder)
{
  std::error_code error;
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(folder, error))
    entries.push_back(e.path());
  for (const fs::path& entry : entries)
  {
    const std::string name = entry.filename().string();
    if (name.rfind(StagingPrefix, 0) == 0)
    {
      std::vector<std::string> files;
      if (readManifest(entry.string(), files))
        rollForward(folder, entry.string(), files);
      else
        fs::remove_all(entry, error);
    }
    else if (name.rfind(".ramulus-probe-", 0) == 0)
      fs::remove(entry, error);
    else if (name[0] == '.')
    {
      const std::size_t at = name.find(".partial-");
      if (at != std::string::npos)
      {
        const long pid = std::strtol(name.c_str() + at + 9, nullptr, 10);
        if (pid != ::getpid() && !processAlive(pid))
          fs::remove(entry, error);
      }
    }
  }
}
}

struct OutputSet::Folder
{
  std::string path; // as the user gave it
  std::string key;  // canonical, identifies the folder
  bool locked = false;
  bool created = false;
  bool manifestWritten = false;
  std::string staging;
  std::vector<std::string> files; // final names, in staging order
};

OutputSet::OutputSet() = default;

OutputSet::~OutputSet()
{
  for (auto& f : m_folders)
  {
    std::error_code error;
    if (!m_committed && !f->staging.empty() && !f->manifestWritten)
      fs::remove_all(f->staging, error);
    for (const std::string& name : f->files)
      forgetName(FileSystem::join(f->staging, name));
    if (f->locked)
      releaseLock(f->key);
    if (f->created && !m_committed)
      fs::remove(f->path, error); // only when empty
  }
}

OutputSet::Folder& OutputSet::folder(const std::string& path, bool create)
{
  const std::string key = keyOf(path);
  Folder* found = nullptr;
  for (auto& f : m_folders)
    if (f->key == key)
      found = f.get();
  if (!found)
  {
    m_folders.emplace_back(new Folder);
    found = m_folders.back().get();
    found->path = path;
    found->key = key;
  }
  if (!found->locked && (create || FileSystem::exists(path)))
  {
    if (!FileSystem::exists(path))
    {
      FileSystem::makeFolder(path);
      found->created = true;
    }
    acquireLock(path, key);
    found->locked = true;
    recover(path);
  }
  return *found;
}

void OutputSet::expectFolder(const std::string& path)
{
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::exists(status))
  {
    if (!fs::is_directory(status))
      throw OutputError("'" + path + "' is a file, not a folder");
    folder(path, false);
    return;
  }
  // The folder will be created: its nearest existing parent must let us.
  fs::path parent = fs::absolute(path).lexically_normal();
  while (parent.has_parent_path() && parent != parent.parent_path() && !fs::exists(parent))
    parent = parent.parent_path();
  if (!fs::is_directory(parent, error))
    throw OutputError("cannot create folder '" + path + "': '" + parent.string() + "' is a file");
  // Permissions as they apply to this process (std::filesystem only lists the bits).
  if (::access(parent.c_str(), W_OK | X_OK) != 0)
    throw OutputError("cannot create folder '" + path + "': " + std::strerror(errno));
  folder(path, false);
}

void OutputSet::expect(const std::string& finalPath, Kind kind)
{
  std::error_code error;
  if (fs::is_directory(finalPath, error))
    throw OutputError("'" + finalPath + "' is a folder; the output needs a file name");
  if (kind == Kind::Image)
    ImageFile::checkWritable(finalPath);
  expectFolder(folderOf(finalPath));
}

std::string OutputSet::stage(const std::string& finalPath)
{
  Folder& f = folder(folderOf(finalPath), true);
  if (f.staging.empty())
  {
    f.staging = FileSystem::join(f.path, StagingPrefix + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directory(f.staging, error);
    if (error)
      throw OutputError("cannot write into folder '" + f.path + "': " + error.message());
  }
  const std::string name = nameOf(finalPath);
  for (const std::string& existing : f.files)
    if (existing == name)
      throw UsageError("two outputs are named '" + finalPath + "'");
  f.files.push_back(name);
  const std::string staged = FileSystem::join(f.staging, name);
  registerName(staged, finalPath);
  return staged;
}

void OutputSet::commit()
{
  // Every file complete and on the device before any of them moves.
  for (auto& f : m_folders)
    for (const std::string& name : f->files)
    {
      const std::string staged = FileSystem::join(f->staging, name);
      const long long size = CheckedFile::sizeOf(staged);
      if (size <= 0)
        throw WriteError(staged, size < 0 ? std::string("it was not written") : std::string("it is empty"));
      CheckedFile::sync(staged);
    }
  crashPoint("staged");
  for (auto& f : m_folders)
  {
    if (f->files.empty())
      continue;
    std::string manifest = std::string(ManifestHeader) + "\n";
    for (const std::string& name : f->files)
      manifest += name + "\n";
    manifest += "end\n";
    CheckedFile::write(FileSystem::join(f->staging, ManifestName), manifest);
    syncFolder(f->staging);
    f->manifestWritten = true;
  }
  crashPoint("manifest");
  for (auto& f : m_folders)
    if (!f->files.empty())
      rollForward(f->path, f->staging, f->files);
  m_committed = true;
}

std::string OutputSet::displayName(const std::string& path)
{
  const std::lock_guard<std::mutex> lock(namesMutex());
  std::string name = path;
  for (int step = 0; step < 4; ++step)
  {
    auto it = names().find(name);
    if (it == names().end())
      break;
    name = it->second;
  }
  return name;
}

void OutputSet::registerName(const std::string& temporary, const std::string& finalPath)
{
  const std::lock_guard<std::mutex> lock(namesMutex());
  names()[temporary] = finalPath;
}

void OutputSet::forgetName(const std::string& temporary)
{
  const std::lock_guard<std::mutex> lock(namesMutex());
  names().erase(temporary);
}

void OutputSet::crashPoint(const char* name)
{
  const char* at = std::getenv("RAMULUS_TEST_CRASH_AT");
  if (at && std::strcmp(at, name) == 0)
    ::raise(SIGKILL);
}
