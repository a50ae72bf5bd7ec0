#include "skeleton/SimpleEndpointEvaluator.h"

SimpleEndpointEvaluator::SimpleEndpointEvaluator() {}

SimpleEndpointEvaluator::~SimpleEndpointEvaluator() {}

bool SimpleEndpointEvaluator::isEndpoint(const unsigned char* n)
{
  int objects = 0;
  for (int i = 0; i < 26; ++i)
    objects += n[i] != 0;
  return objects <= 1;
}
