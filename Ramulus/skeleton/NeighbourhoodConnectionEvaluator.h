#ifndef RAMULUS_SKELETON_NEIGHBOURHOODCONNECTIONEVALUATOR_H
#define RAMULUS_SKELETON_NEIGHBOURHOODCONNECTIONEVALUATOR_H

// Whether the object voxels among the 26 neighbours hang together without the
// centre. Virtual operations, in this order: destructor, isConnected.

class NeighbourhoodConnectionEvaluator
{
public:
  virtual ~NeighbourhoodConnectionEvaluator() {}
  virtual bool isConnected(const unsigned char* neighbourhood) = 0;
};

#endif
