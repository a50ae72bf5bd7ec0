// The runner as a process: killed while it appends, several at once on one
// folder, and under a memory limit.
#include "SurfaceBenchRunner.h"
#include "SurfaceBenchTestSupport.h"

#include <zorvPngReader.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
class ProcessFixture : public sbtest::RunFixture
{
protected:
  void makeTree()
  {
    sbdata::DataSetOptions options;
    options.pointsPerDataSet = 3000;
    ASSERT_FALSE(sbdata::writeReferenceDataSet(reference(), reconstructions(), options).empty());
  }
  std::string reference() const { return root + "/reference"; }
  std::string reconstructions() const { return root + "/reconstructions"; }
  std::string results(const std::string& F) const { return reference() + "/" + F + "/results_" + F + ".csv"; }

  // Starts the runner on the tree; its output goes to /dev/null.
  pid_t start() const
  {
    const pid_t pid = ::fork();
    if (pid == 0)
    {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(SURFACEBENCH_EXECUTABLE, "surfacebench", reference().c_str(), reconstructions().c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  static int wait(pid_t pid)
  {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  bool leftovers(const std::string& F) const
  {
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(reference() + "/" + F))
      found = found || entry.path().filename().string().rfind(".sbwrite-", 0) == 0;
    return found;
  }

  // The file must be the text of one run repeated: every run's rows and
  // blocks whole and together, nothing earlier lost.
  static std::size_t wholeRuns(const std::string& text, const std::string& oneRun)
  {
    EXPECT_FALSE(oneRun.empty());
    if (oneRun.empty() || text.size() % oneRun.size() != 0)
    {
      ADD_FAILURE() << "not a whole number of runs:\n" << text;
      return 0;
    }
    for (std::size_t at = 0; at < text.size(); at += oneRun.size())
      EXPECT_EQ(text.compare(at, oneRun.size(), oneRun), 0) << "run " << at / oneRun.size() << " differs";
    return text.size() / oneRun.size();
  }
};
} // namespace

TEST_F(ProcessFixture, AKillDuringTheRunLeavesWholeRunsOnly)
{
  makeTree();
  const char* const folders[] = {"Stereo_SD_d_blood", "Stereo_SD_d_all"};
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(wait(start()), 0);
  const auto runTime = std::chrono::steady_clock::now() - began;
  std::vector<std::string> oneRun;
  for (const char* F : folders)
    oneRun.push_back(sbtest::readFile(results(F)));

  sbdata::Random random(3);
  int killedWhileWriting = 0;
  for (int attempt = 0; attempt < 12; ++attempt)
  {
    const pid_t pid = start();
    if (attempt % 2 == 0)
      std::this_thread::sleep_for(runTime * random.uniform());
    else
    {
      // Kill the moment the new result file exists beside the old one.
      const auto until = std::chrono::steady_clock::now() + 10 * runTime;
      while (!leftovers(folders[attempt / 2 % 2]) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      killedWhileWriting += leftovers(folders[attempt / 2 % 2]);
    }
    ::kill(pid, SIGKILL);
    wait(pid);
  }
  ASSERT_EQ(wait(start()), 0);
  for (std::size_t f = 0; f < 2; ++f)
  {
    SCOPED_TRACE(folders[f]);
    EXPECT_GE(wholeRuns(sbtest::readFile(results(folders[f])), oneRun[f]), 2u);
    EXPECT_FALSE(leftovers(folders[f])); // removed by the last run
  }
  RecordProperty("killedWhileWriting", killedWhileWriting);
}

TEST_F(ProcessFixture, ConcurrentRunsAppendOneAfterTheOther)
{
  makeTree();
  ASSERT_EQ(wait(start()), 0);
  const std::string blood = sbtest::readFile(results("Stereo_SD_d_blood"));
  const std::string all = sbtest::readFile(results("Stereo_SD_d_all"));
  std::vector<pid_t> running;
  for (int i = 0; i < 4; ++i)
    running.push_back(start());
  for (pid_t pid : running)
    EXPECT_EQ(wait(pid), 0);
  EXPECT_EQ(wholeRuns(sbtest::readFile(results("Stereo_SD_d_blood")), blood), 5u);
  EXPECT_EQ(wholeRuns(sbtest::readFile(results("Stereo_SD_d_all")), all), 5u);
}

TEST_F(ProcessFixture, AFullDiskLosesOnlyThisRunsTextAndSaysSo)
{
  makeTree();
  ASSERT_EQ(wait(start()), 0);
  const std::string blood = sbtest::readFile(results("Stereo_SD_d_blood"));
  const std::string all = sbtest::readFile(results("Stereo_SD_d_all"));
  const std::string errPath = root + "/err.txt";
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    // Files may not grow beyond what the result files hold now: writing the
    // new result file fails as on a full disk.
    const rlim_t size = static_cast<rlim_t>(std::max(blood.size(), all.size()) + 10);
    const rlimit limit{size, RLIM_INFINITY};
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    const std::string ref = reference(), rec = reconstructions();
    const char* argv[] = {"surfacebench", ref.c_str(), rec.c_str()};
    const int code = surfacebench::runHeadless(3, argv, out, err, false);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    std::ofstream(errPath) << err.str();
    ::_exit(code);
  }
  EXPECT_EQ(wait(pid), 4);
  const std::string err = sbtest::readFile(errPath);
  EXPECT_NE(err.find("Stereo_SD_d_blood: results NOT written to " + reference() +
                     "//Stereo_SD_d_blood//results_Stereo_SD_d_blood.csv: File too large\n"),
            std::string::npos)
    << err;
  EXPECT_EQ(sbtest::readFile(results("Stereo_SD_d_blood")), blood);
  EXPECT_EQ(sbtest::readFile(results("Stereo_SD_d_all")), all);
  EXPECT_FALSE(leftovers("Stereo_SD_d_blood"));
}

TEST_F(ProcessFixture, UnderAMemoryLimitAHugeReconstructionAndAPngBombFailClearlyAndTheRestIsValidated)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory and aborts when an allocation fails";
#endif
  makeTree();
  const std::string blood = reference() + "/Stereo_SD_d_blood";
  // blood_02: 6 million points, all kept (a mask of zeros).
  ASSERT_TRUE(sbdata::writeZeroPng(blood + "/blood_02/blood_02_MASK_eval.png", 64, 48));
  {
    std::string line = "1.5 1.5 50.25 50.5 1.125\n";
    std::string text;
    text.reserve(line.size() * 6000000);
    for (int i = 0; i < 6000000; ++i)
      text += line;
    sbtest::writeFile(blood + "/blood_02/blood_02_result.xyz", text);
  }
  // blood_03: an 875 kB mask of 30000^2 zero pixels.
  ASSERT_TRUE(sbdata::writeZeroPng(blood + "/blood_03/blood_03_MASK_eval.png", 30000, 30000));

  const std::string outPath = root + "/out.txt", errPath = root + "/err.txt";
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    // Address space: what the process has now and 300 MB more.
    long pages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (300UL << 20);
    const rlimit memory{limit, limit};
    ::setrlimit(RLIMIT_AS, &memory);
    std::ostringstream out, err;
    const std::string ref = reference(), rec = reconstructions();
    const char* argv[] = {"surfacebench", ref.c_str(), rec.c_str()};
    const int code = surfacebench::runHeadless(3, argv, out, err, false);
    std::ofstream(outPath) << out.str();
    std::ofstream(errPath) << err.str();
    ::_exit(code);
  }
  EXPECT_EQ(wait(pid), 3);
  const std::string out = sbtest::readFile(outPath), err = sbtest::readFile(errPath);
  EXPECT_NE(err.find("Stereo_SD_d_blood/blood_02: skipped: out of memory\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Stereo_SD_d_blood/blood_03: skipped: the mask " + reference() +
                     "//Stereo_SD_d_blood//blood_03//blood_03_MASK_eval.png cannot be loaded (30000 x 30000 pixels (1 channel(s) of 8 "
                     "bits) exceed the size limit of 512 MiB)\n"),
            std::string::npos)
    << err;
  EXPECT_NE(err.find("surfacebench: 3 of 5 data set(s) validated, 2 skipped (exit code 3)\n"), std::string::npos)
    << err;
  EXPECT_NE(out.find("Stereo_SD_d_blood: 1 data set(s), results in "), std::string::npos) << out;
  EXPECT_NE(out.find("Stereo_SD_d_all: 2 data set(s), results in "), std::string::npos) << out;
}

