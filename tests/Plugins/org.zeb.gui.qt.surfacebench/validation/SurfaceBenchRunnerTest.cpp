#include "SurfaceBenchRunner.h"
#include "SurfaceBenchTestSupport.h"

#include <zorvIOUtil.h>

#include <vtkDataArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkXMLPolyDataReader.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <functional>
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

namespace
{
// A generated reference tree below `dir` (Stereo_SD_d_blood: blood_01..03,
// Stereo_SD_d_all: all_01, all_02 with the reconstructions under
// dir/reconstructions).
struct Tree
{
  std::string dir;
  std::string reference() const { return dir + "/reference"; }
  std::string reconstructions() const { return dir + "/reconstructions"; }
  std::string blood() const { return reference() + "/Stereo_SD_d_blood"; }
  std::string bloodResults() const { return blood() + "/results_Stereo_SD_d_blood.csv"; }
  std::string allResults() const { return reference() + "/Stereo_SD_d_all/results_Stereo_SD_d_all.csv"; }
  std::string xyz(const std::string& name) const { return blood() + "/" + name + "/" + name + "_result.xyz"; }
  std::string ct(int id, const std::string& suffix) const
  {
    const std::string F_ID = "Stereo_SD_d_blood_" + std::to_string(id);
    return blood() + "/" + F_ID + "/" + F_ID + suffix;
  }
};

Tree makeTree(const std::string& dir, int points = 200)
{
  sbdata::DataSetOptions options;
  options.pointsPerDataSet = points;
  Tree tree{dir};
  EXPECT_FALSE(sbdata::writeReferenceDataSet(tree.reference(), tree.reconstructions(), options).empty());
  return tree;
}

namespace fs = std::filesystem;

// The entries of a folder, listed before any of them is changed.
std::vector<fs::path> entriesOf(const std::string& folder)
{
  std::vector<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    entries.push_back(entry.path());
  return entries;
}

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// The lines of a result file must all be whole: a header, a row of ten
// numbers, a blank line or a statistics line.
void expectWholeLines(const std::string& text)
{
  ASSERT_TRUE(text.empty() || text.back() == '\n');
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
  {
    if (line.empty() || line.rfind("ID;", 0) == 0 || line.rfind("OverallStatistic_", 0) == 0 ||
        line.rfind("RMS;", 0) == 0 || line.rfind("Median;", 0) == 0 || line.rfind("#Points;", 0) == 0 ||
        line.rfind("Coverage;", 0) == 0)
      continue;
    int fields = 1;
    for (char c : line)
      fields += c == ';';
    EXPECT_EQ(fields, 10) << line;
  }
}
} // namespace

