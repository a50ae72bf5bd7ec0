#ifndef RAMULUS_MODEL_VESSELELEMENT_H
#define RAMULUS_MODEL_VESSELELEMENT_H

/// \file
/// One centre-line sample of a vessel.

#include "model/Vector3.h"

/// One centre-line sample of a vessel: position, diameter and a fifth value
/// that is stored, copied and written but never interpreted. Positions are in
/// voxel units while the extractor builds a tree and in world units (voxel
/// index times voxel size) once it has scaled them; diameters use the same
/// unit as the positions. A plain value type, stored by value in vectors.
class VesselElement
{
public:
  Vector3<float> position; ///< centre-line point
  float diameter;          ///< vessel diameter there
  float extraValue;        ///< stored, copied and written, never interpreted

  VesselElement() : position(0.0f, 0.0f, 0.0f), diameter(0.0f), extraValue(0.0f) {}
  /// The element at position_ with the given diameter and extra value.
  VesselElement(const Vector3<float>& position_, float diameter_, float extraValue_ = 0.0f)
    : position(position_), diameter(diameter_), extraValue(extraValue_)
  {
  }

  /// Elements are equal when their positions are (exactly); the diameter and
  /// the extra value take no part.
  bool operator==(const VesselElement& other) const { return position == other.position; }
  bool operator!=(const VesselElement& other) const { return !(*this == other); } ///< Not operator==.
};

#endif
