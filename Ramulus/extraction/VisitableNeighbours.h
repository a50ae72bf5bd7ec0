#ifndef RAMULUS_EXTRACTION_VISITABLENEIGHBOURS_H
#define RAMULUS_EXTRACTION_VISITABLENEIGHBOURS_H

// The answer of one PathFinder::getUnvisitedNeighbours query: the voxels a
// walk may go on to, in the order they were found, each with a cyclic id (-1
// for a voxel no vessel has taken yet, otherwise the id of the vessel that
// took it). Owned by whoever asked the query.
//
// Failures: the indexed accessors write "VisitableNeighbours::isCyclic():
// wrong index" to std::cerr and throw std::runtime_error for an index that is
// not below getSize.

#include "model/Vector3.h"

#include <vector>

class VisitableNeighbours
{
public:
  void add(const Vector3<short>& voxel, int cyclicId);
  unsigned int getSize() const;
  Vector3<short> getNeighbour(unsigned int index) const;
  int getCyclicId(unsigned int index) const;
  bool isCyclic(unsigned int index) const;

private:
  void checkIndex(unsigned int index) const;

  std::vector<Vector3<short> > voxels;
  std::vector<int> cyclicIds;
};

#endif
