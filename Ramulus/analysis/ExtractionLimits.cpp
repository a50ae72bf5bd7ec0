#include "analysis/ExtractionLimits.h"

#include "analysis/ForestAnalysis.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ramulus
{
namespace analysis
{
namespace
{
const std::size_t MaxClusterVoxels = 65535;

// The skeleton voxels as a sorted list of linear indices, with their
// 26-neighbours found by binary search: skeletons are thin, so this needs
// far less memory than a label per image voxel.
class SkeletonGraph
{
public:
  SkeletonGraph(const unsigned char* skeleton, const std::array<std::size_t, 3>& size)
    : nx(size[0]), ny(size[1]), nz(size[2])
  {
    const std::size_t n = nx * ny * nz;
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
} // namespace

std::string untraceableSkeleton(const unsigned char* volume, const std::array<std::size_t, 3>& size, bool hasStart)
{
  const SkeletonGraph graph(volume, size);
  const std::size_t n = graph.count();
  if (n == 0)
    return "";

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

  if (!hasStart)
    for (std::uint32_t c = 0; c < componentSize.size(); ++c)
      if (!componentHasLine[c])
        return "a skeleton component of " + std::to_string(componentSize[c]) +
               " voxels is all branchings, with no vessel line or end to start from";

  // Branching regions: branch voxels joined through branch voxels, plus the
  // other voxels touching them (each counted once per region).
  std::vector<std::uint32_t> region(n, None);
  std::vector<std::uint32_t> touchedBy(n, None);
  std::uint32_t regions = 0;
  for (std::size_t seed = 0; seed < n; ++seed)
  {
    if (!branch[seed] || region[seed] != None)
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
      return "a branching region of " + std::to_string(size) + " skeleton voxels, more than the " +
             std::to_string(MaxClusterVoxels) + " the tree extraction can resolve";
  }
  return "";
}

std::string failureNote(const AnalysisReport& report)
{
  for (const SystemReport& s : report.systems)
    if (!s.firstFailure.empty())
      return " (" + s.firstFailure + ")";
  return "";
}
}
}
