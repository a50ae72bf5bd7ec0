#include "territory/EuclideanDistanceMeasure.h"

#include "territory/TissueElement.h"

#include <cmath>

EuclideanDistanceMeasure::~EuclideanDistanceMeasure() {}

float EuclideanDistanceMeasure::getDistance(TissueElement& element, const Vector3<float>& point)
{
  const Vector3<float>& p = element.getPosition();
  const float dx = p.x - point.x;
  const float dy = p.y - point.y;
  const float dz = p.z - point.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
