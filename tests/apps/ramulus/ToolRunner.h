#ifndef RAMULUS_TESTS_TOOLRUNNER_H
#define RAMULUS_TESTS_TOOLRUNNER_H

#include <string>
#include <vector>

// Runs a program with arguments (no shell) and collects its exit code and
// both output streams.
struct ToolRun
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

ToolRun runTool(const std::vector<std::string>& arguments);
ToolRun runRamulus(const std::vector<std::string>& arguments);

// Runs ramulus with extra environment variables ("NAME=value") and, when
// `fileSizeLimit` > 0, a limit on the size of the files it writes
// (RLIMIT_FSIZE).
ToolRun runRamulusWith(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       long long fileSizeLimit = 0);

// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

// A fresh folder below the system's temporary folder, removed at the end.
class ScratchFolder
{
public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  // Names of the entries in the folder (recursively, relative), sorted.
  std::vector<std::string> entries() const;

private:
  std::string m_path;
};

#endif