namespace
{
long residentBytes()
{
  long size = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}
} // namespace

TEST(PngLimits, AMaskIsHeldAtItsPixelSizeAndAnOversizedOneIsRefusedBeforeDecoding)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "sbpng-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  ASSERT_TRUE(sbdata::writeZeroPng(dir + "/big.png", 12000, 12000)); // 144 MB of samples: accepted
  const long before = residentBytes();
  std::string error;
  zorv::Image::Pointer image = zorv::ReadPngImage(dir + "/big.png", &error);
  ASSERT_TRUE(image) << error;
  const long held = residentBytes() - before;
  zorv::Image::IndexType index;
  index[0] = 11999;
  index[1] = 11999;
  index[2] = 0;
  EXPECT_EQ(image->GetPixelValueByIndex(index, 0), 0.0);
  // One byte per pixel (as doubles it would be 1.15 GB).
  EXPECT_GT(held, 130L << 20);
  EXPECT_LT(held, 200L << 20);
  image = nullptr;
  ASSERT_TRUE(sbdata::writeZeroPng(dir + "/bomb.png", 24000, 24000));
  EXPECT_FALSE(zorv::ReadPngImage(dir + "/bomb.png", &error));
  EXPECT_EQ(error, "24000 x 24000 pixels (1 channel(s) of 8 bits) exceed the size limit of 512 MiB");
  std::filesystem::remove_all(dir);
}