TEST_F(RunnerFixture, BadInputGivesItsExitCodeAndSummaryLineAndKeepsEarlierRows)
{
  struct Case
  {
    const char* name;
    std::function<void(const Tree&)> spoil;
    std::vector<std::string> options;
    int code;
    std::vector<std::string> stderrLines; // each a part of standard error
    bool keepsEarlier;                     // the earlier rows of both folders are still in front
    // Further checks, given the tree and the earlier blood results.
    std::function<void(const Tree&, const std::string&)> check = nullptr;
  };
  const std::string outside = root + "/outside.txt";
  const std::string outsideStl = root + "/outside.stl";
  const std::vector<Case> cases = {
    {"no reconstruction at all",
     [](const Tree& t) {
       for (const fs::path& entry : entriesOf(t.reconstructions()))
         fs::remove_all(entry);
       int results = 0;
       for (const fs::path& folder : entriesOf(t.blood()))
         if (fs::is_directory(folder))
           for (const fs::path& file : entriesOf(folder.string()))
           {
             const std::string name = file.filename().string();
             if (name.size() > 11 && name.compare(name.size() - 11, 11, "_result.xyz") == 0)
               results += fs::remove(file) ? 1 : 0;
           }
       ASSERT_GT(results, 0);
     },
     {}, 1,
     {"Stereo_SD_d_blood/blood_02: skipped: blood_02_result.xyz cannot be found\n",
      "Stereo_SD_d_all/all_01: skipped: all_01_result.xyz cannot be found\n",
      "surfacebench: 0 of 5 data set(s) validated, 5 skipped (exit code 1)\n"},
     true},
    {"mapping.csv missing", [](const Tree& t) { ASSERT_TRUE(fs::remove(t.blood() + "/mapping.csv")); }, {}, 3,
     {"Stereo_SD_d_blood: mapping.csv not found, no data set validated\n",
      "surfacebench: 2 of 2 data set(s) validated, 0 skipped (exit code 3)\n"},
     true},
    {"mapping.csv a folder",
     [](const Tree& t) {
       ASSERT_TRUE(fs::remove(t.blood() + "/mapping.csv"));
       ASSERT_TRUE(fs::create_directory(t.blood() + "/mapping.csv"));
     },
     {},
     3, {"Stereo_SD_d_blood: mapping.csv not found, no data set validated\n"}, true},
    {"mapping.csv without entries",
     [](const Tree& t) { sbtest::writeFile(t.blood() + "/mapping.csv", "Criterion ID_internal ID Name\n"); }, {}, 0,
     {"Stereo_SD_d_blood: mapping.csv names no data set"}, true},
    {"byte-order mark before mapping.csv",
     [](const Tree& t) {
       sbtest::writeFile(t.blood() + "/mapping.csv",
                         "\xEF\xBB\xBFStereo_SD_d_blood 11 1 blood_01\nStereo_SD_d_blood 12 2 blood_02\n"
                         "Stereo_SD_d_blood 13 3 blood_03\n");
     },
     {}, 0, {}, true},
    {"result file a folder",
     [](const Tree& t) {
       ASSERT_TRUE(fs::remove(t.bloodResults()));
       ASSERT_TRUE(fs::create_directory(t.bloodResults()));
     },
     {}, 4,
     {"Stereo_SD_d_blood: results NOT written to @blood: it is a directory\n",
      "5 of 5 data set(s) validated, 0 skipped, a result file was not written (exit code 4)\n"},
     false},
    {"result file a symbolic link out of the tree",
     [outside](const Tree& t) {
       fs::rename(t.bloodResults(), outside);
       fs::create_symlink(outside, t.bloodResults());
     },
     {}, 4, {"Stereo_SD_d_blood: results NOT written to @blood: it is a symbolic link\n"}, false,
     [outside](const Tree&, const std::string& earlier) { EXPECT_EQ(sbtest::readFile(outside), earlier); }},
    {"saved surface a planted symbolic link",
     [outsideStl](const Tree& t) {
       sbtest::writeFile(outsideStl, "keep me");
       fs::create_symlink(outsideStl, t.blood() + "/blood_02/blood_02_SURFACE.stl");
     },
     {"--save-surfaces"}, 3,
     {"Stereo_SD_d_blood/blood_02: the surface ", "blood_02_SURFACE.stl is not saved: it is a symbolic link\n",
      "1 surface(s) not saved (exit code 3)\n"},
     true,
     [outsideStl](const Tree& t, const std::string&) {
       EXPECT_EQ(sbtest::readFile(outsideStl), "keep me");
       EXPECT_TRUE(sbtest::exists(t.blood() + "/blood_01/blood_01_SURFACE.stl"));
     }},
    {"data-set folder a symbolic link out of the tree",
     [this](const Tree& t) {
       fs::rename(t.blood() + "/blood_03", root + "/elsewhere");
       fs::create_directory_symlink(root + "/elsewhere", t.blood() + "/blood_03");
     },
     {"--save-surfaces"}, 3, {"blood_03_SURFACE.stl is not saved: its folder is a symbolic link to "}, true,
     [this](const Tree&, const std::string&) { EXPECT_FALSE(sbtest::exists(root + "/elsewhere/blood_03_SURFACE.stl")); }},
    {"a line with four numbers",
     [](const Tree& t) {
       const std::string text = sbtest::readFile(t.xyz("blood_02"));
       sbtest::writeFile(t.xyz("blood_02"), "1 2 3 4\n" + text);
     },
     {}, 0,
     {"Stereo_SD_d_blood/blood_02: 1 line(s) of ", " do not hold five numbers (first: line 1); records are read "
                                                   "across line ends, so the numbers of later records are shifted\n"},
     true},
    {"nan stops reading",
     [](const Tree& t) {
       std::string text = sbtest::readFile(t.xyz("blood_02"));
       std::size_t cut = 0;
       for (int line = 0; line < 100; ++line)
         cut = text.find('\n', cut) + 1;
       sbtest::writeFile(t.xyz("blood_02"), text.substr(0, cut) + "1 2 nan 4 5\n" + text.substr(cut));
     },
     {}, 0, {"blood_02_result.xyz stopped at line 101: \"nan\" is not a number after 100 record(s)\n"}, true},
    {"broken CT surface",
     [](const Tree& t) { sbtest::writeFile(t.ct(2, "_CT_cut.stl"), "solid broken\nfacet normal x\n"); }, {}, 3,
     {"Stereo_SD_d_blood/blood_02: skipped: the CT surface ", "_CT_cut.stl cannot be loaded (missing, or no triangles)\n",
      "4 of 5 data set(s) validated, 1 skipped (exit code 3)\n"},
     true},
    {"broken coverage points",
     [](const Tree& t) { sbtest::writeFile(t.ct(2, "_CT_cut_coverage.mps"), "<point_set_file><point"); }, {}, 0,
     {"Stereo_SD_d_blood/blood_02: coverage 0: the coverage points "}, true},
    {"mask missing",
     [](const Tree& t) { ASSERT_TRUE(fs::remove(t.blood() + "/blood_02/blood_02_MASK_eval.png")); }, {}, 3,
     {"Stereo_SD_d_blood/blood_02: skipped: the mask ", "blood_02_MASK_eval.png cannot be loaded (No such file or "
                                                       "directory)\n"},
     true},
    {"too many points", [](const Tree&) {}, {"--max-points", "100"}, 1,
     {"skipped: more than 100 points (the limit per data set)\n"}, true},
  };

  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Tree tree = makeTree(root + "/case" + std::to_string(index++));
    std::string out, err;
    ASSERT_EQ(runner({tree.reference(), tree.reconstructions()}, out, err), 0) << err;
    const std::string earlierBlood = sbtest::readFile(tree.bloodResults());
    const std::string earlierAll = sbtest::readFile(tree.allResults());
    c.spoil(tree);

    std::vector<std::string> arguments = c.options;
    arguments.push_back(tree.reference());
    arguments.push_back(tree.reconstructions());
    EXPECT_EQ(runner(arguments, out, err), c.code) << err;
    for (std::string part : c.stderrLines)
    {
      const std::string::size_type at = part.find("@blood");
      if (at != std::string::npos)
        part.replace(at, 6, tree.reference() + "//Stereo_SD_d_blood//results_Stereo_SD_d_blood.csv");
      EXPECT_TRUE(contains(err, part)) << "missing: " << part << "\nin:\n" << err;
    }
    if (c.code == 0)
    {
      EXPECT_TRUE(contains(out, "surfacebench: all ")) << out;
    }
    if (c.keepsEarlier)
    {
      const std::string blood = sbtest::readFile(tree.bloodResults());
      const std::string all = sbtest::readFile(tree.allResults());
      EXPECT_EQ(blood.substr(0, earlierBlood.size()), earlierBlood);
      EXPECT_EQ(all.substr(0, earlierAll.size()), earlierAll);
      EXPECT_GT(blood.size(), earlierBlood.size()); // at least this run's header
      expectWholeLines(blood);
      expectWholeLines(all);
    }
    if (c.check)
      c.check(tree, earlierBlood);
  }
}

