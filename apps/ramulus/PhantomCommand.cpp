#include "PhantomCommand.h"

#include "CheckedFile.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "OutputSet.h"
#include "UserError.h"

#include "VesselPhantom.h"

#include <CommandLine.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <iostream>

namespace
{
const char* const Description =
  "Writes a synthetic vessel phantom with its ground truth.\n"
  "\n"
  "Two random but seeded branching trees of tubes whose radii shrink at each branching, inside a\n"
  "liver-like tissue mask.";

const char* const Footer =
  "Files written into DIR:\n"
  "  vessels.nii.gz     vessel segmentation (0 background, 1 vessel; labels with --systems)\n"
  "  tissue.nii.gz      tissue mask (1 inside the liver-like volume, vessels included)\n"
  "  ground_truth.txt   the exact centre-lines and radii the tubes were drawn from (mm)\n"
  "  ground_truth.json  the same with trees, systems, bifurcations and what every\n"
  "                     degradation did (format in tools/phantom/VesselPhantom.h)";

struct Given
{
  std::string out, spacing;
  unsigned size = 128;
  std::uint64_t seed = 1;
  phantom::Degradations degradations;
  CLI::Option* contacts = nullptr;
  float minRadius = 0.0f;
  CLI::Option* minRadiusOption = nullptr;
  bool quiet = false;
};

int runPhantom(const Given& given)
{
  phantom::Parameters parameters;
  parameters.sizeX = parameters.sizeY = parameters.sizeZ = given.size;
  parameters.seed = given.seed;
  if (!given.spacing.empty())
  {
    const auto s = cmdline::toTriple(given.spacing);
    for (int i = 0; i < 3; ++i)
      if (!(s[i] > 0.0) || s[i] > 100.0)
        throw UsageError("--spacing values must be positive millimetres up to 100");
    parameters.voxelSizeX = static_cast<float>(s[0]);
    parameters.voxelSizeY = static_cast<float>(s[1]);
    parameters.voxelSizeZ = static_cast<float>(s[2]);
  }
  parameters.degradations = given.degradations;
  // Two labelled systems touch in three places unless told otherwise.
  if (parameters.degradations.labelSystems && given.contacts->count() == 0)
    parameters.degradations.contacts = 3;
  if (given.minRadiusOption->count() > 0)
    parameters.minRadius = given.minRadius;
  PhantomCommand::write(given.out, parameters, given.quiet);
  return 0;
}

CLI::Validator positiveMillimetres()
{
  return cmdline::numberWhere([](double v) { return v > 0.0 && v <= 100.0; }, "",
                              "must be positive millimetres up to 100");
}
}

void PhantomCommand::declareSizeAndSeed(CLI::App& command, unsigned& size, std::uint64_t& seed)
{
  command.add_option("--size", size, "extent in voxels along each axis")
    ->type_name("N")
    ->check(cmdline::wholeNumber(16, 1024))
    ->capture_default_str();
  command.add_option("--seed", seed, "random seed; the same seed gives the same phantom")
    ->type_name("S")
    ->check(cmdline::wholeNumber(0, 2147483647LL))
    ->capture_default_str();
}

