// The cohort recipes (examples/batch): every good case is analysed even when
// others fail, options reach every analysis, results are named after the
// whole case name, and one summary table lists every case with its status
// and, for failed ones, the tool's message.
#include "TestImages.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string Recipes = std::string(RAMULUS_SOURCE_DIR) + "/examples/batch";

// Six cases: four binary tubes (names with dots, other formats), one with
// the values 0, 2 and 3 (analysed only with --threshold) and one that is
// not an image.
class RamulusCohort : public ::testing::Test
{
protected:
  void SetUp() override
  {
    cases = folder.file("cases");
    ASSERT_EQ(runTool({"mkdir", cases}).exitCode, 0);
    const std::vector<unsigned char> tube = tubeVolume(12);
    for (const char* name : {"case.E.mha", "case.F.mha", "caseD.nrrd", "scan.nii.gz"})
      writeTestImage<unsigned char>(cases + "/" + name, {{12, 12, 12}}, tube);
    std::vector<unsigned char> labels = tube;
    for (std::size_t i = 0; i < labels.size(); ++i)
      labels[i] = labels[i] ? static_cast<unsigned char>(2 + i % 2) : 0;
    writeTestImage<unsigned char>(cases + "/multi.nii.gz", {{12, 12, 12}}, labels);
    std::ofstream(cases + "/bad.nii.gz") << "not an image\n";
  }

  // The summary's rows as "case status" (header first) and each row's message.
  void expectResults(const std::string& results)
  {
    for (const char* name : {"case.E", "case.F", "caseD", "scan", "multi"})
      EXPECT_TRUE(std::ifstream(results + "/" + name + "/tree.txt").good()) << name;
    EXPECT_FALSE(std::ifstream(results + "/bad/tree.txt").good());
    std::ifstream table(results + "/summary.tsv");
    std::vector<std::string> rows;
    std::string badMessage;
    for (std::string line; std::getline(table, line);)
    {
      std::istringstream fields(line);
      std::string name, status, code, trees, vessels, length, message;
      std::getline(fields, name, '\t');
      std::getline(fields, status, '\t');
      std::getline(fields, code, '\t');
      std::getline(fields, trees, '\t');
      std::getline(fields, vessels, '\t');
      std::getline(fields, length, '\t');
      std::getline(fields, message, '\t');
      rows.push_back(name + " " + status + (status == "ok" ? " " + trees : ""));
      if (name == "bad")
        badMessage = message;
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"case status", "bad failed", "case.E ok 1", "case.F ok 1",
                                              "caseD ok 1", "multi ok 1", "scan ok 1"}));
    EXPECT_EQ(badMessage, "ramulus analyze: '" + cases +
                            "/bad.nii.gz' is not an image in a format we can read (NIfTI, NRRD, MetaImage, ...)");
  }

  ScratchFolder folder;
  std::string cases;
};
}

TEST_F(RamulusCohort, TheGnuParallelRecipeFinishesEveryGoodCaseAndListsTheFailedOnes)
{
  if (runTool({"parallel", "--version"}).exitCode != 0)
    GTEST_SKIP() << "GNU parallel is not installed";
  const std::string results = folder.file("results");
  const ToolRun run = runTool({"env", std::string("RAMULUS=") + RAMULUS_TOOL, "bash", Recipes + "/analyze-folder.sh",
                               cases, results, "2", "--threshold", "0.5"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("5 of 6 cases analyzed"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("failed cases:\n  bad: ramulus analyze: '" + cases + "/bad.nii.gz' is not an image"),
            std::string::npos)
    << run.err;
  expectResults(results);
}

TEST_F(RamulusCohort, TheSnakemakeRecipeFinishesEveryGoodCaseAndListsTheFailedOnes)
{
  if (runTool({"snakemake", "--version"}).exitCode != 0)
    GTEST_SKIP() << "snakemake is not installed";
  const std::string results = folder.file("results");
  const ToolRun run = runTool({"snakemake", "-s", Recipes + "/Snakefile", "--cores", "2", "-d", folder.file("work"),
                               "--config", "cases=" + cases, "results=" + results,
                               std::string("ramulus=") + RAMULUS_TOOL, "options=--threshold 0.5"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find("failed cases:\n  bad: ramulus analyze:"), std::string::npos) << run.err;
  expectResults(results);
}
