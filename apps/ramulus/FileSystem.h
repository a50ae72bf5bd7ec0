#ifndef RAMULUS_APP_FILESYSTEM_H
#define RAMULUS_APP_FILESYSTEM_H

#include <string>

// The few folder operations the commands need.
class FileSystem
{
public:
  // Creates the folder and its parents; UserError when that is impossible or
  // a file of that name is in the way.
  static void makeFolder(const std::string& path);
  static bool exists(const std::string& path);
  static std::string join(const std::string& folder, const std::string& name);
  // A new empty folder below the system's temporary folder.
  static std::string makeTemporaryFolder(const std::string& prefix);
};

#endif
