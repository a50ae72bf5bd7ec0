#include "PhantomCommand.h"

#include "Arguments.h"
#include "CheckedFile.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "OutputSet.h"
#include "UserError.h"

#include "VesselPhantom.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <iostream>

const char* PhantomCommand::help()
{
  return "usage: ramulus phantom --out DIR [--size N] [--seed S] [--spacing X,Y,Z] [degradations] [--quiet]\n"
         "\n"
         "Writes a synthetic vessel phantom: two random but seeded branching trees of tubes whose\n"
         "radii shrink at each branching, inside a liver-like tissue mask.\n"
         "\n"
         "  --out DIR          folder for the files (created if missing)\n"
         "  --size N           extent in voxels along each axis, 16 to 1024 (default 128)\n"
         "  --seed S           random seed (default 1); the same seed gives the same phantom\n"
         "  --spacing X,Y,Z    voxel sizes in millimetres (default 1,1,1)\n"
         "  --quiet            print nothing but errors\n"
         "\n"
         "Degradations of real segmentations (all off by default; the centre-lines stay the truth,\n"
         "and the same seed gives the same trees with or without them):\n"
         "  --surface-flips P  every voxel on either side of the vessel surface changes side with\n"
         "                     probability P (0 to 1), e.g. 0.1\n"
         "  --cavities N       N small enclosed holes inside vessels of radius 2.5 voxels or more\n"
         "  --gaps N           N gaps cut across vessels (each splits its tree into two components)\n"
         "  --gap-width MM     width of the gaps (default twice the largest voxel size)\n"
         "  --contacts N       N bridges where vessels of the two trees pass within four voxels\n"
         "                     (touching vessels merged by the segmentation)\n"
         "  --loops N          N such bridges within one tree (they make cycles)\n"
         "  --systems          a label image: the first tree's voxels 1 (portal), the second's 2\n"
         "                     (hepatic); with three contacts between them unless --contacts is given\n"
         "  --partial-volume   a voxel is vessel when half of its volume lies in a tube (not its\n"
         "                     centre); with --min-radius below a voxel, thin vessels break up\n"
         "  --min-radius MM    grow branches down to this radius (default: 0.525 voxel diagonals)\n"
         "\n"
         "Files written into DIR:\n"
         "  vessels.nii.gz     vessel segmentation (0 background, 1 vessel; labels with --systems)\n"
         "  tissue.nii.gz      tissue mask (1 inside the liver-like volume, vessels included)\n"
         "  ground_truth.txt   the exact centre-lines and radii the tubes were drawn from (mm)\n"
         "  ground_truth.json  the same with trees, systems, bifurcations and what every\n"
         "                     degradation did (format in tools/phantom/VesselPhantom.h)\n";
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

int PhantomCommand::run(int argc, char** argv)
{
  Arguments args("phantom", argc, argv,
                 {"out", "size", "seed", "spacing", "surface-flips", "cavities", "gaps", "gap-width", "contacts",
                  "loops", "min-radius"},
                 {"quiet", "systems", "partial-volume"});
  if (args.helpRequested())
  {
    std::cout << help();
    return 0;
  }
  if (!args.positional().empty())
    throw UserError("unexpected argument '" + args.positional().front() + "' (see 'ramulus phantom --help')");
  const std::string folder = args.required("out");
  phantom::Parameters parameters;
  parameters.sizeX = parameters.sizeY = parameters.sizeZ =
      static_cast<unsigned>(args.integer("size", 128, 16, 1024));
  parameters.seed = static_cast<std::uint64_t>(args.integer("seed", 1, 0, 2147483647L));
  if (args.has("spacing"))
  {
    const auto s = args.triple("spacing");
    for (int i = 0; i < 3; ++i)
      if (!(s[i] > 0.0) || s[i] > 100.0)
        throw UserError("--spacing values must be positive millimetres up to 100");
    parameters.voxelSizeX = static_cast<float>(s[0]);
    parameters.voxelSizeY = static_cast<float>(s[1]);
    parameters.voxelSizeZ = static_cast<float>(s[2]);
  }
  phantom::Degradations& d = parameters.degradations;
  d.surfaceFlips = static_cast<float>(args.number("surface-flips", 0.0));
  if (!(d.surfaceFlips >= 0.0f && d.surfaceFlips <= 1.0f))
    throw UserError("--surface-flips must be a probability from 0 to 1");
  d.cavities = static_cast<unsigned>(args.integer("cavities", 0, 0, 10000));
  d.gaps = static_cast<unsigned>(args.integer("gaps", 0, 0, 10000));
  d.gapWidth = static_cast<float>(args.number("gap-width", 0.0));
  if (args.has("gap-width") && !(d.gapWidth > 0.0f && d.gapWidth <= 100.0f))
    throw UserError("--gap-width must be positive millimetres up to 100");
  d.labelSystems = args.has("systems");
  d.contacts = static_cast<unsigned>(args.integer("contacts", d.labelSystems ? 3 : 0, 0, 10000));
  d.loops = static_cast<unsigned>(args.integer("loops", 0, 0, 10000));
  d.partialVolume = args.has("partial-volume");
  if (args.has("min-radius"))
  {
    parameters.minRadius = static_cast<float>(args.number("min-radius", 0.0));
    if (!(parameters.minRadius > 0.0f && parameters.minRadius <= 100.0f))
      throw UserError("--min-radius must be positive millimetres up to 100");
  }
  write(folder, parameters, args.has("quiet"));
  return 0;
}
