#ifndef RAMULUS_APP_IMAGEGEOMETRY_H
#define RAMULUS_APP_IMAGEGEOMETRY_H

#include <array>
#include <cstddef>
#include <string>

// Where an image's voxels lie in physical space, as ITK defines it: the
// centre of voxel (i, j, k) is origin + direction * (spacing .* (i, j, k)),
// in millimetres. `direction` is row-major; its columns are the image axes.
struct ImageGeometry
{
  std::array<std::size_t, 3> size{{0, 0, 0}};
  std::array<double, 3> spacing{{1.0, 1.0, 1.0}};
  std::array<double, 3> origin{{0.0, 0.0, 0.0}};
  std::array<double, 9> direction{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

  std::size_t voxelCount() const { return size[0] * size[1] * size[2]; }

  // Physical position of a point given in continuous voxel indices.
  std::array<double, 3> indexToPhysical(double i, double j, double k) const
  {
    const double s[3] = {i * spacing[0], j * spacing[1], k * spacing[2]};
    std::array<double, 3> p;
    for (int r = 0; r < 3; ++r)
      p[r] = origin[r] + direction[3 * r] * s[0] + direction[3 * r + 1] * s[1] + direction[3 * r + 2] * s[2];
    return p;
  }

  // Physical position of a point given in millimetres along the image axes
  // (voxel index times spacing), the unit the library's trees use.
  std::array<double, 3> scaledIndexToPhysical(double x, double y, double z) const
  {
    return indexToPhysical(x / spacing[0], y / spacing[1], z / spacing[2]);
  }

  // True when both images cover the same voxels: same size, and spacing,
  // origin and direction equal within a small relative tolerance.
  bool matches(const ImageGeometry& other, std::string* why = nullptr) const;

  double voxelVolumeMl() const { return spacing[0] * spacing[1] * spacing[2] / 1000.0; }
};

#endif
