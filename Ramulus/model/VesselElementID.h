#ifndef RAMULUS_MODEL_VESSELELEMENTID_H
#define RAMULUS_MODEL_VESSELELEMENTID_H

/// \file
/// A centre-line sample tagged with its vessel id.

#include "model/Vector3.h"

#include <list>

/// One centre-line sample together with the id of its vessel, as the
/// territory code carries it. vesselId is the vessel id truncated to its low
/// 16 bits: the value written into vessel-ID volumes.
class VesselElementID
{
public:
  Vector3<float> position; ///< centre-line point
  float diameter = 0.0f;   ///< vessel diameter there
  float extraValue = 0.0f; ///< the samplers set it to 0; never read
  unsigned short vesselId = 0; ///< id of the vessel the sample belongs to

  VesselElementID() = default;
  /// The sample at position_ of vessel vesselId_.
  VesselElementID(const Vector3<float>& position_, float diameter_, unsigned short vesselId_)
    : position(position_), diameter(diameter_), extraValue(0.0f), vesselId(vesselId_)
  {
  }
};

/// The samplers' result type (owned by whoever receives it).
typedef std::list<VesselElementID> VesselElementList;

#endif
