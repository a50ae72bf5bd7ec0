#ifndef RAMULUS_MODEL_VECTOR3_H
#define RAMULUS_MODEL_VECTOR3_H

/// \file
/// \class Vector3
/// A plain x, y, z value. Vector3<float> holds centre-line positions (voxel
/// units while the extractor builds a tree, world units -- voxel index times
/// voxel size -- once it has scaled them); Vector3<short> holds voxel
/// coordinates. Stored by value; no virtual functions.

#include <cmath>

template <class T>
class Vector3
{
public:
  T x; ///< first component
  T y; ///< second component
  T z; ///< third component

  Vector3() : x(0), y(0), z(0) {}
  Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {} ///< The vector (x, y, z).

  /// Exact component-wise comparison (also for float).
  bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vector3& o) const { return !(*this == o); } ///< Not operator==.

  Vector3 operator+(const Vector3& o) const { return Vector3(x + o.x, y + o.y, z + o.z); } ///< Component-wise sum.
  Vector3 operator-(const Vector3& o) const { return Vector3(x - o.x, y - o.y, z - o.z); } ///< Component-wise difference.
  Vector3 operator*(T s) const { return Vector3(x * s, y * s, z * s); } ///< Scaled by s.
  Vector3 operator/(T s) const { return Vector3(x / s, y / s, z / s); } ///< Divided by s.

  T dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; } ///< Dot product.
  /// Cross product.
  Vector3 cross(const Vector3& o) const
  {
    return Vector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
  }
};

#endif
