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
//   Writes OUTPUT_PREFIX.raw (uint8, x fastest: 0 background, 1 vessel,
//   2 tissue) and OUTPUT_PREFIX.txt, and prints a one-line summary.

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
               "                       [--trees T] [--root-radius R] [--tissue] OUTPUT_PREFIX\n";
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
    if (arg == "--tissue")
      p.tissue = true;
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
    std::ofstream text(prefix + ".txt");
    phantom::writeGroundTruth(ph, text);
    text.close();
    if (!text)
    {
      std::cerr << "ramulus-phantom: cannot write " << prefix << ".txt\n";
      return 1;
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
