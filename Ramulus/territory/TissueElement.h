#ifndef RAMULUS_TERRITORY_TISSUEELEMENT_H
#define RAMULUS_TERRITORY_TISSUEELEMENT_H

/// \file
/// \class TissueElement
/// One tissue voxel as a query for a nearest-vessel estimator.
///
/// `position` is the voxel's position in the coordinate space of the tissue
/// volume (voxel index times spacing plus origin, see ThreeDPicAccessor);
/// `tissueValue` is the tissue volume's value there. An estimator fills in
/// `vesselId` (the vessel of the nearest centre-line sample) and `distance`
/// (the Euclidean distance to that sample, in the same units as `position`).
///
/// A plain value object: copyable, owns nothing. The default constructor
/// leaves the members unset; the territory computation sets all four before
/// every query.
///
/// The virtual operations are declared in their interface slot order (the
/// destructor first); keep that order.

#include "RamulusExport.h"
#include "model/Vector3.h"

class RAMULUS_EXPORT TissueElement
{
public:
  TissueElement() {} ///< Members unset (see the class description).

  virtual ~TissueElement();

  virtual Vector3<float>& getPosition(); ///< The voxel's position, for reading and writing.
  virtual void setPosition(const float& x, const float& y, const float& z); ///< Sets the position.
  virtual void setPosition(const Vector3<float>& position); ///< Sets the position.
  virtual float getDistance() const; ///< Distance to the nearest sample.
  virtual void setDistance(const float& distance); ///< Sets the distance.
  virtual unsigned short getVesselID() const; ///< Vessel of the nearest sample.
  virtual void setVesselID(const unsigned short& vesselId); ///< Sets the vessel id.
  virtual unsigned char getTissueValue() const; ///< The tissue volume's value at the voxel.
  virtual void setTissueValue(const unsigned char& tissueValue); ///< Sets the tissue value.

protected:
  Vector3<float> position;   ///< in the tissue volume's coordinate space
  unsigned char tissueValue; ///< the tissue volume's value at the voxel
  float distance;            ///< to the nearest centre-line sample
  unsigned short vesselId;   ///< vessel of the nearest centre-line sample
};

#endif
