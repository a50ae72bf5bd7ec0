#ifndef RAMULUS_TERRITORY_ABSTRACTNEXTVESSELESTIMATOR_H
#define RAMULUS_TERRITORY_ABSTRACTNEXTVESSELESTIMATOR_H

/// \file
/// \class AbstractNextVesselEstimator
/// Finds, for one tissue element at a time, the nearest centre-line sample of
/// a list of samples (as a vessel tree sampler delivers it) and writes that
/// sample's vessel id and its distance into the element.
///
/// Ownership, for every estimator:
///   - the distance measure given to setDistanceMeasure belongs to the
///     estimator from then on and dies with it; a measure stored before is NOT
///     deleted by setDistanceMeasure (whoever handed it in decides);
///   - the sample list given to setVesselElementList stays the caller's: the
///     estimator keeps only the pointer and never frees it (the supplied
///     tissue classifier frees the list of its own estimator).
///
/// Error policy: refusals throw std::runtime_error carrying the message; the
/// estimator is then unchanged. Queries check nothing.
///
/// Threading: none; one thread at a time.
///
/// The virtual operations are declared in their interface slot order (note:
/// getDistanceMeasure comes before the destructor); keep that order.

#include "RamulusExport.h"
#include "model/VesselElementID.h"

#include <list>

class AbstractDistanceMeasure;
class TissueElement;

class RAMULUS_EXPORT AbstractNextVesselEstimator
{
public:
  /// The distance measure stored last, or null; it stays the estimator's.
  virtual AbstractDistanceMeasure* getDistanceMeasure() = 0;

  virtual ~AbstractNextVesselEstimator();

  /// Takes ownership of `measure`.
  virtual void setDistanceMeasure(AbstractDistanceMeasure* measure) = 0;

  /// Builds the search structure over `theList`; the list stays the caller's.
  virtual void setVesselElementList(std::list<VesselElementID>* theList) = 0;

  /// The list given last, or null.
  virtual std::list<VesselElementID>* getVesselElementList() = 0;

  /// Writes the nearest sample's vessel id and distance into `element`.
  virtual TissueElement& estimateNextVessel(TissueElement& element) = 0;
};

#endif
