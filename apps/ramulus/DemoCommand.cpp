#include "DemoCommand.h"

#include "AnalyzeCommand.h"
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

#include <CommandLine.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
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
  std::error_code error;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error || self.empty())
    return;
  ::setenv("RAMULUS_DEMO_IN_XVFB", "1", 1);
  std::vector<char*> args;
  args.push_back(const_cast<char*>("/usr/bin/xvfb-run"));
  args.push_back(const_cast<char*>("-a"));
  args.push_back(self.data());
  args.push_back(const_cast<char*>("demo"));
  for (int i = 0; i < argc; ++i)
    args.push_back(argv[i]);
  args.push_back(nullptr);
  std::cout.flush();
  ::execv(args[0], args.data());
  // exec failed: go on without a picture.
}
}

namespace
{
const char* const Description =
  "Runs the whole analysis on a synthetic phantom.\n"
  "\n"
  "Writes the phantom, analyzes its segmentation, computes the vascular territories in its tissue\n"
  "mask, relabels them by vessel type, renders the cleaned tree coloured by vessel id over the\n"
  "translucent tissue surface (tree.png) and prints how long each stage took.";

struct Given
{
  std::string work;
  unsigned size = 128;
  std::uint64_t seed = 1;
  bool quiet = false;
  int argc = 0;
  char** argv = nullptr; // the arguments after "demo", for a second start under Xvfb
};

int runDemo(const Given& given)
{
  reexecUnderXvfbIfNeeded(given.argc, given.argv);
  const std::string work = given.work.empty() ? FileSystem::makeTemporaryFolder("ramulus-demo") : given.work;
  FileSystem::makeFolder(work);
  const unsigned size = given.size;
  const unsigned long seed = static_cast<unsigned long>(given.seed);
  const bool quiet = given.quiet;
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
}

Command DemoCommand::declare(CLI::App& tool, int argc, char** argv)
{
  CLI::App* cmd = tool.add_subcommand("demo", Description);
  auto given = std::make_shared<Given>();
  // The demo is the tool's first argument: what follows it is the demo's.
  given->argc = argc > 2 ? argc - 2 : 0;
  given->argv = argc > 2 ? argv + 2 : nullptr;
  cmd->add_option("--work", given->work, "folder for all files (default: a new temporary folder)")
    ->type_name("DIR")
    ->check(cmdline::nonEmpty());
  PhantomCommand::declareSizeAndSeed(*cmd, given->size, given->seed);
  cmd->add_flag("--quiet", given->quiet, "no progress lines");
  return {cmd, [given]() { return runDemo(*given); }};
}
