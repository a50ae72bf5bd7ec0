#ifndef RAMULUS_MODEL_POINT3D_H
#define RAMULUS_MODEL_POINT3D_H

/// \file
/// \class Point3D
/// A polymorphic voxel coordinate with 16-bit components (voxel indices, not
/// world units). Base of the skeletonizer's DistancePoint3D and the type of the
/// extractor's optional start point. Virtual operations, in this order:
/// destructor, setXYZ, setX, getX, setY, getY, setZ, getZ.

#include "RamulusExport.h"

/// The most voxels a volume may have along each axis: voxel coordinates are
/// 16-bit signed numbers (Point3D, the skeletonizer's voxel records, the
/// territory search), so a longer axis would wrap them.
constexpr unsigned int MaximumVolumeExtent = 32767;

class RAMULUS_EXPORT Point3D
{
public:
  Point3D();
  Point3D(short x, short y, short z);       ///< The point (x, y, z).
  Point3D(const Point3D& other);            ///< Copies the coordinates.
  Point3D& operator=(const Point3D& other); ///< Copies the coordinates.
  virtual ~Point3D();

  virtual void setXYZ(short x, short y, short z); ///< Sets all three coordinates.
  virtual void setX(short x);                     ///< Sets x.
  virtual short getX() const;                     ///< The x coordinate.
  virtual void setY(short y);                     ///< Sets y.
  virtual short getY() const;                     ///< The y coordinate.
  virtual void setZ(short z);                     ///< Sets z.
  virtual short getZ() const;                     ///< The z coordinate.

  /// Compares x, then y, then z through the virtual getters, so a subclass
  /// that overrides a getter takes part; false at the first difference.
  bool operator==(const Point3D& other) const;

  short x; ///< voxel index along x
  short y; ///< voxel index along y
  short z; ///< voxel index along z
};

#endif
