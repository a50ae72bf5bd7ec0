#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace
{
std::string slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}

ToolRun runTool(const std::vector<std::string>& arguments)
{
  ScratchFolder streams;
  const std::string outPath = streams.file("out"), errPath = streams.file("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
  {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = slurp(outPath);
  run.err = slurp(errPath);
  return run;
}

ToolRun runRamulus(const std::vector<std::string>& arguments)
{
  std::vector<std::string> all{RAMULUS_TOOL};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runTool(all);
}

ScratchFolder::ScratchFolder()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "ramulus-test-XXXXXX").string();
  if (mkdtemp(pattern.data()))
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
  std::error_code ignored;
  if (!m_path.empty())
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(m_path))
    names.push_back(std::filesystem::relative(e.path(), m_path).string());
  std::sort(names.begin(), names.end());
  return names;
}
