#ifndef RAMULUS_APP_TREEPLACEMENT_H
#define RAMULUS_APP_TREEPLACEMENT_H

#include "ImageGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Places a tree's centre-line positions into another image (a tissue mask, a
// segment map, a resection plan) through both images' physical geometry.
//
// Tree positions are millimetres along the axes of the segmentation the tree
// came from (voxel index times spacing); that image's geometry lies next to
// the tree file. A target image is addressed the same way in its own grid.
// The placement maps one into the other:
//   physical p = source.origin + source.direction * position
//   p' = registration * p            (identity unless the user gives one)
//   target position = target.direction^-1 * (p' - target.origin)
// so a target of another size, spacing, origin or direction just works.
struct Affine
{
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  std::array<double, 3> apply(double x, double y, double z) const
  {
    return {{m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3], m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3],
             m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]}};
  }
  bool isIdentity() const;
};

class TreePlacement
{
public:
  // A 4 x 4 matrix file: 16 numbers, row by row (UserError otherwise).
  static Affine readTransform(const std::string& path);

  // The geometry of the segmentation the tree came from: its geometry file,
  // or, when there is none and the user stated that the grids are the same
  // (sameGrid), the target's. Refused otherwise.
  static ImageGeometry sourceGeometry(const std::string& treePath, const ImageGeometry& target, bool sameGrid,
                                      const std::string& sameGridOption);

  // Tree positions to target positions (see above). Exactly the identity when
  // both geometries match and no registration is given, so a same-grid run
  // compares the very same numbers as before.
  static Affine treeToTarget(const ImageGeometry& source, const ImageGeometry& target, const Affine* registration);

  // The voxel of the target nearest to a target position, or false outside.
  static bool voxelAt(const ImageGeometry& target, const std::array<double, 3>& position, std::size_t& index);
};

#endif
