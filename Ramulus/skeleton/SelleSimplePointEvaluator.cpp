#include "skeleton/SelleSimplePointEvaluator.h"

#include "skeleton/LobregtEulerCharacteristicEvaluator.h"
#include "skeleton/RecursiveNeighbourhoodConnectionEvaluator.h"
#include "skeleton/Neighbourhood.h"
#include "skeleton/TopologyBits.h"
#include "skeleton/SimpleEndpointEvaluator.h"

SelleSimplePointEvaluator::SelleSimplePointEvaluator()
    : defaultEvaluators(true), connectionEvaluator(new RecursiveNeighbourhoodConnectionEvaluator()),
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
  if (defaultEvaluators && n != nullptr)
  {
    const std::uint32_t bits = topologybits::fromNeighbourhood(n);
    // Connection, then Euler invariance, then "not an end" (at most one
    // object neighbour).
    return topologybits::connected(bits) && !topologybits::changesEuler(bits) && (bits & (bits - 1)) != 0;
  }
  return connectionEvaluator->isConnected(n) && !eulerEvaluator->changesEulerCharacteristic(n) &&
         !endpointEvaluator->isEndpoint(n);
}

void SelleSimplePointEvaluator::setNeighbourhoodConnectionEvaluator(NeighbourhoodConnectionEvaluator* evaluator)
{
  if (evaluator == nullptr || evaluator == connectionEvaluator)
    return;
  delete connectionEvaluator;
  connectionEvaluator = evaluator;
  defaultEvaluators = false;
}

void SelleSimplePointEvaluator::setEulerCharacteristicEvaluator(EulerCharacteristicEvaluator* evaluator)
{
  if (evaluator == nullptr || evaluator == eulerEvaluator)
    return;
  delete eulerEvaluator;
  eulerEvaluator = evaluator;
  defaultEvaluators = false;
}

void SelleSimplePointEvaluator::setEndpointEvaluator(EndpointEvaluator* evaluator)
{
  if (evaluator == nullptr || evaluator == endpointEvaluator)
    return;
  delete endpointEvaluator;
  endpointEvaluator = evaluator;
  defaultEvaluators = false;
}
