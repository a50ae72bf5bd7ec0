#include "SurfaceBenchTestSupport.h"

#include <zorvIOUtil.h>
#include <zorvRenderingManager.h>
#include <zorvSurface.h>

#include <vtkPolyData.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace surfacebench;
using sbtest::RunFixture;
using sbtest::readFile;
using sbtest::writeFile;

namespace
{
const char* const Header = "ID;ID_internal;Mean[mm];SD[mm];RMS[mm];Median[mm];Max[mm];Min[mm];#Points;Coverage[%]\n";

std::size_t count(const std::string& text, const std::string& part)
{
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

const FolderResult* folderNamed(const ValidationOutcome& outcome, const std::string& name)
{
  for (const FolderResult& folder : outcome.folders)
    if (folder.name == name)
      return &folder;
  return nullptr;
}
} // namespace

TEST(CriterionFolderNames, AreExactlyTheSixCaseSensitiveNames)
{
  for (const char* name : {"Stereo_SD_d_all", "Stereo_SD_d_distance", "Stereo_SD_d_angle", "Stereo_SD_d_smoke",
                           "Stereo_SD_d_blood", "Stereo_SD_d_complete"})
    EXPECT_TRUE(SurfaceBenchValidation::isValidFolderName(name)) << name;
  for (const char* name : {"stereo_SD_d_blood", "Stereo_SD_d_Blood", "Stereo_SD_d_blood ", "Stereo_SD_d", ""})
    EXPECT_FALSE(SurfaceBenchValidation::isValidFolderName(name)) << name;
}

TEST(MappingTokens, ReadEntriesAfterTheFolderNameAndSkipEverythingElse)
{
  std::istringstream in("Criterion ID_internal ID Name\nStereo_SD_d_blood 3 17 set17\nnoise\tStereo_SD_d_blood  4 "
                        "18\nset18 Stereo_SD_d_smoke 5 19 other");
  const MappingParse parsed = parseMapping(in, "Stereo_SD_d_blood");
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[0].idInternal, 3);
  EXPECT_EQ(parsed.entries[0].id, 17);
  EXPECT_EQ(parsed.entries[0].name, "set17");
  EXPECT_EQ(parsed.entries[1].name, "set18");
  EXPECT_TRUE(parsed.complete);

  std::istringstream broken("Stereo_SD_d_blood 1 2 a Stereo_SD_d_blood x 3 b Stereo_SD_d_blood 5 6 c");
  const MappingParse cut = parseMapping(broken, "Stereo_SD_d_blood");
  EXPECT_EQ(cut.entries.size(), 1u);
  EXPECT_FALSE(cut.complete);
}

TEST(DataSetNames, MustNotHoldPathSeparatorsOrParentSteps)
{
  // Only a whole path step ".." leaves the folder: "set..v2" is a legal name.
  for (const char* name : {"set17", "a.b", "with space?", "x..y", "set..v2", "...", "..a", "."})
    EXPECT_TRUE(isSafeDataSetName(name)) << name;
  for (const char* name : {"../up", "..", "a/b", "a\\b", "up/..", ""})
    EXPECT_FALSE(isSafeDataSetName(name)) << name;
}

TEST(XyzReader, KeepsACompleteLastRecordWithoutLineEndAndDropsAnIncompleteOne)
{
  struct Case
  {
    const char* text;
    std::size_t records;
    bool complete;
  };
  const Case cases[] = {
    {"1 2 3 4 5\n6 7 8 9 10\n", 2, true},
    {"1 2 3 4 5\n6 7 8 9 10", 2, true}, // ends right after the last digit
    {"1 2 3 4 5\n6 7 8", 1, true},      // cut short
    {"1 2 3 4 5 6 7 8 9 10", 2, true},  // lines are not interpreted
    {"1 2 3 4 5\nx 7 8 9 10\n1 2 3 4 5", 1, false},
    {"", 0, true},
  };
  for (const Case& c : cases)
  {
    std::istringstream in(c.text);
    const XyzParse parsed = parseXyz(in);
    EXPECT_EQ(parsed.records.size(), c.records) << c.text;
    EXPECT_EQ(parsed.complete, c.complete) << c.text;
  }
}

