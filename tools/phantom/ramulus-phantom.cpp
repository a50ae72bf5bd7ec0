// ramulus-phantom: writes a synthetic vessel phantom as a raw volume and its
// ground truth (centre-lines and radii) as text and JSON. See VesselPhantom.h
// for the generator and `ramulus-phantom --help` for the options.

#include "VesselPhantom.h"

#include <CommandLine.h>
#include <ExitCode.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace
{
const char* const Description =
  "Writes a synthetic vessel phantom as a raw volume with its ground truth.\n"
  "\n"
  "OUTPUT_PREFIX.raw holds the voxels (uint8, x fastest: 0 background, 1 vessel, 2 tissue; with\n"
  "--systems the labels 1 and 2 and tissue 3), OUTPUT_PREFIX.txt and OUTPUT_PREFIX.json the\n"
  "ground truth (centre-lines and radii; format in tools/phantom/VesselPhantom.h). Prints a\n"
  "one-line summary.";

bool positive(double v)
{
  return v > 0.0 && std::isfinite(v);
}

bool notNegative(double v)
{
  return v >= 0.0 && std::isfinite(v);
}

bool extent(double v)
{
  return v >= 1.0 && v <= 4096.0 && v == std::floor(v);
}
}

int main(int argc, char** argv)
{
  phantom::Parameters p;
  phantom::Degradations& d = p.degradations;
  std::string prefix, size, voxelSize;
  CLI::App app(Description, "ramulus-phantom");
  cmdline::configure(app);
  app.add_option("OUTPUT_PREFIX", prefix, "where to write: OUTPUT_PREFIX.raw, .txt and .json")
    ->required()
    ->check(cmdline::nonEmpty());
  app.add_option("--size", size, "extents in voxels, one for all axes or one per axis")
    ->type_name("N|NX,NY,NZ")
    ->check(cmdline::oneOrThree(extent, "must be a whole number of voxels from 1 to 4096, got '{}'"))
    ->default_str("128");
  app.add_option("--voxel-size", voxelSize, "voxel sizes in world units, one for all axes or one per axis")
    ->type_name("S|SX,SY,SZ")
    ->check(cmdline::oneOrThree(positive, "must be positive, got '{}'"))
    ->default_str("1");
  app.add_option("--seed", p.seed, "random seed; the same seed gives the same phantom")
    ->type_name("S")
    ->check(cmdline::wholeNumber(0, 9223372036854775807LL))
    ->capture_default_str();
  app.add_option("--trees", p.trees, "number of vessel trees")
    ->type_name("T")
    ->check(cmdline::wholeNumber(1, 64))
    ->capture_default_str();
  app.add_option("--root-radius", p.rootRadius, "root radius in world units (0: chosen from the extents)")
    ->type_name("R")
    ->check(cmdline::numberWhere(notNegative, "", "must be 0 or more"))
    ->capture_default_str();
  app.add_option("--min-radius", p.minRadius,
                 "grow branches down to this radius in world units (0: 0.525 voxel diagonals)")
    ->type_name("R")
    ->check(cmdline::numberWhere(notNegative, "", "must be 0 or more"))
    ->capture_default_str();
  app.add_flag("--tissue", p.tissue, "add the liver-like tissue mask (value 2)");

  const char* const degradations = "Degradations (see VesselPhantom.h)";
  app.add_option("--surface-flips", d.surfaceFlips, "probability of a surface voxel changing side")
    ->type_name("P")
    ->check(cmdline::numberWhere([](double v) { return v >= 0.0 && v <= 1.0; }, "0 to 1",
                                 "must be a probability from 0 to 1"))
    ->group(degradations);
  app.add_option("--cavities", d.cavities, "enclosed holes inside thick vessels")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 10000))
    ->group(degradations);
  app.add_option("--gaps", d.gaps, "gaps cut across vessels")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 10000))
    ->group(degradations);
  app.add_option("--gap-width", d.gapWidth, "width of the gaps in world units (0: twice the largest voxel size)")
    ->type_name("W")
    ->check(cmdline::numberWhere(notNegative, "", "must be 0 or more"))
    ->group(degradations);
  app.add_option("--contacts", d.contacts, "bridges between vessels of different trees")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 10000))
    ->group(degradations);
  app.add_option("--loops", d.loops, "bridges within one tree (cycles)")
    ->type_name("N")
    ->check(cmdline::wholeNumber(0, 10000))
    ->group(degradations);
  app.add_flag("--systems", d.labelSystems, "label the first tree 1 and the second 2")->group(degradations);
  app.add_flag("--partial-volume", d.partialVolume, "a voxel is vessel when half of it lies in a tube")
    ->group(degradations);

  int exitCode = 0;
  if (!cmdline::parse(app, argc, argv, exitCode))
    return exitCode;
  if (!size.empty())
  {
    const auto n = cmdline::toTriple(size);
    p.sizeX = static_cast<unsigned>(n[0]);
    p.sizeY = static_cast<unsigned>(n[1]);
    p.sizeZ = static_cast<unsigned>(n[2]);
  }
  if (!voxelSize.empty())
  {
    const auto s = cmdline::toTriple(voxelSize);
    p.voxelSizeX = static_cast<float>(s[0]);
    p.voxelSizeY = static_cast<float>(s[1]);
    p.voxelSizeZ = static_cast<float>(s[2]);
  }

  phantom::Phantom ph;
  try
  {
    ph = phantom::generate(p);
  }
  catch (const std::invalid_argument& e)
  {
    std::cerr << "ramulus-phantom: " << e.what() << "\n";
    return exitcode::UsageError;
  }
  catch (const std::bad_alloc&)
  {
    std::cerr << "ramulus-phantom: out of memory\n";
    return exitcode::RuntimeFailure;
  }
  if (!phantom::writeRaw(ph, prefix + ".raw", p.tissue))
  {
    std::cerr << "ramulus-phantom: cannot write " << prefix << ".raw\n";
    return exitcode::OutputError;
  }
  for (const char* extension : {".txt", ".json"})
  {
    std::ofstream text(prefix + extension);
    if (std::string(extension) == ".txt")
      phantom::writeGroundTruth(ph, text);
    else
      phantom::writeGroundTruthJson(ph, text);
    text.close();
    if (!text)
    {
      std::cerr << "ramulus-phantom: cannot write " << prefix << extension << "\n";
      return exitcode::OutputError;
    }
  }
  std::cout << "ramulus-phantom: " << ph.sizeX << "x" << ph.sizeY << "x" << ph.sizeZ << ", " << ph.branches.size()
            << " branches, " << ph.vesselVoxels << " vessel voxels ("
            << 100.0 * double(ph.vesselVoxels) / double(ph.voxelCount()) << " %)";
  if (p.tissue)
    std::cout << ", " << ph.tissueVoxels << " tissue voxels";
  std::cout << "\n";
  return exitcode::Success;
}
