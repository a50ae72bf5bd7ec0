#ifndef RAMULUS_EXTRACTION_COMPONENTSEED_H
#define RAMULUS_EXTRACTION_COMPONENTSEED_H

// One labelled skeleton component as the path finder ranks them: its voxel
// count and its best start voxel. The path finder keeps them in a binary
// max-heap on voxelCount (std::push_heap / std::pop_heap), so equal counts
// leave in heap order.

#include "model/Vector3.h"

struct ComponentSeed
{
  int voxelCount;
  Vector3<short> voxel;

  ComponentSeed() : voxelCount(0) {}
  ComponentSeed(int count, const Vector3<short>& v) : voxelCount(count), voxel(v) {}
};

// Heap ordering: a ranks below b when it has fewer voxels.
struct ComponentSeedLess
{
  bool operator()(const ComponentSeed& a, const ComponentSeed& b) const { return a.voxelCount < b.voxelCount; }
};

#endif