TEST(CheckCover, CountsTheCoveragePointsThatAreTheNearestOfAReconstructionPointWithinTheLimit)
{
  zorv::PointSet::Pointer coverage = zorv::PointSet::New();
  const double c[4][3] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
  for (int i = 0; i < 4; ++i)
    coverage->SetPoint(i, zorv::PointSet::PointType(c[i]));
  zorv::PointSet::Pointer reconstruction = zorv::PointSet::New();
  const double r[5][3] = {{1, 1, 1}, {2, 0, 0}, {95, 3, 0}, {0, 91, 0}, {50, 50, 0}};
  for (int i = 0; i < 5; ++i)
    reconstruction->SetPoint(i, zorv::PointSet::PointType(r[i]));
  // (0, 91, 0) is 9 mm from (0, 100, 0): squared 81 < 100; (50, 50) is far.
  EXPECT_FLOAT_EQ(SurfaceBenchValidation::checkCover(coverage, reconstruction), 75.0f);
  // Exactly 10 mm (squared 100) is not below the limit.
  zorv::PointSet::Pointer edge = zorv::PointSet::New();
  const double e[3] = {0, 10, 0};
  edge->SetPoint(0, zorv::PointSet::PointType(e));
  EXPECT_FLOAT_EQ(SurfaceBenchValidation::checkCover(coverage, edge), 0.0f);
  EXPECT_FLOAT_EQ(SurfaceBenchValidation::checkCover(nullptr, reconstruction), 0.0f);
  EXPECT_FLOAT_EQ(SurfaceBenchValidation::checkCover(zorv::PointSet::New(), reconstruction), 0.0f);
}

TEST(CheckCover, AgreesWithABruteForceCount)
{
  sbdata::Random random(7);
  for (int trial = 0; trial < 5; ++trial)
  {
    zorv::PointSet::Pointer coverage = zorv::PointSet::New();
    zorv::PointSet::Pointer reconstruction = zorv::PointSet::New();
    std::vector<std::array<double, 3>> cov, rec;
    for (int i = 0; i < 60; ++i)
    {
      cov.push_back({random.uniform() * 80, random.uniform() * 80, random.uniform() * 10});
      coverage->SetPoint(i, zorv::PointSet::PointType(cov.back().data()));
    }
    for (int i = 0; i < 300; ++i)
    {
      rec.push_back({random.uniform() * 100, random.uniform() * 100, random.uniform() * 10});
      reconstruction->SetPoint(i, zorv::PointSet::PointType(rec.back().data()));
    }
    std::vector<bool> covered(cov.size());
    for (const auto& p : rec)
    {
      double best = 1e300;
      std::size_t index = 0;
      for (std::size_t k = 0; k < cov.size(); ++k)
      {
        const double d = (p[0] - cov[k][0]) * (p[0] - cov[k][0]) + (p[1] - cov[k][1]) * (p[1] - cov[k][1]) +
                         (p[2] - cov[k][2]) * (p[2] - cov[k][2]);
        if (d < best)
          best = d, index = k;
      }
      if (best < 100)
        covered[index] = true;
    }
    const float expected =
      static_cast<float>(std::count(covered.begin(), covered.end(), true)) * 100.0f / static_cast<float>(cov.size());
    EXPECT_FLOAT_EQ(SurfaceBenchValidation::checkCover(coverage, reconstruction), expected);
  }
}