TEST_F(RunnerFixture, HelpDocumentsTheInputLayoutEveryOptionTheAppendingAndTheExitCodes)
{
  std::string out, err;
  ASSERT_EQ(runner({"--help"}, out, err), 0);
  for (const char* part : {"--rectified", "--save-surfaces", "--max-points N", "--report DIR", "mapping.csv",
                           "F ID_internal ID N", "_CT_cut.stl", "_CT_cut_coverage.mps", "_MASK_eval.png",
                           "_MASK_REC_eval.png", "u v x y z", "E/F/<N>/<N>_result.xyz", "E/<N>_result.xyz",
                           "Results are appended", "Exit codes:", "  4  a result file"})
    EXPECT_TRUE(contains(out, part)) << part;
}

namespace
{
// The RGB of a pixel of an 8-bit picture (rows from the top).
std::array<int, 3> pixel(const zorv::Image* image, unsigned int column, unsigned int row)
{
  zorv::Image::IndexType index;
  index[0] = column;
  index[1] = row;
  index[2] = 0;
  return {static_cast<int>(image->GetPixelValueByIndex(index, 0, 0)),
          static_cast<int>(image->GetPixelValueByIndex(index, 0, 1)),
          static_cast<int>(image->GetPixelValueByIndex(index, 0, 2))};
}
} // namespace

