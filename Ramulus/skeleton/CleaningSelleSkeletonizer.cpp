#include "skeleton/CleaningSelleSkeletonizer.h"

#include "skeleton/OrderedBorderVoxelListProcessor.h"

#include <iostream>

CleaningSelleSkeletonizer::CleaningSelleSkeletonizer(zorvIpPicDescriptor* inputImage, bool manyNeighboursFirst,
                                                     unsigned int cleaningIterations_, bool withoutDistanceField)
    : SelleSkeletonizer(inputImage, manyNeighboursFirst, withoutDistanceField),
      cleaningIterations(cleaningIterations_)
{
}

CleaningSelleSkeletonizer::~CleaningSelleSkeletonizer() {}

void CleaningSelleSkeletonizer::skeletonize()
{
  runPasses([this] {
    if (iteration <= cleaningIterations && skeletalVoxels != nullptr)
    {
      postClean(skeletalVoxels);
      skeletalVoxelsChanged();
    }
  });
}

void CleaningSelleSkeletonizer::postClean(DistancePoint3DList* list)
{
  if (list == nullptr)
    return;
  // The ordered processor is told of every removal (it remembers which
  // voxels it found not simple).
  OrderedBorderVoxelListProcessor* ordered = dynamic_cast<OrderedBorderVoxelListProcessor*>(borderVoxelListProcessor);
  for (int sweep = 0; sweep < 2; ++sweep)
  {
    std::size_t w = 0;
    for (std::size_t r = 0; r < list->size(); ++r)
    {
      DistancePoint3D* p = (*list)[r];
      if (isRemovable(p))
      {
        volume->setVoxel(p->getX(), p->getY(), p->getZ(), 0);
        if (ordered != nullptr)
          ordered->voxelChanged(p->getX(), p->getY(), p->getZ());
      }
      else
        (*list)[w++] = p;
    }
    list->resize(w);
  }
}

bool CleaningSelleSkeletonizer::isRemovable(const DistancePoint3D* p)
{
  // Window index (dx + 2) + 5 (dy + 2) + 25 (dz + 2); centre 62.
  unsigned char window[125];
  const short x = p->getX(), y = p->getY(), z = p->getZ();
  int i = 0;
  for (int dz = -2; dz <= 2; ++dz)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx, ++i)
        window[i] = volume->getVoxel(short(x + dx), short(y + dy), short(z + dz)) != 0 ? 1 : 0;
  window[62] = 0;

  const auto at = [](int dx, int dy, int dz) { return (dx + 2) + 5 * (dy + 2) + 25 * (dz + 2); };
  int start = -1;
  for (int dx = -1; dx <= 1 && start < 0; ++dx)
    for (int dy = -1; dy <= 1 && start < 0; ++dy)
      for (int dz = -1; dz <= 1 && start < 0; ++dz)
        if (window[at(dx, dy, dz)])
          start = at(dx, dy, dz);
  if (start < 0)
  {
    std::cout << "PostClean: no Startpoints found!" << std::endl;
    return false;
  }

  unsigned char marked[125] = {0};
  int stack[125];
  int top = 0;
  marked[start] = 1;
  stack[top++] = start;
  while (top > 0)
  {
    const int c = stack[--top];
    const int cx = c % 5, cy = (c / 5) % 5, cz = c / 25;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
          const int nx = cx + dx, ny = cy + dy, nz = cz + dz;
          if (nx < 0 || ny < 0 || nz < 0 || nx > 4 || ny > 4 || nz > 4)
            continue;
          const int n = nx + 5 * ny + 25 * nz;
          if (window[n] && !marked[n])
          {
            marked[n] = 1;
            stack[top++] = n;
          }
        }
  }
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
      {
        const int n = at(dx, dy, dz);
        if (window[n] && !marked[n])
          return false;
      }
  return true;
}
