// The tool end to end on synthetic phantoms: its files open with the usual
// readers, carry the input's geometry and agree with the phantom's ground
// truth.
#include "TestImages.h"
#include "ToolRunner.h"

#include "VesselPhantom.h"

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkXMLPolyDataReader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
struct CsvVessel
{
  int id, parent, elements;
  double length, meanDiameter;
  int cyclic, tree, type;
};

std::vector<CsvVessel> readCsv(const std::string& path)
{
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<CsvVessel> rows;
  while (std::getline(in, line))
  {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    CsvVessel v{};
    double minD, maxD;
    fields >> v.id >> v.parent >> v.elements >> v.length >> v.meanDiameter >> minD >> maxD >> v.cyclic >> v.tree >>
      v.type;
    rows.push_back(v);
  }
  return rows;
}

class RamulusPipeline : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    folder = new ScratchFolder;
    const ToolRun phantomRun = runRamulus({"phantom", "--out", folder->file("phantom"), "--size", "64", "--seed", "7",
                                           "--spacing", "1,1,1.5", "--quiet"});
    ASSERT_EQ(phantomRun.exitCode, 0) << phantomRun.err;
    const ToolRun analyzeRun =
      runRamulus({"analyze", folder->file("phantom/vessels.nii.gz"), "--out", folder->file("analysis")});
    ASSERT_EQ(analyzeRun.exitCode, 0) << analyzeRun.err;
    analyzeOutput = new std::string(analyzeRun.out);
  }
  static void TearDownTestSuite()
  {
    delete folder;
    delete analyzeOutput;
  }
  static ScratchFolder* folder;
  static std::string* analyzeOutput;
};
ScratchFolder* RamulusPipeline::folder = nullptr;
std::string* RamulusPipeline::analyzeOutput = nullptr;
}

TEST_F(RamulusPipeline, AnalyzeWritesEveryFormatAndTheForestMatchesTheGroundTruth)
{
  for (const char* name : {"tree.txt", "tree.txt.geometry", "centrelines.vtp", "vessels.csv", "tree.swc",
                           "tree.graphml", "skeleton.nii.gz"})
    EXPECT_TRUE(std::ifstream(folder->file(std::string("analysis/") + name)).good()) << name;
  EXPECT_NE(analyzeOutput->find("vessels extracted"), std::string::npos) << *analyzeOutput;

  std::ifstream truthText(folder->file("phantom/ground_truth.txt"));
  const phantom::Phantom truth = phantom::readGroundTruth(truthText);
  int treeCount = 0;
  phantom::largestTree(truth, &treeCount);
  double expectedLength = 0.0;
  for (const phantom::Branch& b : truth.branches)
    expectedLength += b.length();
  const std::vector<CsvVessel> vessels = readCsv(folder->file("analysis/vessels.csv"));
  ASSERT_FALSE(vessels.empty());
  // Every tree of the phantom is a tree of the forest: one root vessel each,
  // tree indices 0.., ids unique, every cyclic id names a vessel.
  double length = 0.0;
  std::set<int> ids, trees;
  int roots = 0;
  for (const CsvVessel& v : vessels)
  {
    length += v.length;
    EXPECT_TRUE(ids.insert(v.id).second) << "vessel id " << v.id << " twice";
    trees.insert(v.tree);
    roots += v.parent == -1;
    EXPECT_EQ(v.type, 2) << "a binary segmentation is one portal system";
  }
  for (const CsvVessel& v : vessels)
    EXPECT_TRUE(v.cyclic == -1 || ids.count(v.cyclic)) << "vessel " << v.id << " names the missing vessel "
                                                        << v.cyclic;
  EXPECT_EQ(roots, treeCount);
  EXPECT_EQ(static_cast<int>(trees.size()), treeCount);
  // The skeleton ends short of the tube ends by about a radius and corners
  // are cut at branchings: the length agrees within 25 %.
  EXPECT_NEAR(length, expectedLength, 0.25 * expectedLength);
  // Every drawn branch but the smallest becomes a vessel once cleaned.
  const int branches = static_cast<int>(truth.branches.size());
  EXPECT_GE(static_cast<int>(vessels.size()), branches / 2);
  EXPECT_LE(static_cast<int>(vessels.size()), 2 * branches + treeCount);
}

