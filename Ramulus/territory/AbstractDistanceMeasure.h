#ifndef RAMULUS_TERRITORY_ABSTRACTDISTANCEMEASURE_H
#define RAMULUS_TERRITORY_ABSTRACTDISTANCEMEASURE_H

/// \file
/// \class AbstractDistanceMeasure
/// Distance between a tissue element and a centre-line point.
///
/// An extension point that travels with a nearest-vessel estimator: the
/// classifier hands its measure to the estimator, which owns it from then on
/// (see AbstractNextVesselEstimator). The kd-tree search itself measures
/// Euclidean distance and does not call a measure.
///
/// The virtual operations are declared in their interface slot order; keep it.

#include "RamulusExport.h"
#include "model/Vector3.h"

class TissueElement;

class RAMULUS_EXPORT AbstractDistanceMeasure
{
public:
  /// Distance between the element's position and `point`.
  virtual float getDistance(TissueElement& element, const Vector3<float>& point) = 0;

  virtual ~AbstractDistanceMeasure();
};

#endif
