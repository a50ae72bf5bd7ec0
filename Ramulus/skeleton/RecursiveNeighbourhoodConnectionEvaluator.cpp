#include "skeleton/RecursiveNeighbourhoodConnectionEvaluator.h"

#include "skeleton/Neighbourhood.h"

namespace
{

struct AdjacencyMasks
{
  std::uint32_t mask[26];
  AdjacencyMasks()
  {
    for (int i = 0; i < 26; ++i)
    {
      mask[i] = 0;
      for (int k = 0; k < 26; ++k)
      {
        if (k == i)
          continue;
        const int dx = neighbourhood::offsetX(i) - neighbourhood::offsetX(k);
        const int dy = neighbourhood::offsetY(i) - neighbourhood::offsetY(k);
        const int dz = neighbourhood::offsetZ(i) - neighbourhood::offsetZ(k);
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && dz >= -1 && dz <= 1)
          mask[i] |= std::uint32_t(1) << k;
      }
    }
  }
};

const AdjacencyMasks& adjacency()
{
  static const AdjacencyMasks masks;
  return masks;
}

int highestBit(std::uint32_t bits)
{
  int i = 31;
  while (!(bits & (std::uint32_t(1) << i)))
    --i;
  return i;
}

} // namespace

RecursiveNeighbourhoodConnectionEvaluator::RecursiveNeighbourhoodConnectionEvaluator() {}

RecursiveNeighbourhoodConnectionEvaluator::~RecursiveNeighbourhoodConnectionEvaluator() {}

bool RecursiveNeighbourhoodConnectionEvaluator::isConnected(const unsigned char* n)
{
  if (n == nullptr)
    return false;
  return isConnectedBits(neighbourhood::objectBits(n));
}

bool RecursiveNeighbourhoodConnectionEvaluator::isConnectedBits(std::uint32_t objects)
{
  if (objects == 0)
    return false;
  const AdjacencyMasks& adj = adjacency();
  const std::uint32_t start = std::uint32_t(1) << highestBit(objects);
  std::uint32_t visited = start;
  std::uint32_t pending = start;
  while (pending != 0)
  {
    const int i = __builtin_ctz(pending);
    pending &= pending - 1;
    const std::uint32_t entered = adj.mask[i] & objects & ~visited;
    visited |= entered;
    pending |= entered;
  }
  return visited == objects;
}
