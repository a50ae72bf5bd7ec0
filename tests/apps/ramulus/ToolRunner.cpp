#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace
{
ToolRun runToolWith(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    long long fileSizeLimit);
}

ToolRun runTool(const std::vector<std::string>& arguments)
{
  return runToolWith(arguments, {}, 0);
}

namespace
{
ToolRun runToolWith(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    long long fileSizeLimit)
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
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  for (const std::string& e : environment)
    env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  // The child inherits the limit at spawn; ours is restored at once.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  if (fileSizeLimit > 0)
  {
    struct rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ToolRun run;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  if (fileSizeLimit > 0)
    setrlimit(RLIMIT_FSIZE, &saved);
  if (spawned == 0)
  {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}
}

ToolRun runRamulus(const std::vector<std::string>& arguments)
{
  return runRamulusWith(arguments, {});
}

ToolRun runRamulusWith(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       long long fileSizeLimit)
{
  std::vector<std::string> all{RAMULUS_TOOL};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runToolWith(all, environment, fileSizeLimit);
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
