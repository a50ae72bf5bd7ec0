#ifndef RAMULUS_SKELETON_DISTANCEPOINT3D_H
#define RAMULUS_SKELETON_DISTANCEPOINT3D_H

/// \file
/// \class DistancePoint3D
/// The skeletonizer's voxel record: a voxel coordinate (voxel indices) with a
/// distance vector from the voxel to the object's background and its length.
///
/// The vector has one component per axis, in the units of the voxel sizes
/// (world units when the caller set physical voxel sizes). `distance` is the
/// single-precision square root of `squaredDistance` = distanceX^2 +
/// distanceY^2 + distanceZ^2 (summed in that order); every setter recomputes
/// both through the virtual updateDistance.
///
/// Virtual operations, in this order: destructor; those of Point3D (setXYZ,
/// setX, getX, setY, getY, setZ, getZ); updateDistance.
///
/// Ownership: records are created by the skeletonizer and belong to the border
/// map they are in (see SelleSkeletonizer); lists only refer to them. The
/// class is header-only, so callers read records without linking anything
/// but Point3D.

#include "model/Point3D.h"

#include <cmath>
#include <vector>

class DistancePoint3D : public Point3D
{
public:
  /// The record of voxel (x, y, z) with the given distance vector.
  DistancePoint3D(short x, short y, short z, float distanceX, float distanceY, float distanceZ)
      : Point3D(x, y, z), distanceX(distanceX), distanceY(distanceY), distanceZ(distanceZ)
  {
    computeDistance();
  }
  ~DistancePoint3D() override {}

  /// x^2 + y^2 + z^2 in single precision, summed in that order, each product
  /// rounded to float first: no fused multiply-add, whatever the compiler's
  /// contraction settings, so distances are the same bits on every machine.
  static float squaredLength(float x, float y, float z)
  {
    const volatile float xx = x * x;
    const volatile float yy = y * y;
    const volatile float zz = z * z;
    return (xx + yy) + zz;
  }

  virtual void updateDistance() { computeDistance(); } ///< Recomputes distance and squaredDistance.

  float getDistanceX() const { return distanceX; } ///< Distance vector, x component.
  float getDistanceY() const { return distanceY; } ///< Distance vector, y component.
  float getDistanceZ() const { return distanceZ; } ///< Distance vector, z component.
  float getDistance() const { return distance; }   ///< Length of the distance vector.
  float getSquaredDistance() const { return squaredDistance; } ///< Squared length of the distance vector.

  /// Sets the x component and recomputes the length.
  void setDistanceX(float value)
  {
    distanceX = value;
    updateDistance();
  }
  /// Sets the y component and recomputes the length.
  void setDistanceY(float value)
  {
    distanceY = value;
    updateDistance();
  }
  /// Sets the z component and recomputes the length.
  void setDistanceZ(float value)
  {
    distanceZ = value;
    updateDistance();
  }
  /// Sets all three components and recomputes the length.
  void setDistanceXYZ(float valueX, float valueY, float valueZ)
  {
    distanceX = valueX;
    distanceY = valueY;
    distanceZ = valueZ;
    updateDistance();
  }

protected:
  float distanceX;       ///< distance vector, x component
  float distanceY;       ///< distance vector, y component
  float distanceZ;       ///< distance vector, z component
  float distance;        ///< length of the vector
  float squaredDistance; ///< squared length of the vector

private:
  void computeDistance()
  {
    squaredDistance = squaredLength(distanceX, distanceY, distanceZ);
    distance = std::sqrt(squaredDistance);
  }
};

/// The lists of records that the skeletonizer and the border voxel processor
/// pass around (they refer to records, they do not own them).
typedef std::vector<DistancePoint3D*> DistancePoint3DList;

#endif
