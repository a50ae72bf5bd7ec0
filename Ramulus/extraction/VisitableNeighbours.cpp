#include "extraction/VisitableNeighbours.h"

#include <iostream>
#include <stdexcept>

void VisitableNeighbours::add(const Vector3<short>& voxel, int cyclicId)
{
  voxels.push_back(voxel);
  cyclicIds.push_back(cyclicId);
}

unsigned int VisitableNeighbours::getSize() const { return static_cast<unsigned int>(voxels.size()); }

void VisitableNeighbours::checkIndex(unsigned int index) const
{
  if (index >= voxels.size())
  {
    std::cerr << "VisitableNeighbours::isCyclic(): wrong index" << std::endl;
    throw std::runtime_error("VisitableNeighbours::isCyclic(): wrong index");
  }
}

Vector3<short> VisitableNeighbours::getNeighbour(unsigned int index) const
{
  checkIndex(index);
  return voxels[index];
}

int VisitableNeighbours::getCyclicId(unsigned int index) const
{
  checkIndex(index);
  return cyclicIds[index];
}

bool VisitableNeighbours::isCyclic(unsigned int index) const
{
  checkIndex(index);
  return cyclicIds[index] != -1;
}