TEST_F(RamulusPipeline, CentrelinesOpenWithVtkAndLieInsideTheTubesInPhysicalSpace)
{
  auto reader = vtkSmartPointer<vtkXMLPolyDataReader>::New();
  reader->SetFileName(folder->file("analysis/centrelines.vtp").c_str());
  reader->Update();
  vtkPolyData* lines = reader->GetOutput();
  const std::vector<CsvVessel> vessels = readCsv(folder->file("analysis/vessels.csv"));
  ASSERT_EQ(lines->GetNumberOfLines(), static_cast<vtkIdType>(vessels.size()));
  for (const char* name : {"radius", "diameter"})
    EXPECT_NE(lines->GetPointData()->GetArray(name), nullptr) << name;
  for (const char* name : {"vessel_id", "parent_id", "cyclic_id", "segment", "type"})
    EXPECT_NE(lines->GetCellData()->GetArray(name), nullptr) << name;

  std::ifstream truthText(folder->file("phantom/ground_truth.txt"));
  const phantom::Phantom truth = phantom::readGroundTruth(truthText);
  int inside = 0;
  for (vtkIdType i = 0; i < lines->GetNumberOfPoints(); ++i)
  {
    double p[3];
    lines->GetPoint(i, p);
    int branch = -1;
    const float d = truth.distanceToCentreline(phantom::Point{float(p[0]), float(p[1]), float(p[2])}, &branch);
    inside += branch >= 0 && d <= truth.branches[branch].radius + 1.0f;
  }
  EXPECT_GE(inside, 0.95 * lines->GetNumberOfPoints());
}

TEST_F(RamulusPipeline, SkeletonImageKeepsTheInputGeometry)
{
  auto skeleton = readTestImage<unsigned char>(folder->file("analysis/skeleton.nii.gz"));
  auto input = readTestImage<unsigned char>(folder->file("phantom/vessels.nii.gz"));
  EXPECT_EQ(skeleton->GetLargestPossibleRegion(), input->GetLargestPossibleRegion());
  EXPECT_EQ(skeleton->GetSpacing(), input->GetSpacing());
  EXPECT_EQ(skeleton->GetOrigin(), input->GetOrigin());
  const unsigned char* s = skeleton->GetBufferPointer();
  const unsigned char* v = input->GetBufferPointer();
  std::size_t count = 0;
  for (std::size_t i = 0; i < skeleton->GetLargestPossibleRegion().GetNumberOfPixels(); ++i)
  {
    EXPECT_TRUE(s[i] == 0 || v[i] == 1) << "skeleton voxel outside the segmentation at " << i;
    count += s[i];
  }
  EXPECT_GT(count, 0u);
}

