#include "extraction/PriorityEdge.h"

PriorityEdge::PriorityEdge(const Vector3<short>& firstVoxel_, unsigned short firstIndex_,
                           const Vector3<short>& secondVoxel_, unsigned short secondIndex_, int type_,
                           float priority_)
  : firstVoxel(firstVoxel_), secondVoxel(secondVoxel_), firstIndex(firstIndex_), secondIndex(secondIndex_),
    priority(priority_), type(type_)
{
}

PriorityEdge::~PriorityEdge() {}

Vector3<short> PriorityEdge::getFirstVoxel() { return firstVoxel; }
Vector3<short> PriorityEdge::getSecondVoxel() { return secondVoxel; }
unsigned short PriorityEdge::getFirstIndex() { return firstIndex; }
unsigned short PriorityEdge::getSecondIndex() { return secondIndex; }
float PriorityEdge::getPriority() { return priority; }
int PriorityEdge::getEdgeType() { return type; }
