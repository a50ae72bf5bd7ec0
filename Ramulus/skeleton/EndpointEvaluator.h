#ifndef RAMULUS_SKELETON_ENDPOINTEVALUATOR_H
#define RAMULUS_SKELETON_ENDPOINTEVALUATOR_H

// Whether the centre voxel is the end of a line, which thinning keeps.
// Virtual operations, in this order: destructor, isEndpoint.

class EndpointEvaluator
{
public:
  virtual ~EndpointEvaluator() {}
  virtual bool isEndpoint(const unsigned char* neighbourhood) = 0;
};

#endif