Command PhantomCommand::declare(CLI::App& tool)
{
  CLI::App* cmd = tool.add_subcommand("phantom", Description);
  cmd->footer(Footer);
  auto given = std::make_shared<Given>();
  cmd->add_option("--out", given->out, "folder for the files (created if missing)")
    ->required()
    ->type_name("DIR")
    ->check(cmdline::nonEmpty());
  declareSizeAndSeed(*cmd, given->size, given->seed);
  cmd->add_option("--spacing", given->spacing, "voxel sizes in millimetres")
    ->type_name("X,Y,Z")
    ->check(cmdline::triple())
    ->default_str("1,1,1");
  cmd->add_flag("--quiet", given->quiet, "print nothing but errors");

  const char* const degradations = "Degradations of real segmentations (all off by default; the centre-lines stay "
                                   "the truth, and the same seed gives the same trees with or without them)";
  phantom::Degradations& d = given->degradations;
  cmd->add_option("--surface-flips", d.surfaceFlips,
                  "every voxel on either side of the vessel surface changes side with probability P, e.g. 0.1")
    ->type_name("P")
    ->check(cmdline::numberWhere([](double v) { return v >= 0.0 && v <= 1.0; }, "0 to 1",
                                 "must be a probability from 0 to 1"))
    ->group(degradations);
  cmd->add_option("--cavities", d.cavities, "N small enclosed holes inside vessels of radius 2.5 voxels or more")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 10000))
    ->group(degradations);
  cmd->add_option("--gaps", d.gaps, "N gaps cut across vessels (each splits its tree into two components)")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 10000))
    ->group(degradations);
  cmd->add_option("--gap-width", d.gapWidth, "width of the gaps (default twice the largest voxel size)")
    ->type_name("MM")
    ->check(positiveMillimetres())
    ->group(degradations);
  given->contacts = cmd->add_option("--contacts", d.contacts,
                                    "N bridges where vessels of the two trees pass within four voxels (touching "
                                    "vessels merged by the segmentation)")
                      ->type_name("N")
                      ->check(cmdline::wholeNumber(0, 10000))
                      ->group(degradations);
  cmd->add_option("--loops", d.loops, "N such bridges within one tree (they make cycles)")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 10000))
    ->group(degradations);
  cmd->add_flag("--systems", d.labelSystems,
                "a label image: the first tree's voxels 1 (portal), the second's 2 (hepatic); with three contacts "
                "between them unless --contacts is given")
    ->group(degradations);
  cmd->add_flag("--partial-volume", d.partialVolume,
                "a voxel is vessel when half of its volume lies in a tube (not its centre); with --min-radius below "
                "a voxel, thin vessels break up")
    ->group(degradations);
  given->minRadiusOption =
    cmd->add_option("--min-radius", given->minRadius,
                    "grow branches down to this radius (default: 0.525 voxel diagonals)")
      ->type_name("MM")
      ->check(positiveMillimetres())
      ->group(degradations);
  return {cmd, [given]() { return runPhantom(*given); }};
}

PhantomCommand::Files PhantomCommand::write(const std::string& folder, unsigned size, unsigned long seed,
                                            const double spacing[3], bool quiet)
{
  phantom::Parameters parameters;
  parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
  parameters.voxelSizeX = static_cast<float>(spacing[0]);
  parameters.voxelSizeY = static_cast<float>(spacing[1]);
  parameters.voxelSizeZ = static_cast<float>(spacing[2]);
  parameters.seed = seed;
  return write(folder, parameters, quiet);
}

PhantomCommand::Files PhantomCommand::write(const std::string& folder, phantom::Parameters parameters, bool quiet)
{
  OutputSet outputs;
  outputs.expectFolder(folder);
  parameters.tissue = true;
  const phantom::Phantom p = phantom::generate(parameters);
  const unsigned size = p.sizeX;
  const std::uint64_t seed = p.seed;

  ImageGeometry geometry;
  geometry.size = {{p.sizeX, p.sizeY, p.sizeZ}};
  geometry.spacing = {{parameters.voxelSizeX, parameters.voxelSizeY, parameters.voxelSizeZ}};

  Files files;
  files.segmentation = FileSystem::join(folder, "vessels.nii.gz");
  files.tissue = FileSystem::join(folder, "tissue.nii.gz");
  files.groundTruth = FileSystem::join(folder, "ground_truth.txt");
  files.groundTruthJson = FileSystem::join(folder, "ground_truth.json");
  ImageFile::write(outputs.stage(files.segmentation), geometry, p.vessels.data());
  ImageFile::write(outputs.stage(files.tissue), geometry, p.tissue.data());
  {
    std::ostringstream text;
    phantom::writeGroundTruth(p, text);
    CheckedFile::write(outputs.stage(files.groundTruth), text.str());
  }
  {
    std::ostringstream text;
    phantom::writeGroundTruthJson(p, text);
    CheckedFile::write(outputs.stage(files.groundTruthJson), text.str());
  }
  outputs.commit();
  if (!quiet)
    std::cout << "phantom " << size << "^3, seed " << seed << ": " << p.branches.size() << " branches, "
              << p.vesselVoxels << " vessel voxels, " << p.tissueVoxels << " tissue voxels\n"
              << "  " << files.segmentation << "\n  " << files.tissue << "\n  " << files.groundTruth << "\n  "
              << files.groundTruthJson << "\n";
  return files;
}
