#include "SurfaceBenchRunner.h"
#include "SurfaceBenchTestSupport.h"

#include <sstream>

namespace
{
int runner(std::vector<std::string> arguments, std::string& out, std::string& err)
{
  arguments.insert(arguments.begin(), "surfacebench");
  std::vector<const char*> argv;
  for (const std::string& a : arguments)
    argv.push_back(a.c_str());
  std::ostringstream o, e;
  const int code = surfacebench::runHeadless(static_cast<int>(argv.size()), argv.data(), o, e, false);
  out = o.str();
  err = e.str();
  return code;
}

class RunnerFixture : public sbtest::RunFixture
{
};
} // namespace

TEST_F(RunnerFixture, FailsWithAClearMessageForAMissingFolder)
{
  std::string out, err;
  EXPECT_EQ(runner({root + "/nothing"}, out, err), 1);
  EXPECT_EQ(err, "surfacebench: the reference folder " + root + "/nothing does not exist\n");
  EXPECT_EQ(runner({root, root + "/nothing"}, out, err), 1);
  EXPECT_EQ(err, "surfacebench: the reconstruction folder " + root + "/nothing does not exist\n");
}

TEST_F(RunnerFixture, FailsWithAClearMessageForAFolderWithoutCriterionFolders)
{
  std::string out, err;
  EXPECT_EQ(runner({root}, out, err), 1);
  EXPECT_EQ(err, "Warning: No valid input Folders were found. Please select a valid Folder!\n"
                 "surfacebench: " + root + " holds no criterion folder (Stereo_SD_d_all, Stereo_SD_d_distance, "
                 "Stereo_SD_d_angle, Stereo_SD_d_smoke, Stereo_SD_d_blood, Stereo_SD_d_complete)\n");
}

TEST_F(RunnerFixture, RejectsWrongArguments)
{
  std::string out, err;
  EXPECT_EQ(runner({}, out, err), 2);
  EXPECT_EQ(runner({"--fast", root}, out, err), 2);
  EXPECT_EQ(err.substr(0, 35), "surfacebench: unknown option --fast");
  EXPECT_EQ(runner({root, root, root}, out, err), 2);
}

TEST_F(RunnerFixture, RunsTheValidationPrintsLogProgressAndSummaryAndSavesSurfaces)
{
  sbdata::DataSetOptions options;
  options.pointsPerDataSet = 200;
  ASSERT_FALSE(sbdata::writeReferenceDataSet(root + "/reference", root + "/reconstructions", options).empty());
  std::string out, err;
  ASSERT_EQ(runner({"--save-surfaces", root + "/reference", root + "/reconstructions"}, out, err), 0);
  EXPECT_NE(out.find("INFO: Found 2 valid folders with 10 reconstructions.\n"), std::string::npos);
  EXPECT_NE(out.find("INFO: Validation of blood_03_result.xyz is completed\n"), std::string::npos);
  EXPECT_NE(out.find("Stereo_SD_d_blood: 3 data set(s), results in " + root +
                     "/reference//Stereo_SD_d_blood//results_Stereo_SD_d_blood.csv\n"),
            std::string::npos);
  EXPECT_NE(err.find("] 10/10\n"), std::string::npos);
  EXPECT_TRUE(sbtest::exists(root + "/reference/Stereo_SD_d_all/all_02/all_02_SURFACE.stl"));
  EXPECT_TRUE(sbtest::exists(root + "/reference/Stereo_SD_d_all/results_Stereo_SD_d_all.csv"));
}
