#ifndef RAMULUS_TERRITORY_EUCLIDEANDISTANCEMEASURE_H
#define RAMULUS_TERRITORY_EUCLIDEANDISTANCEMEASURE_H

/// \file
/// \class EuclideanDistanceMeasure
/// Euclidean distance in single precision: sqrt(dx^2 + dy^2 + dz^2) with
/// d = element position minus point, each step in float. No data; copyable.

#include "RamulusExport.h"
#include "territory/AbstractDistanceMeasure.h"

class RAMULUS_EXPORT EuclideanDistanceMeasure : public AbstractDistanceMeasure
{
public:
  EuclideanDistanceMeasure() {}
  ~EuclideanDistanceMeasure() override;

  float getDistance(TissueElement& element, const Vector3<float>& point) override;
};

#endif
