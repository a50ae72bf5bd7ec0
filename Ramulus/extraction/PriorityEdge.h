#ifndef RAMULUS_EXTRACTION_PRIORITYEDGE_H
#define RAMULUS_EXTRACTION_PRIORITYEDGE_H

// One candidate edge of a branching cluster waiting in an EdgePriorityQueue:
// the two voxels, their node indices in the cluster, the edge type and the
// removal priority (squared distance of the edge's midpoint from the cluster's
// seed, see BranchingCluster::computePriority). A plain value holder.

#include "extraction/EdgeType.h"
#include "model/Vector3.h"

class PriorityEdge
{
public:
  PriorityEdge(const Vector3<short>& firstVoxel, unsigned short firstIndex, const Vector3<short>& secondVoxel,
               unsigned short secondIndex, int type, float priority);
  virtual ~PriorityEdge();

  virtual Vector3<short> getFirstVoxel();
  virtual Vector3<short> getSecondVoxel();
  virtual unsigned short getFirstIndex();
  virtual unsigned short getSecondIndex();
  virtual float getPriority();
  virtual int getEdgeType();

private:
  Vector3<short> firstVoxel;
  Vector3<short> secondVoxel;
  unsigned short firstIndex;
  unsigned short secondIndex;
  float priority;
  int type;
};

#endif
