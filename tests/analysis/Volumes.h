#ifndef RAMULUS_TESTS_ANALYSIS_VOLUMES_H
#define RAMULUS_TESTS_ANALYSIS_VOLUMES_H

// Small synthetic segmentations for the analysis tests: straight tubes
// along x with gaps, cavities and side branches, drawn into a byte volume.

#include <analysis/Grid.h>

#include <cmath>
#include <cstdint>
#include <vector>

struct TestVolume
{
  ramulus::analysis::Grid grid;
  std::vector<std::uint8_t> voxels;

  TestVolume(std::size_t nx, std::size_t ny, std::size_t nz, double sx = 1.0, double sy = 1.0, double sz = 1.0)
  {
    grid.size = {{nx, ny, nz}};
    grid.spacing = {{sx, sy, sz}};
    voxels.assign(nx * ny * nz, 0);
  }
  std::uint8_t& at(long x, long y, long z)
  {
    return voxels[grid.index(static_cast<std::size_t>(x), static_cast<std::size_t>(y), static_cast<std::size_t>(z))];
  }
  // A tube of `radius` mm around the segment from a to b (voxel indices), value v.
  void tube(const std::array<double, 3>& a, const std::array<double, 3>& b, double radius, std::uint8_t v = 1)
  {
    const std::array<double, 3>& s = grid.spacing;
    for (std::size_t z = 0; z < grid.size[2]; ++z)
      for (std::size_t y = 0; y < grid.size[1]; ++y)
        for (std::size_t x = 0; x < grid.size[0]; ++x)
        {
          double ab2 = 0.0, ap_ab = 0.0;
          double d[3];
          const double p[3] = {double(x), double(y), double(z)};
          for (int i = 0; i < 3; ++i)
          {
            d[i] = (b[i] - a[i]) * s[i];
            ab2 += d[i] * d[i];
            ap_ab += (p[i] - a[i]) * s[i] * d[i];
          }
          const double t = ab2 > 0.0 ? std::max(0.0, std::min(1.0, ap_ab / ab2)) : 0.0;
          double dist2 = 0.0;
          for (int i = 0; i < 3; ++i)
          {
            const double q = (p[i] - a[i]) * s[i] - t * d[i];
            dist2 += q * q;
          }
          if (dist2 <= radius * radius)
            at(long(x), long(y), long(z)) = v;
        }
  }
};

#endif
