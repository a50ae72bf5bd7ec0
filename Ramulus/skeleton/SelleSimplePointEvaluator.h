#ifndef RAMULUS_SKELETON_SELLESIMPLEPOINTEVALUATOR_H
#define RAMULUS_SKELETON_SELLESIMPLEPOINTEVALUATOR_H

#include "skeleton/EndpointEvaluator.h"
#include "skeleton/EulerCharacteristicEvaluator.h"
#include "skeleton/NeighbourhoodConnectionEvaluator.h"
#include "skeleton/SimplePointEvaluator.h"

// The thinning's deletion test: a voxel may be deleted exactly when its
// object neighbours are connected (connection evaluator), its deletion keeps
// the Euler characteristic (Euler evaluator; see
// LobregtEulerCharacteristicEvaluator for the reference) and it is not a line
// end (endpoint evaluator). The three tests run in this order and stop at the
// first that rules the voxel out.
//
// Ownership: the evaluator owns its three parts. The constructor creates a
// RecursiveNeighbourhoodConnectionEvaluator, a
// LobregtEulerCharacteristicEvaluator and a SimpleEndpointEvaluator; the
// destructor deletes the endpoint, the Euler and the connection evaluator, in
// that order.
//
// Virtual operations, in this order: destructor, isSimple,
// setNeighbourhoodConnectionEvaluator, setEulerCharacteristicEvaluator,
// setEndpointEvaluator.
class SelleSimplePointEvaluator : public SimplePointEvaluator
{
public:
  SelleSimplePointEvaluator();
  ~SelleSimplePointEvaluator() override;
  bool isSimple(const unsigned char* neighbourhood) override;

  // Each setter ignores null (and the evaluator it already holds); otherwise
  // it DELETES the evaluator it holds and takes ownership of the given one.
  virtual void setNeighbourhoodConnectionEvaluator(NeighbourhoodConnectionEvaluator* evaluator);
  virtual void setEulerCharacteristicEvaluator(EulerCharacteristicEvaluator* evaluator);
  virtual void setEndpointEvaluator(EndpointEvaluator* evaluator);

  // True while none of the three evaluators has been replaced.
  bool usesDefaultEvaluators() const { return defaultEvaluators; }

  SelleSimplePointEvaluator(const SelleSimplePointEvaluator&) = delete;
  SelleSimplePointEvaluator& operator=(const SelleSimplePointEvaluator&) = delete;

protected:
  // True while the three evaluators are the constructor's: isSimple then
  // runs their tests directly on one bit mask (the same answers, without
  // three virtual calls and three reads of the neighbourhood).
  bool defaultEvaluators;
  NeighbourhoodConnectionEvaluator* connectionEvaluator;
  EulerCharacteristicEvaluator* eulerEvaluator;
  EndpointEvaluator* endpointEvaluator;
};

#endif