TEST_F(RunFixture, ValidatesAGeneratedDataSetWithTheKnownNumbers)
{
  sbdata::DataSetOptions options;
  options.pointsPerDataSet = 400;
  const auto truths = sbdata::writeReferenceDataSet(root + "/reference", root + "/reconstructions", options);
  ASSERT_EQ(truths.size(), 5u);
  const ValidationOutcome outcome = run(root + "/reference", root + "/reconstructions");

  ASSERT_TRUE(outcome.foundFolders);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(outcome.referenceFolder, root + "/reference");
  EXPECT_TRUE(logged(0, "Found 2 valid folders with 10 reconstructions."));
  EXPECT_EQ(zorv::ProgressBar::GetInstance()->GetStepsToDo(), 0u); // completed
  ASSERT_EQ(outcome.folders.size(), 2u);

  for (const auto& truth : truths)
  {
    const FolderResult* folder = folderNamed(outcome, truth.folder);
    ASSERT_NE(folder, nullptr);
    const auto it = std::find_if(folder->records.begin(), folder->records.end(),
                                 [&truth](const ValidationRecord& r) { return r.id == truth.id; });
    ASSERT_NE(it, folder->records.end()) << truth.name;
    const ValidationRecord expected = computeDistanceStatistics(truth.expectedSquaredDistances);
    EXPECT_EQ(it->idInternal, truth.idInternal);
    EXPECT_EQ(it->pointCount, truth.expectedPointCount);
    EXPECT_NEAR(it->mean, expected.mean, 1e-6) << truth.name;
    EXPECT_NEAR(it->rms, expected.rms, 1e-6) << truth.name;
    EXPECT_NEAR(it->median, expected.median, 1e-6) << truth.name;
    EXPECT_NEAR(it->max, expected.max, 1e-6) << truth.name;
    EXPECT_FLOAT_EQ(it->coverage, truth.expectedCoverage) << truth.name;
    EXPECT_TRUE(logged(0, "Validation of " + truth.name + "_result.xyz is completed"));
  }
  // Each completion line stands between two lines of 56 "!".
  const std::string bar(56, '!');
  int completions = 0;
  for (std::size_t i = 0; i < logs.size(); ++i)
    if (logs[i].second.rfind("Validation of ", 0) == 0)
    {
      ++completions;
      ASSERT_GT(i, 0u);
      ASSERT_LT(i + 1, logs.size());
      EXPECT_EQ(logs[i - 1], std::make_pair(0, bar));
      EXPECT_EQ(logs[i + 1], std::make_pair(0, bar));
    }
  EXPECT_EQ(completions, 5);

  // The result file: header, rows in mapping order, the overall blocks, one
  // more line end.
  const FolderResult* blood = folderNamed(outcome, "Stereo_SD_d_blood");
  ASSERT_NE(blood, nullptr);
  EXPECT_EQ(blood->resultFile, root + "/reference//Stereo_SD_d_blood//results_Stereo_SD_d_blood.csv");
  std::ostringstream expected;
  writeResultHeader(expected);
  for (const ValidationRecord& r : blood->records)
    writeResultRow(expected, r);
  expected << overallStatistics(blood->records, "Stereo_SD_d_blood") << "\n";
  EXPECT_EQ(readFile(blood->resultFile), expected.str());
  EXPECT_EQ(blood->records[0].id, 1);
  EXPECT_EQ(blood->records[2].id, 3);

  // Display nodes: one reference and one reconstruction node per data set.
  EXPECT_EQ(storage->GetAll().size(), 10u);
  zorv::DataNode* reference = storage->GetNamedNode("blood_02_reference");
  ASSERT_NE(reference, nullptr);
  float opacity = 0;
  bool binary = true;
  EXPECT_TRUE(reference->GetOpacity(opacity));
  EXPECT_FLOAT_EQ(opacity, 0.7f);
  EXPECT_FALSE(reference->IsVisible());
  EXPECT_TRUE(reference->GetBoolProperty("binary", binary));
  EXPECT_FALSE(binary);
  zorv::DataNode* reconstruction = storage->GetNamedNode("blood_02_reconstruction");
  ASSERT_NE(reconstruction, nullptr);
  zorv::DataNode::Color color{};
  EXPECT_TRUE(reconstruction->GetColor(color));
  EXPECT_EQ(color, (zorv::DataNode::Color{1.0f, 0.2f, 0.6f}));
  EXPECT_FALSE(reconstruction->IsVisible());
  auto* triangulated = dynamic_cast<zorv::Surface*>(reconstruction->GetData());
  ASSERT_NE(triangulated, nullptr);
  EXPECT_GT(triangulated->GetVtkPolyData()->GetNumberOfPolys(), 0);
  ASSERT_TRUE(outcome.reconstruction);
  EXPECT_EQ(outcome.reconstruction->GetSize(), outcome.folders.back().records.back().pointCount);
}

TEST_F(RunFixture, ChoosingACriterionFolderItselfProcessesItWithItsParentAsBase)
{
  sbdata::DataSetOptions options;
  options.pointsPerDataSet = 100;
  ASSERT_FALSE(sbdata::writeReferenceDataSet(root + "/reference", root + "/reconstructions", options).empty());
  const ValidationOutcome outcome = run(root + "/reference/Stereo_SD_d_blood");
  ASSERT_TRUE(outcome.foundFolders);
  EXPECT_EQ(outcome.referenceFolder, root + "/reference");
  ASSERT_EQ(outcome.folders.size(), 1u);
  EXPECT_EQ(outcome.folders[0].records.size(), 3u);
  EXPECT_TRUE(logged(0, "Found 1 valid folders with 6 reconstructions."));
  EXPECT_FALSE(sbtest::exists(root + "/reference/Stereo_SD_d_all/results_Stereo_SD_d_all.csv"));
}

