#ifndef RAMULUS_SKELETON_SIMPLEENDPOINTEVALUATOR_H
#define RAMULUS_SKELETON_SIMPLEENDPOINTEVALUATOR_H

#include "skeleton/EndpointEvaluator.h"

// A voxel is an end point when at most one of its 26 neighbours is object.
class SimpleEndpointEvaluator : public EndpointEvaluator
{
public:
  SimpleEndpointEvaluator();
  ~SimpleEndpointEvaluator() override;
  bool isEndpoint(const unsigned char* neighbourhood) override;
};

#endif
