#include "skeleton/SelleSimplePointEvaluator.h"

#include "skeleton/LobregtEulerCharacteristicEvaluator.h"
#include "skeleton/RecursiveNeighbourhoodConnectionEvaluator.h"
#include "skeleton/SimpleEndpointEvaluator.h"

SelleSimplePointEvaluator::SelleSimplePointEvaluator()
    : connectionEvaluator(new RecursiveNeighbourhoodConnectionEvaluator()),
      eulerEvaluator(new LobregtEulerCharacteristicEvaluator()), endpointEvaluator(new SimpleEndpointEvaluator())
{
}

SelleSimplePointEvaluator::~SelleSimplePointEvaluator()
{
  delete endpointEvaluator;
  delete eulerEvaluator;
  delete connectionEvaluator;
}

bool SelleSimplePointEvaluator::isSimple(const unsigned char* n)
{
  return connectionEvaluator->isConnected(n) && !eulerEvaluator->changesEulerCharacteristic(n) &&
         !endpointEvaluator->isEndpoint(n);
}

void SelleSimplePointEvaluator::setNeighbourhoodConnectionEvaluator(NeighbourhoodConnectionEvaluator* evaluator)
{
  if (evaluator == nullptr || evaluator == connectionEvaluator)
    return;
  delete connectionEvaluator;
  connectionEvaluator = evaluator;
}

void SelleSimplePointEvaluator::setEulerCharacteristicEvaluator(EulerCharacteristicEvaluator* evaluator)
{
  if (evaluator == nullptr || evaluator == eulerEvaluator)
    return;
  delete eulerEvaluator;
  eulerEvaluator = evaluator;
}

void SelleSimplePointEvaluator::setEndpointEvaluator(EndpointEvaluator* evaluator)
{
  if (evaluator == nullptr || evaluator == endpointEvaluator)
    return;
  delete endpointEvaluator;
  endpointEvaluator = evaluator;
}