TEST_F(RunFixture, IgnoresFoldersWhoseNameDiffersOnlyInLetterCase)
{
  makeDataSet(root, "Stereo_SD_d_blood", 1, 1, "a", sbtest::threePoints());
  makeDataSet(root, "Stereo_SD_d_Smoke", 1, 1, "b", sbtest::threePoints());
  const ValidationOutcome outcome = run(root);
  ASSERT_EQ(outcome.folders.size(), 1u);
  EXPECT_EQ(outcome.folders[0].name, "Stereo_SD_d_blood");

  warnings.clear();
  const ValidationOutcome lower = run(root + "/Stereo_SD_d_Smoke");
  EXPECT_FALSE(lower.foundFolders);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].second, "No valid input Folders were found. Please select a valid Folder!");
}

TEST_F(RunFixture, WarnsAboutAFolderWithoutCriterionFolders)
{
  for (const std::string& reference : {root, root + "/missing", std::string()})
  {
    warnings.clear();
    const ValidationOutcome outcome = run(reference);
    EXPECT_FALSE(outcome.foundFolders) << reference;
    ASSERT_EQ(warnings.size(), 1u) << reference;
    EXPECT_EQ(warnings[0].first, "Warning");
    EXPECT_EQ(warnings[0].second, "No valid input Folders were found. Please select a valid Folder!");
  }
}

TEST_F(RunFixture, SearchesTheReconstructionWithTheReferenceFirstThenBelowTheReconstructionFolder)
{
  // Four candidate places; each holds a file with a different number of
  // points (3 + place), so the point count tells which one was read.
  const std::string F = "Stereo_SD_d_all";
  const std::string E = root + "/rec";
  makeDataSet(root + "/ref", F, 1, 1, "n", nullptr);
  const std::vector<std::string> places = {root + "/ref/" + F + "/n/n_result.xyz", E + "/" + F + "/n/n_result.xyz",
                                           E + "/" + F + "/n_result.xyz", E + "/n_result.xyz"};
  ASSERT_TRUE(sbdata::makeDirectories(E + "/" + F + "/n"));
  for (std::size_t p = 0; p < places.size(); ++p)
  {
    std::string text;
    for (std::size_t k = 0; k < 3 + p; ++k)
      text += "1 1 " + std::to_string(10 + k) + " 20 1\n";
    writeFile(places[p], text);
  }
  for (std::size_t p = 0; p < places.size(); ++p)
  {
    const ValidationOutcome outcome = run(root + "/ref", E);
    ASSERT_EQ(outcome.folders.size(), 1u);
    ASSERT_EQ(outcome.folders[0].records.size(), 1u) << p;
    EXPECT_EQ(outcome.folders[0].records[0].pointCount, static_cast<int>(3 + p)) << p;
    std::remove(places[p].c_str());
  }
  logs.clear();
  const ValidationOutcome none = run(root + "/ref", E);
  EXPECT_TRUE(none.folders[0].records.empty());
  EXPECT_TRUE(logged(0, "n_result.xyz cannot be found"));
}

