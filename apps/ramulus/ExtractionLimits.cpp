#include "ExtractionLimits.h"

#include "UserError.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
const std::uint64_t MaxImageBytes = 0xFFFFFFFFull;
const std::size_t MaxClusterVoxels = 65535;

std::string sizeText(const ImageGeometry& g)
{
  return std::to_string(g.size[0]) + " x " + std::to_string(g.size[1]) + " x " + std::to_string(g.size[2]);
}

// The skeleton voxels as a sorted list of linear indices, with their
// 26-neighbours found by binary search: skeletons are thin, so this needs
// far less memory than a label per image voxel.
class SkeletonGraph
{
public:
  SkeletonGraph(const unsigned char* skeleton, const ImageGeometry& g) : nx(g.size[0]), ny(g.size[1]), nz(g.size[2])
  {
    const std::size_t n = g.voxelCount();
    for (std::size_t i = 0; i < n; ++i)
      if (skeleton[i] != 0)
        voxels.push_back(i);
  }

  std::size_t count() const { return voxels.size(); }

  // Calls f(k) for the position k (in the voxel list) of every skeleton
  // neighbour of the voxel at position v.
  template <class F>
  void forNeighbours(std::size_t v, F f) const
  {
    const std::size_t i = voxels[v];
    const std::size_t x = i % nx, y = (i / nx) % ny, z = i / (nx * ny);
    for (int dz = -1; dz <= 1; ++dz)
    {
      if ((dz < 0 && z == 0) || (dz > 0 && z + 1 >= nz))
        continue;
      for (int dy = -1; dy <= 1; ++dy)
      {
        if ((dy < 0 && y == 0) || (dy > 0 && y + 1 >= ny))
          continue;
        for (int dx = -1; dx <= 1; ++dx)
        {
          if ((dx < 0 && x == 0) || (dx > 0 && x + 1 >= nx) || (dx == 0 && dy == 0 && dz == 0))
            continue;
          const std::size_t j = ((z + dz) * ny + (y + dy)) * nx + (x + dx);
          auto at = std::lower_bound(voxels.begin(), voxels.end(), j);
          if (at != voxels.end() && *at == j)
            f(static_cast<std::size_t>(at - voxels.begin()));
        }
      }
    }
  }

private:
  std::size_t nx, ny, nz;
  std::vector<std::size_t> voxels;
};

const std::uint32_t None = 0xFFFFFFFFu;
}

void ExtractionLimits::requireSkeletonizable(const ImageGeometry& g, const std::string& name)
{
  // (The image reader already refuses more than 32767 voxels along an axis.)
  if (static_cast<std::uint64_t>(g.voxelCount()) * 4 > MaxImageBytes)
    throw UserError("'" + name + "' has " + sizeText(g) + " = " + std::to_string(g.voxelCount()) +
                    " voxels; the analysis takes at most " + std::to_string(MaxImageBytes / 4) +
                    " (its distance field of 4 bytes per voxel must stay below 4 GiB)");
}

void ExtractionLimits::requireTraceable(const unsigned char* skeleton, const ImageGeometry& g, bool hasStart,
                                        const std::string& name)
{
  const SkeletonGraph graph(skeleton, g);
  const std::size_t n = graph.count();
  if (n == 0)
    return;

  // Branch voxels: three or more skeleton neighbours.
  std::vector<char> branch(n, 0);
  for (std::size_t v = 0; v < n; ++v)
  {
    int neighbours = 0;
    graph.forNeighbours(v, [&](std::size_t) { ++neighbours; });
    branch[v] = neighbours >= 3;
  }

  // 26-connected components: their sizes and whether they hold a line or
  // end voxel.
  std::vector<std::uint32_t> component(n, None);
  std::vector<std::size_t> componentSize;
  std::vector<char> componentHasLine;
  std::vector<std::size_t> queue;
  for (std::size_t seed = 0; seed < n; ++seed)
  {
    if (component[seed] != None)
      continue;
    const std::uint32_t id = static_cast<std::uint32_t>(componentSize.size());
    std::size_t size = 0;
    bool line = false;
    queue.assign(1, seed);
    component[seed] = id;
    while (!queue.empty())
    {
      const std::size_t v = queue.back();
      queue.pop_back();
      ++size;
      line = line || !branch[v];
      graph.forNeighbours(v, [&](std::size_t k) {
        if (component[k] == None)
        {
          component[k] = id;
          queue.push_back(k);
        }
      });
    }
    componentSize.push_back(size);
    componentHasLine.push_back(line);
  }

  // The components the extraction walks: without a start point the largest
  // (all of equal largest size, since which of them comes first is not ours
  // to know); with one, any.
  const std::size_t largest = *std::max_element(componentSize.begin(), componentSize.end());
  auto walked = [&](std::uint32_t c) { return hasStart || componentSize[c] == largest; };

  if (!hasStart)
    for (std::uint32_t c = 0; c < componentSize.size(); ++c)
      if (walked(c) && !componentHasLine[c])
        throw UserError("cannot trace vessels in '" + name + "': the largest part of its skeleton (" +
                        std::to_string(componentSize[c]) +
                        " voxels) is all branchings, with no vessel line or end to start from "
                        "(a lattice or checkerboard pattern rather than vessels?)");

  // Branching regions: branch voxels joined through branch voxels, plus the
  // other voxels touching them (each counted once per region).
  std::vector<std::uint32_t> region(n, None);
  std::vector<std::uint32_t> touchedBy(n, None);
  std::uint32_t regions = 0;
  for (std::size_t seed = 0; seed < n; ++seed)
  {
    if (!branch[seed] || region[seed] != None || !walked(component[seed]))
      continue;
    const std::uint32_t id = regions++;
    std::size_t size = 0;
    queue.assign(1, seed);
    region[seed] = id;
    while (!queue.empty())
    {
      const std::size_t v = queue.back();
      queue.pop_back();
      ++size;
      graph.forNeighbours(v, [&](std::size_t k) {
        if (branch[k])
        {
          if (region[k] == None)
          {
            region[k] = id;
            queue.push_back(k);
          }
        }
        else if (touchedBy[k] != id)
        {
          touchedBy[k] = id;
          ++size;
        }
      });
    }
    if (size > MaxClusterVoxels)
      throw UserError("cannot trace vessels in '" + name + "': its skeleton has a branching region of " +
                      std::to_string(size) + " voxels, more than the " + std::to_string(MaxClusterVoxels) +
                      " the tree extraction can resolve (noise or a porous block rather than vessels?)");
  }
}
