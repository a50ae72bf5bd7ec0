#include "FileSystem.h"

#include "UserError.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

void FileSystem::makeFolder(const std::string& path)
{
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path))
    throw OutputError("cannot create folder '" + path + "'" + (error ? ": " + error.message() : std::string()));
}

bool FileSystem::exists(const std::string& path)
{
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string FileSystem::join(const std::string& folder, const std::string& name)
{
  if (folder.empty())
    return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FileSystem::makeTemporaryFolder(const std::string& prefix)
{
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw OutputError("cannot create a temporary folder");
  return pattern;
}