TEST_F(RunFixture, DropsZeroPointsMaskedPointsAndPointsOutsideTheMask)
{
  // Mask 4 x 4: pixel (column 2, row 0) and (column 0, row 3) are excluded.
  // Rows count from the first stored (top) row.
  const std::string F = "Stereo_SD_d_smoke";
  const char* xyz = "0.5 0.5 10 10 1\n"   // kept
                    "2.9 0.2 11 10 1\n"   // column 2, row 0: masked
                    "0.1 3.5 12 10 1\n"   // column 0, row 3: masked
                    "1 1 0 0 0\n"         // no reconstruction: dropped
                    "4 1 13 10 1\n"       // column 4: outside, dropped
                    "-0.5 1 14 10 1\n"    // truncated to column 0: kept
                    "-1.5 1 15 10 1\n"    // column -1: outside, dropped
                    "1 1e30 16 10 1\n"    // far outside: dropped
                    "3 3 17 10 1\n"       // kept
                    "1 2 18 10 2";        // kept, no final line end
  makeDataSet(root, F, 1, 1, "m", xyz);
  std::vector<std::uint8_t> mask(16, 0);
  mask[0 * 4 + 2] = 1;
  mask[3 * 4 + 0] = 255;
  writeMask(root + "/" + F + "/m/m_MASK_eval.png", mask);

  const ValidationOutcome outcome = run(root);
  ASSERT_EQ(outcome.folders[0].records.size(), 1u);
  EXPECT_EQ(outcome.folders[0].records[0].pointCount, 4);
  ASSERT_TRUE(outcome.reconstruction);
  const double expectedX[4] = {10, 14, 17, 18};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(outcome.reconstruction->GetPoint(k)[0], expectedX[k]) << k;

  // The rectified mask is the other file: all zero here, so only the zero
  // point and the points outside stay out.
  const ValidationOutcome rectified = run(root, "", true);
  EXPECT_EQ(rectified.folders[0].records[0].pointCount, 6);
}

TEST_F(RunFixture, ExcludesEveryPointWhenTheMaskCannotBeLoaded)
{
  makeDataSet(root, "Stereo_SD_d_all", 1, 1, "m", sbtest::threePoints());
  std::remove((root + "/Stereo_SD_d_all/m/m_MASK_eval.png").c_str());
  const ValidationOutcome outcome = run(root);
  EXPECT_TRUE(outcome.folders[0].records.empty());
  EXPECT_TRUE(logged(2, "Mask " + root + "//Stereo_SD_d_all//m//m_MASK_eval.png cannot be loaded: every point of m "
                        "is excluded"));
}

TEST_F(RunFixture, SkipsDataSetsWithoutCtSurfaceOrWithTooFewPointsSilently)
{
  const std::string F = "Stereo_SD_d_all";
  makeDataSet(root, F, 1, 1, "nosurface", sbtest::threePoints());
  std::remove((root + "/" + F + "/" + F + "_1/" + F + "_1_CT_cut.stl").c_str());
  makeDataSet(root, F, 2, 2, "twopoints", "0 0 10 10 1\n1 1 12 12 1\n");
  const ValidationOutcome outcome = run(root);
  EXPECT_TRUE(outcome.folders[0].records.empty());
  EXPECT_EQ(readFile(root + "/" + F + "/results_" + F + ".csv"), Header);
  EXPECT_EQ(storage->GetAll().size(), 0u);
  for (const auto& line : logs)
    EXPECT_EQ(line.second.find("Validation of"), std::string::npos);
}

TEST_F(RunFixture, GivesCoverageZeroWithoutCoveragePoints)
{
  const std::string F = "Stereo_SD_d_all";
  makeDataSet(root, F, 1, 1, "c", sbtest::threePoints());
  const ValidationOutcome with = run(root);
  EXPECT_FLOAT_EQ(with.folders[0].records[0].coverage, 25.0f); // (10, 10, 0) is reached
  std::remove((root + "/" + F + "/" + F + "_1/" + F + "_1_CT_cut_coverage.mps").c_str());
  const ValidationOutcome without = run(root);
  EXPECT_FLOAT_EQ(without.folders[0].records[0].coverage, 0.0f);
}

TEST_F(RunFixture, ReportsAMissingMappingAndKeepsTheHeader)
{
  ASSERT_TRUE(sbdata::makeDirectories(root + "/Stereo_SD_d_angle/x"));
  const ValidationOutcome outcome = run(root);
  ASSERT_TRUE(outcome.foundFolders);
  EXPECT_FALSE(outcome.folders[0].mappingFound);
  EXPECT_TRUE(logged(2, "Path wrong: " + root + "//Stereo_SD_d_angle//mapping.csv cannot be found"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].second, "mapping.csv not found! Please select the correct data folder containing the "
                                "mapping.csv file and data sets, e.g. Stereo_SD_d_all.");
  EXPECT_EQ(readFile(root + "/Stereo_SD_d_angle/results_Stereo_SD_d_angle.csv"), Header);
}

