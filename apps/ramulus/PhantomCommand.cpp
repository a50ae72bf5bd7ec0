#include "PhantomCommand.h"

#include "Arguments.h"
#include "CheckedFile.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "OutputSet.h"
#include "UserError.h"

#include "VesselPhantom.h"

#include <fstream>
#include <sstream>
#include <iostream>

const char* PhantomCommand::help()
{
  return "usage: ramulus phantom --out DIR [--size N] [--seed S] [--spacing X,Y,Z] [--quiet]\n"
         "\n"
         "Writes a synthetic vessel phantom: a random but seeded branching tree of tubes whose\n"
         "radii shrink at each branching, inside a liver-like tissue mask.\n"
         "\n"
         "  --out DIR          folder for the files (created if missing)\n"
         "  --size N           extent in voxels along each axis, 16 to 1024 (default 128)\n"
         "  --seed S           random seed (default 1); the same seed gives the same phantom\n"
         "  --spacing X,Y,Z    voxel sizes in millimetres (default 1,1,1)\n"
         "  --quiet            print nothing but errors\n"
         "\n"
         "Files written into DIR:\n"
         "  vessels.nii.gz     binary vessel segmentation (0 background, 1 vessel)\n"
         "  tissue.nii.gz      tissue mask (1 inside the liver-like volume, vessels included)\n"
         "  ground_truth.txt   the exact centre-lines and radii the tubes were drawn from (mm)\n";
}

PhantomCommand::Files PhantomCommand::write(const std::string& folder, unsigned size, unsigned long seed,
                                            const double spacing[3], bool quiet)
{
  OutputSet outputs;
  outputs.expectFolder(folder);
  phantom::Parameters parameters;
  parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
  parameters.voxelSizeX = static_cast<float>(spacing[0]);
  parameters.voxelSizeY = static_cast<float>(spacing[1]);
  parameters.voxelSizeZ = static_cast<float>(spacing[2]);
  parameters.seed = seed;
  parameters.tissue = true;
  const phantom::Phantom p = phantom::generate(parameters);

  ImageGeometry geometry;
  geometry.size = {{p.sizeX, p.sizeY, p.sizeZ}};
  geometry.spacing = {{spacing[0], spacing[1], spacing[2]}};

  Files files;
  files.segmentation = FileSystem::join(folder, "vessels.nii.gz");
  files.tissue = FileSystem::join(folder, "tissue.nii.gz");
  files.groundTruth = FileSystem::join(folder, "ground_truth.txt");
  ImageFile::write(outputs.stage(files.segmentation), geometry, p.vessels.data());
  ImageFile::write(outputs.stage(files.tissue), geometry, p.tissue.data());
  {
    std::ostringstream text;
    phantom::writeGroundTruth(p, text);
    CheckedFile::write(outputs.stage(files.groundTruth), text.str());
  }
  outputs.commit();
  if (!quiet)
    std::cout << "phantom " << size << "^3, seed " << seed << ": " << p.branches.size() << " branches, "
              << p.vesselVoxels << " vessel voxels, " << p.tissueVoxels << " tissue voxels\n"
              << "  " << files.segmentation << "\n  " << files.tissue << "\n  " << files.groundTruth << "\n";
  return files;
}

int PhantomCommand::run(int argc, char** argv)
{
  Arguments args("phantom", argc, argv, {"out", "size", "seed", "spacing"}, {"quiet"});
  if (args.helpRequested())
  {
    std::cout << help();
    return 0;
  }
  if (!args.positional().empty())
    throw UserError("unexpected argument '" + args.positional().front() + "' (see 'ramulus phantom --help')");
  const std::string folder = args.required("out");
  const unsigned size = static_cast<unsigned>(args.integer("size", 128, 16, 1024));
  const unsigned long seed = static_cast<unsigned long>(args.integer("seed", 1, 0, 2147483647L));
  double spacing[3] = {1.0, 1.0, 1.0};
  if (args.has("spacing"))
  {
    const auto s = args.triple("spacing");
    for (int i = 0; i < 3; ++i)
    {
      if (!(s[i] > 0.0) || s[i] > 100.0)
        throw UserError("--spacing values must be positive millimetres up to 100");
      spacing[i] = s[i];
    }
  }
  write(folder, size, seed, spacing, args.has("quiet"));
  return 0;
}
