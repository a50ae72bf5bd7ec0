#ifndef SURFACEBENCH_TESTSUPPORT_H
#define SURFACEBENCH_TESTSUPPORT_H

// Shared fixture pieces: a scratch folder, log and warning capture, and
// small hand-made data sets.

#include "SurfaceBenchValidation.h"
#include "SyntheticData.h"

#include <zeblog.h>
#include <zorvProgressBar.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace sbtest
{

inline std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool exists(const std::string& path)
{
  std::ifstream in(path);
  return static_cast<bool>(in);
}

/// A fresh scratch folder per test, log lines and warnings captured.
class RunFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "sbtest-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previousSink = zeblog::SetSink([this](const zeblog::LogMessage& m) { logs.emplace_back(m.level, m.text); });
    zorv::ProgressBar::GetInstance()->Reset();
    storage = zorv::DataStorage::New();
  }

  void TearDown() override
  {
    zeblog::SetSink(previousSink);
    zorv::ProgressBar::GetInstance()->Reset();
    std::error_code error;
    std::filesystem::remove_all(root, error);
    EXPECT_FALSE(error) << error.message();
  }

  surfacebench::ValidationOutcome run(const std::string& reference, const std::string& reconstruction = "",
                                      bool rectified = false, bool save = false)
  {
    surfacebench::SurfaceBenchValidation validation(
      storage, [this](const std::string& title, const std::string& text) { warnings.emplace_back(title, text); });
    surfacebench::ValidationInputs inputs;
    inputs.referenceFolder = reference;
    inputs.reconstructionFolder = reconstruction;
    inputs.rectified = rectified;
    inputs.saveSurfaces = save;
    return validation.run(inputs);
  }

  bool logged(int level, const std::string& text) const
  {
    for (const auto& line : logs)
      if (line.first == level && line.second == text)
        return true;
    return false;
  }

  /// A data set N with id ID in criterion folder F below base B: CT plane
  /// z = 0 over [0, 100]^2, coverage points, a 4 x 4 zero mask (plain and
  /// rectified), and the reconstruction text (when not null) with the
  /// reference data.
  void makeDataSet(const std::string& B, const std::string& F, int idInternal, int id, const std::string& N,
                   const char* xyz, bool appendMapping = true)
  {
    const std::string folder = B + "/" + F;
    const std::string F_ID = F + "_" + std::to_string(id);
    ASSERT_TRUE(sbdata::makeDirectories(folder + "/" + F_ID));
    ASSERT_TRUE(sbdata::makeDirectories(folder + "/" + N));
    ASSERT_TRUE(sbdata::writeStlBinary(sbdata::planeMesh(0, 100, 0, 100, 4), folder + "/" + F_ID + "/" + F_ID +
                                                                                  "_CT_cut.stl"));
    ASSERT_TRUE(sbdata::writeMps(folder + "/" + F_ID + "/" + F_ID + "_CT_cut_coverage.mps",
                                 {{10, 10, 0}, {90, 90, 0}, {10, 90, 0}, {90, 10, 0}}));
    writeMask(folder + "/" + N + "/" + N + "_MASK_eval.png", std::vector<std::uint8_t>(16, 0));
    writeMask(folder + "/" + N + "/" + N + "_MASK_REC_eval.png", std::vector<std::uint8_t>(16, 0));
    if (xyz)
      writeFile(folder + "/" + N + "/" + N + "_result.xyz", xyz);
    if (appendMapping)
    {
      std::ofstream mapping(folder + "/mapping.csv", std::ios::app);
      mapping << F << " " << idInternal << " " << id << " " << N << "\n";
    }
  }

  static void writeMask(const std::string& path, const std::vector<std::uint8_t>& pixels)
  {
    ASSERT_TRUE(sbdata::writePng(path, 4, 4, 1, pixels));
  }

  std::string root;
  std::vector<std::pair<int, std::string>> logs;
  std::vector<std::pair<std::string, std::string>> warnings;
  zorv::DataStorage::Pointer storage;
  zeblog::Sink previousSink;
};

/// Three points near (10, 10), (12, 12), (14, 14) at height 1, pixels inside
/// a 4 x 4 mask.
inline const char* threePoints()
{
  return "0 0 10 10 1\n1 1 12 12 1\n2 2 14 14 1\n";
}

} // namespace sbtest

#endif