TEST_F(RunFixture, ReadsTheIdsFromMappingTokensAndLooksForTheCtFilesUnderTheId)
{
  const std::string F = "Stereo_SD_d_blood";
  makeDataSet(root, F, 3, 17, "set17", sbtest::threePoints(), false);
  writeFile(root + "/" + F + "/mapping.csv", "Stereo_SD_d_blood, 3, 17 set17\nStereo_SD_d_blood\t3 17\tset17\n");
  const ValidationOutcome outcome = run(root);
  ASSERT_EQ(outcome.folders[0].records.size(), 1u); // "Stereo_SD_d_blood," is not the folder name
  EXPECT_EQ(outcome.folders[0].records[0].id, 17);
  EXPECT_EQ(outcome.folders[0].records[0].idInternal, 3);
  EXPECT_NEAR(outcome.folders[0].records[0].mean, 1.0, 1e-9);
}

TEST_F(RunFixture, RefusesDataSetNamesThatWouldLeaveTheCriterionFolder)
{
  const std::string F = "Stereo_SD_d_all";
  makeDataSet(root, F, 1, 1, "good", sbtest::threePoints(), false);
  // A data set outside the criterion folder that a crafted name would reach.
  makeDataSet(root, "outside", 1, 1, "evil", sbtest::threePoints(), false);
  writeFile(root + "/" + F + "/mapping.csv",
            F + " 1 1 ../outside/evil\n" + F + " 1 1 a/b\n" + F + " 1 1 good\n");
  const ValidationOutcome outcome = run(root);
  ASSERT_EQ(outcome.folders[0].records.size(), 1u);
  EXPECT_TRUE(logged(2, "Data set name ../outside/evil in " + root + "//" + F +
                          "//mapping.csv is refused: a name must not hold a path separator or be \"..\""));
  EXPECT_TRUE(logged(2, "Data set name a/b in " + root + "//" + F +
                          "//mapping.csv is refused: a name must not hold a path separator or be \"..\""));
  EXPECT_EQ(storage->GetNamedNode("../outside/evil_reference"), nullptr);
}

TEST_F(RunFixture, AppendsOnASecondRunAndReusesTheDisplayNodes)
{
  const std::string F = "Stereo_SD_d_distance";
  makeDataSet(root, F, 1, 1, "a", sbtest::threePoints());
  makeDataSet(root, F, 2, 12, "b", "0 0 10 10 2\n1 1 12 12 2\n2 2 14 14 2\n");
  run(root);
  const auto nodes = storage->GetAll();
  zorv::DataNode* node = storage->GetNamedNode("a_reconstruction");
  zorv::BaseData* firstData = node->GetData();
  run(root);
  EXPECT_EQ(storage->GetAll().size(), nodes.size());
  EXPECT_EQ(storage->GetNamedNode("a_reconstruction"), node);
  EXPECT_NE(node->GetData(), firstData);

  const std::string text = readFile(root + "/" + F + "/results_" + F + ".csv");
  EXPECT_EQ(count(text, Header), 2u);
  EXPECT_EQ(count(text, "\n1;1;1;0;1;1;1;1;3;25\n"), 2u);
  EXPECT_EQ(count(text, "\n12;2;2;0;2;2;2;2;3;25\n"), 2u);
  EXPECT_EQ(count(text, "OverallStatistic_4cm;"), 2u);
  EXPECT_EQ(count(text, "OverallStatistic_7cm;"), 2u);
  EXPECT_LT(text.find("OverallStatistic_4cm;"), text.find("OverallStatistic_7cm;"));
}

TEST_F(RunFixture, SavesTheTriangulatedSurfaceWhenAsked)
{
  const std::string F = "Stereo_SD_d_complete";
  makeDataSet(root, F, 1, 1, "s", "0 0 10 10 1\n1 1 30 12 1\n2 2 14 40 1\n3 3 35 35 1\n");
  run(root);
  const std::string path = root + "/" + F + "/s/s_SURFACE.stl";
  EXPECT_FALSE(sbtest::exists(path));
  const unsigned long before = zorv::RenderingManager::GetInstance()->GetInitializeViewsCount();
  run(root, "", false, true);
  EXPECT_EQ(zorv::RenderingManager::GetInstance()->GetInitializeViewsCount(), before + 1);
  zorv::Surface::Pointer saved = zorv::IOUtil::LoadSurface(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->GetVtkPolyData()->GetNumberOfPolys(), 2);
  double bounds[6];
  zorv::RenderingManager::GetInstance()->GetLastBounds(bounds);
  EXPECT_DOUBLE_EQ(bounds[0], 10);
  EXPECT_DOUBLE_EQ(bounds[1], 35);
}