TEST_F(RunnerFixture, ReportShowsTheDistanceColoursAndKeepsEveryDistanceAsPointData)
{
  sbdata::DataSetOptions options;
  options.pointsPerDataSet = 3000;
  const std::vector<sbdata::DataSetTruth> truths =
    sbdata::writeReferenceDataSet(root + "/reference", root + "/reconstructions", options);
  ASSERT_FALSE(truths.empty());
  // As a process of its own: in a sanitizer build the OpenGL driver's
  // memory, kept until exit, would count as leaked (memory errors are still
  // reported).
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string command = "ASAN_OPTIONS='" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0' '" +
                              SURFACEBENCH_EXECUTABLE + "' --report '" + root + "/report' '" + root + "/reference' '" +
                              root + "/reconstructions' > '" + root + "/out.txt' 2> '" + root + "/err.txt'";
  const int status = std::system(command.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string out = sbtest::readFile(root + "/out.txt"), err = sbtest::readFile(root + "/err.txt");
  if (code == 5 && contains(err, "no Xvfb to start"))
    GTEST_SKIP() << "no display and no Xvfb: " << err;
  ASSERT_EQ(code, 0) << err;
  EXPECT_TRUE(contains(out, "surfacebench: report in " + root + "/report/index.md\n")) << out;

  const std::string page = sbtest::readFile(root + "/report/index.md");
  EXPECT_TRUE(contains(page, "| 1 | 11 | ")) << page;
  EXPECT_TRUE(contains(page, "![distance to the CT surface](Stereo_SD_d_blood/blood_02_distance.png)")) << page;

  for (const sbdata::DataSetTruth& truth : truths)
  {
    SCOPED_TRACE(truth.name);
    const std::string base = root + "/report/" + truth.folder + "/" + truth.name;
    // The .vtp holds every measured point with its distance.
    vtkNew<vtkXMLPolyDataReader> reader;
    reader->SetFileName((base + "_distances.vtp").c_str());
    reader->Update();
    vtkPolyData* cloud = reader->GetOutput();
    ASSERT_EQ(cloud->GetNumberOfPoints(), truth.expectedPointCount);
    vtkDataArray* distances = cloud->GetPointData()->GetArray("Distance");
    ASSERT_NE(distances, nullptr);
    for (vtkIdType i = 0; i < cloud->GetNumberOfPoints(); ++i)
      ASSERT_NEAR(distances->GetTuple1(i), std::sqrt(truth.expectedSquaredDistances[static_cast<std::size_t>(i)]),
                  1e-4)
        << i;

    // The picture: the colour bar runs from blue to red, and the points show
    // the colours of small, middle and larger distances.
    zorv::Image::Pointer picture = zorv::IOUtil::LoadImage(base + "_distance.png");
    ASSERT_TRUE(picture);
    ASSERT_GE(picture->GetNumberOfChannels(), 3u);
    const unsigned int width = picture->GetDimension(0), height = picture->GetDimension(1);
    bool blue = false, red = false, cyan = false, pointBlue = false;
    for (unsigned int row = 0; row < height; ++row)
      for (unsigned int column = 0; column < width; ++column)
      {
        const std::array<int, 3> c = pixel(picture, column, row);
        const bool isBlue = c[0] < 40 && c[1] < 40 && c[2] > 215;
        red = red || (c[0] > 215 && c[1] < 40 && c[2] < 40);
        blue = blue || isBlue;
        if (column < width * 8 / 10)
        {
          pointBlue = pointBlue || isBlue;
          cyan = cyan || (c[0] < 40 && c[1] > 215 && c[2] > 215);
        }
      }
    EXPECT_TRUE(blue && red) << "no colour bar from blue to red";
    EXPECT_TRUE(pointBlue && cyan) << "the points do not show the colour map";
    zorv::Image::Pointer histogram = zorv::IOUtil::LoadImage(base + "_histogram.png");
    EXPECT_TRUE(histogram);
  }
}
