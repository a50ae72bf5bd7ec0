// ramulus-phantom: writes a synthetic vessel phantom as a raw volume and its
// ground truth (centre-lines and radii) as text. See VesselPhantom.h.
//
//   ramulus-phantom [options] OUTPUT_PREFIX
//     --size N | NX,NY,NZ      extents in voxels (default 128)
//     --voxel-size S | SX,SY,SZ  voxel sizes in world units (default 1)
//     --seed S                 random seed (default 1)
//     --trees T                number of vessel trees (default 2)
//     --root-radius R          root radius in world units (default automatic)
//     --tissue                 add the liver-like tissue mask (value 2)
//     --min-radius R           grow branches down to this radius (world units)
//   degradations (see VesselPhantom.h):
//     --surface-flips P  --cavities N  --gaps N  --gap-width W
//     --contacts N  --loops N  --systems  --partial-volume
//   Writes OUTPUT_PREFIX.raw (uint8, x fastest: 0 background, 1 vessel,
//   2 tissue; with --systems the labels 1 and 2 and tissue 3),
//   OUTPUT_PREFIX.txt and OUTPUT_PREFIX.json (the ground truth), and prints
//   a one-line summary.

#include "VesselPhantom.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

int usage()
{
  std::cerr << "usage: ramulus-phantom [--size N|NX,NY,NZ] [--voxel-size S|SX,SY,SZ] [--seed S]\n"
               "                       [--trees T] [--root-radius R] [--min-radius R] [--tissue]\n"
               "                       [--surface-flips P] [--cavities N] [--gaps N] [--gap-width W]\n"
               "                       [--contacts N] [--loops N] [--systems] [--partial-volume]\n"
               "                       OUTPUT_PREFIX\n";
  return 2;
}

// One value or three comma-separated values.
template <class T>
bool parseTriple(const std::string& text, T out[3])
{
  std::vector<T> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
  {
    std::stringstream one(item);
    T v;
    if (!(one >> v) || !one.eof())
      return false;
    values.push_back(v);
  }
  if (values.size() == 1)
    values.assign(3, values[0]);
  if (values.size() != 3)
    return false;
  for (int i = 0; i < 3; ++i)
    out[i] = values[std::size_t(i)];
  return true;
}

template <class T>
bool parseOne(const std::string& text, T& out)
{
  std::stringstream in(text);
  return (in >> out) && in.eof();
}

} // namespace

int main(int argc, char** argv)
{
  phantom::Parameters p;
  std::string prefix;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    phantom::Degradations& d = p.degradations;
    if (arg == "--tissue")
      p.tissue = true;
    else if (arg == "--systems")
      d.labelSystems = true;
    else if (arg == "--partial-volume")
      d.partialVolume = true;
    else if (arg == "--surface-flips" && hasValue)
    {
      if (!parseOne(argv[++i], d.surfaceFlips))
        return usage();
    }
    else if (arg == "--cavities" && hasValue)
    {
      if (!parseOne(argv[++i], d.cavities))
        return usage();
    }
    else if (arg == "--gaps" && hasValue)
    {
      if (!parseOne(argv[++i], d.gaps))
        return usage();
    }
    else if (arg == "--gap-width" && hasValue)
    {
      if (!parseOne(argv[++i], d.gapWidth))
        return usage();
    }
    else if (arg == "--contacts" && hasValue)
    {
      if (!parseOne(argv[++i], d.contacts))
        return usage();
    }
    else if (arg == "--loops" && hasValue)
    {
      if (!parseOne(argv[++i], d.loops))
        return usage();
    }
    else if (arg == "--min-radius" && hasValue)
    {
      if (!parseOne(argv[++i], p.minRadius))
        return usage();
    }
    else if (arg == "--size" && hasValue)
    {
      unsigned n[3] = {0, 0, 0};
      if (!parseTriple(argv[++i], n))
        return usage();
      p.sizeX = n[0];
      p.sizeY = n[1];
      p.sizeZ = n[2];
    }
    else if (arg == "--voxel-size" && hasValue)
    {
      float s[3] = {0, 0, 0};
      if (!parseTriple(argv[++i], s))
        return usage();
      p.voxelSizeX = s[0];
      p.voxelSizeY = s[1];
      p.voxelSizeZ = s[2];
    }
    else if (arg == "--seed" && hasValue)
    {
      if (!parseOne(argv[++i], p.seed))
        return usage();
    }
    else if (arg == "--trees" && hasValue)
    {
      if (!parseOne(argv[++i], p.trees))
        return usage();
    }
    else if (arg == "--root-radius" && hasValue)
    {
      if (!parseOne(argv[++i], p.rootRadius))
        return usage();
    }
    else if (!arg.empty() && arg[0] != '-' && prefix.empty())
      prefix = arg;
    else
      return usage();
  }
  if (prefix.empty())
    return usage();

  try
  {
    const phantom::Phantom ph = phantom::generate(p);
    if (!phantom::writeRaw(ph, prefix + ".raw", p.tissue))
    {
      std::cerr << "ramulus-phantom: cannot write " << prefix << ".raw\n";
      return 1;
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
        return 1;
      }
    }
    std::cout << "ramulus-phantom: " << ph.sizeX << "x" << ph.sizeY << "x" << ph.sizeZ << ", "
              << ph.branches.size() << " branches, " << ph.vesselVoxels << " vessel voxels ("
              << 100.0 * double(ph.vesselVoxels) / double(ph.voxelCount()) << " %)";
    if (p.tissue)
      std::cout << ", " << ph.tissueVoxels << " tissue voxels";
    std::cout << "\n";
  }
  catch (const std::exception& e)
  {
    std::cerr << "ramulus-phantom: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