TEST_F(RamulusPipeline, TerritoriesCoverTheTissueAndRelabelGivesTheVesselType)
{
  const ToolRun run = runRamulus({"territories", "--tissue", folder->file("phantom/tissue.nii.gz"), "--tree",
                                  folder->file("analysis/tree.txt"), "--out-ids", folder->file("ids.nrrd"),
                                  "--out-distance", folder->file("distance.nrrd"), "--cut", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto tissue = readTestImage<unsigned char>(folder->file("phantom/tissue.nii.gz"));
  auto ids = readTestImage<unsigned short>(folder->file("ids.nrrd"));
  auto distance = readTestImage<float>(folder->file("distance.nrrd"));
  auto cut = readTestImage<unsigned char>(folder->file("ids_cut_mask.nrrd"));
  EXPECT_EQ(ids->GetSpacing(), tissue->GetSpacing());
  const std::size_t n = tissue->GetLargestPossibleRegion().GetNumberOfPixels();
  std::size_t tissueVoxels = 0, labelled = 0;
  for (std::size_t i = 0; i < n; ++i)
  {
    tissueVoxels += tissue->GetBufferPointer()[i] != 0;
    labelled += ids->GetBufferPointer()[i] != 0;
    if (tissue->GetBufferPointer()[i] == 0)
    {
      EXPECT_EQ(distance->GetBufferPointer()[i], -1.0f); // 0 is kept for "on a centre-line"
    }
    else
    {
      EXPECT_GE(distance->GetBufferPointer()[i], 0.0f);
    }
    EXPECT_TRUE(cut->GetBufferPointer()[i] == 0 || (cut->GetBufferPointer()[i] == 1 && tissue->GetBufferPointer()[i]));
  }
  EXPECT_EQ(labelled, tissueVoxels);

  // One thread gives the same bytes as all of them.
  const ToolRun single = runRamulus({"territories", "--tissue", folder->file("phantom/tissue.nii.gz"), "--tree",
                                     folder->file("analysis/tree.txt"), "--out-ids", folder->file("ids1.nrrd"),
                                     "--out-distance", folder->file("distance1.nrrd"), "--threads", "1", "--quiet"});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  auto ids1 = readTestImage<unsigned short>(folder->file("ids1.nrrd"));
  auto distance1 = readTestImage<float>(folder->file("distance1.nrrd"));
  EXPECT_EQ(std::memcmp(ids1->GetBufferPointer(), ids->GetBufferPointer(), n * sizeof(unsigned short)), 0);
  EXPECT_EQ(std::memcmp(distance1->GetBufferPointer(), distance->GetBufferPointer(), n * sizeof(float)), 0);
  // More threads than the machine has: the same bytes, and nothing on
  // stderr (TBB warns there when it is asked for more than it may run).
  const ToolRun many = runRamulus({"territories", "--tissue", folder->file("phantom/tissue.nii.gz"), "--tree",
                                   folder->file("analysis/tree.txt"), "--out-ids", folder->file("ids4096.nrrd"),
                                   "--threads", "4096", "--quiet"});
  ASSERT_EQ(many.exitCode, 0) << many.err;
  EXPECT_EQ(many.err, "");
  auto ids4096 = readTestImage<unsigned short>(folder->file("ids4096.nrrd"));
  EXPECT_EQ(std::memcmp(ids4096->GetBufferPointer(), ids->GetBufferPointer(), n * sizeof(unsigned short)), 0);

  // The printed territory volumes add up to the tissue volume.
  const double voxelMl = 1.5 / 1000.0;
  std::istringstream lines(run.out);
  std::string line;
  double sum = 0.0;
  bool inTable = false;
  while (std::getline(lines, line))
  {
    if (line.rfind("territory volume", 0) == 0)
      inTable = true;
    else if (inTable && line.rfind("  ", 0) == 0 && line.find('\t') != std::string::npos)
      sum += std::stod(line.substr(line.find('\t') + 1));
    else if (inTable)
      inTable = false;
  }
  EXPECT_NEAR(sum, tissueVoxels * voxelMl, 1e-6 * tissueVoxels + 1e-3);

  const ToolRun relabel = runRamulus({"relabel", folder->file("ids.nrrd"), "--tree", folder->file("analysis/tree.txt"),
                                      "--by", "type", "--out", folder->file("types.nrrd")});
  ASSERT_EQ(relabel.exitCode, 0) << relabel.err;
  auto types = readTestImage<unsigned short>(folder->file("types.nrrd"));
  for (std::size_t i = 0; i < n; ++i)
    ASSERT_EQ(types->GetBufferPointer()[i], ids->GetBufferPointer()[i] ? 3 : 0); // portal (2) + 1
}

TEST(RamulusPlacement, CentrelinesFollowTheImageOriginAndSpacing)
{
  ScratchFolder folder;
  writeTestImage<unsigned char>(folder.file("tube.nii.gz"), {{12, 12, 12}}, tubeVolume(12), {{0.5, 0.5, 2.0}},
                                {{10.0, -20.0, 30.0}});
  const ToolRun run = runRamulus({"analyze", folder.file("tube.nii.gz"), "--out", folder.file("out"), "--quiet"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto reader = vtkSmartPointer<vtkXMLPolyDataReader>::New();
  reader->SetFileName(folder.file("out/centrelines.vtp").c_str());
  reader->Update();
  vtkPolyData* lines = reader->GetOutput();
  ASSERT_GT(lines->GetNumberOfPoints(), 0);
  for (vtkIdType i = 0; i < lines->GetNumberOfPoints(); ++i)
  {
    double p[3];
    lines->GetPoint(i, p);
    // The tube's axis is y = z = 5.5 voxels: 10 + x * 0.5, -20 + 2.75, 30 + 11.
    EXPECT_NEAR(p[1], -20.0 + 5.5 * 0.5, 1.0);
    EXPECT_NEAR(p[2], 30.0 + 5.5 * 2.0, 2.0);
    EXPECT_GE(p[0], 10.0);
    EXPECT_LE(p[0], 10.0 + 11 * 0.5);
  }
}

TEST(RamulusBatch, TheGnuParallelRecipeAnalyzesOneCasePerJob)
{
  if (runTool({"parallel", "--version"}).exitCode != 0)
    GTEST_SKIP() << "GNU parallel is not installed";
  ScratchFolder folder;
  for (int seed = 1; seed <= 3; ++seed)
  {
    const ToolRun made = runRamulus({"phantom", "--out", folder.file("p" + std::to_string(seed)), "--size", "48",
                                     "--seed", std::to_string(seed), "--quiet"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(std::rename(folder.file("p" + std::to_string(seed) + "/vessels.nii.gz").c_str(),
                          folder.file("case" + std::to_string(seed) + ".nii.gz").c_str()),
              0);
  }
  // The recipe as README gives it, with the tool of this build (any build
  // folder, not only build/).
  const ToolRun batch =
    runTool({"env", std::string("RAMULUS=") + RAMULUS_TOOL, "bash",
             std::string(RAMULUS_SOURCE_DIR) + "/examples/batch/analyze-folder.sh", folder.path(),
             folder.file("results"), "2"});
  ASSERT_EQ(batch.exitCode, 0) << batch.out << batch.err;
  for (int seed = 1; seed <= 3; ++seed)
    EXPECT_TRUE(std::ifstream(folder.file("results/case" + std::to_string(seed) + "/tree.txt")).good()) << seed;
}
