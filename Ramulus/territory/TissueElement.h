#ifndef RAMULUS_TERRITORY_TISSUEELEMENT_H
#define RAMULUS_TERRITORY_TISSUEELEMENT_H

// One tissue voxel as a query for a nearest-vessel estimator.
//
// `position` is the voxel's position in the coordinate space of the tissue
// volume (voxel index times spacing plus origin, see ThreeDPicAccessor);
// `tissueValue` is the tissue volume's value there. An estimator fills in
// `vesselId` (the vessel of the nearest centre-line sample) and `distance`
// (the Euclidean distance to that sample, in the same units as `position`).
//
// A plain value object: copyable, owns nothing. The default constructor
// leaves the members unset; the territory computation sets all four before
// every query.
//
// The virtual operations are declared in their interface slot order (the
// destructor first); keep that order.

#include "RamulusExport.h"
#include "model/Vector3.h"

class RAMULUS_EXPORT TissueElement
{
public:
  TissueElement() {}

  virtual ~TissueElement();

  virtual Vector3<float>& getPosition();
  virtual void setPosition(const float& x, const float& y, const float& z);
  virtual void setPosition(const Vector3<float>& position);
  virtual float getDistance() const;
  virtual void setDistance(const float& distance);
  virtual unsigned short getVesselID() const;
  virtual void setVesselID(const unsigned short& vesselId);
  virtual unsigned char getTissueValue() const;
  virtual void setTissueValue(const unsigned char& tissueValue);

protected:
  Vector3<float> position;
  unsigned char tissueValue;
  float distance;
  unsigned short vesselId;
};

#endif
