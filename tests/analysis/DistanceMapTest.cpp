// The exact distance map against a brute-force oracle, isotropic and
// anisotropic, with background at the border, inside only, and nowhere.
#include <analysis/DistanceMap.h>

#include "Volumes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
std::vector<double> bruteForce(const TestVolume& v)
{
  const auto& g = v.grid;
  std::vector<double> result(g.voxelCount(), std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < result.size(); ++i)
  {
    if (!v.voxels[i])
    {
      result[i] = 0.0;
      continue;
    }
    const double x = double(i % g.size[0]), y = double((i / g.size[0]) % g.size[1]),
                 z = double(i / (g.size[0] * g.size[1]));
    for (std::size_t j = 0; j < result.size(); ++j)
      if (!v.voxels[j])
      {
        const double dx = (double(j % g.size[0]) - x) * g.spacing[0];
        const double dy = (double((j / g.size[0]) % g.size[1]) - y) * g.spacing[1];
        const double dz = (double(j / (g.size[0] * g.size[1])) - z) * g.spacing[2];
        result[i] = std::min(result[i], dx * dx + dy * dy + dz * dz);
      }
  }
  return result;
}

struct Case
{
  const char* name;
  std::size_t nx, ny, nz;
  double sx, sy, sz;
  double fill; // probability of an object voxel
};
}

TEST(DistanceMap, EqualsTheBruteForceDistanceOnRandomVolumes)
{
  const Case cases[] = {
    {"isotropic dense", 9, 8, 7, 1.0, 1.0, 1.0, 0.9},
    {"isotropic sparse", 9, 8, 7, 1.0, 1.0, 1.0, 0.4},
    {"anisotropic", 10, 7, 6, 0.8, 0.8, 1.6, 0.85},
    {"strongly anisotropic", 6, 9, 8, 2.5, 0.3, 1.1, 0.9},
    {"one line", 17, 1, 1, 0.7, 1.0, 1.0, 0.8},
    {"one slice", 11, 9, 1, 1.0, 2.0, 1.0, 0.9},
    {"many slices and column blocks (threads)", 37, 5, 24, 0.9, 1.3, 0.7, 0.93},
  };
  std::mt19937 random(5);
  for (const Case& c : cases)
    for (int repeat = 0; repeat < 3; ++repeat)
    {
      TestVolume v(c.nx, c.ny, c.nz, c.sx, c.sy, c.sz);
      std::bernoulli_distribution object(c.fill);
      for (auto& voxel : v.voxels)
        voxel = object(random) ? 1 : 0;
      v.voxels[random() % v.voxels.size()] = 0; // at least one background voxel
      const std::vector<float> map = ramulus::analysis::squaredDistanceMap(v.voxels.data(), v.grid);
      const std::vector<double> expected = bruteForce(v);
      ASSERT_EQ(map.size(), expected.size());
      for (std::size_t i = 0; i < map.size(); ++i)
        ASSERT_NEAR(map[i], expected[i], 1e-4 * (1.0 + expected[i])) << c.name << ", voxel " << i;
    }
}

TEST(DistanceMap, IsInfiniteWithoutBackgroundAndZeroOnIt)
{
  TestVolume full(4, 3, 2);
  for (auto& voxel : full.voxels)
    voxel = 1;
  for (float d : ramulus::analysis::squaredDistanceMap(full.voxels.data(), full.grid))
    EXPECT_TRUE(std::isinf(d));
  TestVolume empty(4, 3, 2);
  for (float d : ramulus::analysis::squaredDistanceMap(empty.voxels.data(), empty.grid))
    EXPECT_EQ(d, 0.0f);
}
