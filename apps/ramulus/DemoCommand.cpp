#include "DemoCommand.h"

#include "AnalyzeCommand.h"
#include "Arguments.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "PhantomCommand.h"
#include "Progress.h"
#include "RelabelCommand.h"
#include "StageTimes.h"
#include "TerritoriesCommand.h"
#include "TreeRendering.h"
#include "UserError.h"

#include "VesselPhantom.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

namespace
{
// The picture needs an X server; without one, run the demo again inside a
// virtual one when xvfb-run is there. Our own binary and arguments only.
void reexecUnderXvfbIfNeeded(int argc, char** argv)
{
  if (TreeRendering::displayAvailable() || std::getenv("RAMULUS_DEMO_IN_XVFB"))
    return;
  if (::access("/usr/bin/xvfb-run", X_OK) != 0)
    return;
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return;
  self[length] = '\0';
  ::setenv("RAMULUS_DEMO_IN_XVFB", "1", 1);
  std::vector<char*> args;
  args.push_back(const_cast<char*>("/usr/bin/xvfb-run"));
  args.push_back(const_cast<char*>("-a"));
  args.push_back(self);
  args.push_back(const_cast<char*>("demo"));
  for (int i = 0; i < argc; ++i)
    args.push_back(argv[i]);
  args.push_back(nullptr);
  std::cout.flush();
  ::execv(args[0], args.data());
  // exec failed: go on without a picture.
}
}

const char* DemoCommand::help()
{
  return "usage: ramulus demo [--work DIR] [--size N] [--seed S] [--quiet]\n"
         "\n"
         "Runs the whole analysis on a synthetic phantom: writes the phantom, analyzes its\n"
         "segmentation, computes the vascular territories in its tissue mask, relabels them by\n"
         "vessel type, renders the cleaned tree coloured by vessel id over the translucent tissue\n"
         "surface (tree.png) and prints how long each stage took.\n"
         "\n"
         "  --work DIR   folder for all files (default: a new temporary folder)\n"
         "  --size N     phantom extent in voxels per axis (default 128)\n"
         "  --seed S     phantom seed (default 1)\n"
         "  --quiet      no progress lines\n";
}

int DemoCommand::run(int argc, char** argv)
{
  Arguments args("demo", argc, argv, {"work", "size", "seed"}, {"quiet"});
  if (args.helpRequested())
  {
    std::cout << help();
    return 0;
  }
  if (!args.positional().empty())
    throw UserError("unexpected argument '" + args.positional().front() + "' (see 'ramulus demo --help')");
  reexecUnderXvfbIfNeeded(argc, argv);
  const std::string work = args.has("work") ? args.text("work") : FileSystem::makeTemporaryFolder("ramulus-demo");
  FileSystem::makeFolder(work);
  const unsigned size = static_cast<unsigned>(args.integer("size", 128, 16, 1024));
  const unsigned long seed = static_cast<unsigned long>(args.integer("seed", 1, 0, 2147483647L));
  const bool quiet = args.has("quiet");
  Progress progress(!quiet && Progress::terminalAttached());
  StageTimes times;

  std::cout << "ramulus demo in " << work << "\n\n";
  times.start("phantom");
  const double spacing[3] = {1.0, 1.0, 1.0};
  const PhantomCommand::Files phantomFiles = PhantomCommand::write(FileSystem::join(work, "phantom"), size, seed,
                                                                   spacing, false);
  std::ifstream truthText(phantomFiles.groundTruth);
  const phantom::Phantom truth = phantom::readGroundTruth(truthText);
  std::cout << "\n";

  AnalyzeCommand::Options analyze;
  analyze.segmentation = phantomFiles.segmentation;
  analyze.outFolder = FileSystem::join(work, "analysis");
  const AnalyzeCommand::Result analysis = AnalyzeCommand::analyze(analyze, progress, times);
  AnalyzeCommand::printSummary(analysis, std::cout);
  // The analysis follows the tree it starts in (the largest skeleton
  // component): compare with the largest of the phantom's trees.
  int treeCount = 0;
  const phantom::TreeTruth largest = phantom::largestTree(truth, &treeCount);
  std::cout << "ground truth: " << treeCount << " trees; the largest has " << largest.branches << " branches, "
            << largest.branchings << " branchings, total centre-line length " << largest.length << " mm\n\n";

  TerritoriesCommand::Options territories;
  territories.tissue = phantomFiles.tissue;
  territories.tree = analysis.treeFile;
  territories.outIds = FileSystem::join(work, "territories_ids.nii.gz");
  territories.outDistance = FileSystem::join(work, "territories_distance.nii.gz");
  if (analysis.tree.vessels.size() > 1)
  {
    territories.cut.push_back(analysis.tree.vessels[1].id);
    territories.outCut = FileSystem::join(work, "territory_of_vessel_" + std::to_string(territories.cut[0]) +
                                                  "_mask.nii.gz");
  }
  const TerritoriesCommand::Result territoryResult = TerritoriesCommand::compute(territories, progress, times);
  std::cout << "territories: " << territoryResult.voxelsPerId.size() << " vessels supply "
            << territoryResult.tissueVoxels * territoryResult.voxelMl << " ml of tissue\n";
  for (const std::string& path : territoryResult.written)
    std::cout << "  " << path << "\n";

  times.start("relabel");
  const std::string byType = FileSystem::join(work, "territories_by_type.nii.gz");
  RelabelCommand::relabel(territories.outIds, analysis.treeFile, "type", byType);
  std::cout << "relabeled by vessel type:\n  " << byType << "\n";

  times.start("picture");
  const std::string picture = FileSystem::join(work, "tree.png");
  if (TreeRendering::displayAvailable())
  {
    ImageGeometry tissueGeometry;
    const std::vector<float> tissueValues = ImageFile::readAsFloat(phantomFiles.tissue, tissueGeometry);
    std::vector<std::uint8_t> mask(tissueValues.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
      mask[i] = tissueValues[i] != 0.0f;
    TreeRendering::render(analysis.tree, mask, tissueGeometry, picture);
    std::cout << "picture of the cleaned tree:\n  " << picture << "\n";
  }
  else
    std::cout << "no X display and no xvfb-run: no picture\n";
  times.stop();

  std::cout << "\n";
  times.print(std::cout);
  return 0;
}
