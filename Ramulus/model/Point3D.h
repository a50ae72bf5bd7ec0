#ifndef RAMULUS_MODEL_POINT3D_H
#define RAMULUS_MODEL_POINT3D_H

// A polymorphic voxel coordinate with 16-bit components (voxel indices, not
// world units). Base of the skeletonizer's DistancePoint3D and the type of the
// extractor's optional start point. Virtual operations, in this order:
// destructor, setXYZ, setX, getX, setY, getY, setZ, getZ.

#include "RamulusExport.h"

class RAMULUS_EXPORT Point3D
{
public:
  Point3D();
  Point3D(short x, short y, short z);
  Point3D(const Point3D& other);
  Point3D& operator=(const Point3D& other);
  virtual ~Point3D();

  virtual void setXYZ(short x, short y, short z);
  virtual void setX(short x);
  virtual short getX() const;
  virtual void setY(short y);
  virtual short getY() const;
  virtual void setZ(short z);
  virtual short getZ() const;

  // Compares x, then y, then z through the virtual getters, so a subclass
  // that overrides a getter takes part; false at the first difference.
  bool operator==(const Point3D& other) const;

  short x;
  short y;
  short z;
};

#endif
