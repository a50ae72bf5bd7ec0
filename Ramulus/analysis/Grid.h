#ifndef RAMULUS_ANALYSIS_GRID_H
#define RAMULUS_ANALYSIS_GRID_H

// The voxel grid of a segmentation.
//
// Voxel (x, y, z) is element (size[1] * z + y) * size[0] + x of a volume, x
// running fastest (the layout of the library's descriptors). spacing is the
// voxel size along each image axis in millimetres. The library's trees hold
// positions in "scaled index" millimetres: voxel index times spacing along
// the image axes, without origin and direction. physical() adds the image's
// placement: origin + direction * (index * spacing), direction row-major
// with the image axes as columns (as ITK stores it).

#include <array>
#include <cstddef>

namespace ramulus
{
namespace analysis
{
struct Grid
{
  std::array<std::size_t, 3> size{{0, 0, 0}};
  std::array<double, 3> spacing{{1.0, 1.0, 1.0}};
  std::array<double, 3> origin{{0.0, 0.0, 0.0}};
  std::array<double, 9> direction{{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}};

  std::size_t voxelCount() const { return size[0] * size[1] * size[2]; }
  std::size_t index(std::size_t x, std::size_t y, std::size_t z) const { return (size[1] * z + y) * size[0] + x; }
  // Physical millimetres of a point given in scaled-index millimetres.
  std::array<double, 3> physicalFromScaled(const std::array<double, 3>& scaled) const
  {
    std::array<double, 3> p = origin;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        p[r] += direction[3 * r + c] * scaled[c];
    return p;
  }
  // Continuous voxel indices of a physical point (inverse of the above; the
  // direction matrix is taken as orthonormal, so its transpose inverts it).
  std::array<double, 3> indexFromPhysical(const std::array<double, 3>& physical) const
  {
    std::array<double, 3> index{{0.0, 0.0, 0.0}};
    for (int c = 0; c < 3; ++c)
    {
      for (int r = 0; r < 3; ++r)
        index[c] += direction[3 * r + c] * (physical[r] - origin[r]);
      index[c] /= spacing[c];
    }
    return index;
  }
};
}
}

#endif
