#ifndef RAMULUS_TESTS_SUPPORT_TOPOLOGYORACLES_H
#define RAMULUS_TESTS_SUPPORT_TOPOLOGYORACLES_H

// Brute-force topology of a binary volume (non-zero = object), as oracles for
// the thinning tests. Volumes are x fastest: index (ny * z + y) * nx + x.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace oracle
{

// Number of 26-connected components of the object voxels (breadth-first
// search over all 26 neighbours).
inline int componentCount26(const std::vector<std::uint8_t>& v, int nx, int ny, int nz)
{
  std::vector<std::uint8_t> seen(v.size(), 0);
  std::vector<std::size_t> stack;
  int components = 0;
  for (std::size_t start = 0; start < v.size(); ++start)
  {
    if (!v[start] || seen[start])
      continue;
    ++components;
    seen[start] = 1;
    stack.push_back(start);
    while (!stack.empty())
    {
      const std::size_t i = stack.back();
      stack.pop_back();
      const int x = int(i % std::size_t(nx)), y = int((i / std::size_t(nx)) % std::size_t(ny)),
                z = int(i / (std::size_t(nx) * std::size_t(ny)));
      for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
          {
            const int a = x + dx, b = y + dy, c = z + dz;
            if (a < 0 || b < 0 || c < 0 || a >= nx || b >= ny || c >= nz)
              continue;
            const std::size_t j = (std::size_t(ny) * std::size_t(c) + std::size_t(b)) * std::size_t(nx) + std::size_t(a);
            if (v[j] && !seen[j])
            {
              seen[j] = 1;
              stack.push_back(j);
            }
          }
    }
  }
  return components;
}

// Euler characteristic of the union of the closed unit cubes of the object
// voxels (the topology of 26-connected objects): every voxel marks its cube
// and all its faces, edges and vertices in a grid of doubled resolution, and
// chi = sum over marked cells of (-1)^(dimension of the cell).
inline long eulerCharacteristic26(const std::vector<std::uint8_t>& v, int nx, int ny, int nz)
{
  const std::size_t gx = std::size_t(2 * nx + 1), gy = std::size_t(2 * ny + 1), gz = std::size_t(2 * nz + 1);
  std::vector<std::uint8_t> cells(gx * gy * gz, 0);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x)
      {
        if (!v[(std::size_t(ny) * std::size_t(z) + std::size_t(y)) * std::size_t(nx) + std::size_t(x)])
          continue;
        for (int c = 0; c < 3; ++c)
          for (int b = 0; b < 3; ++b)
            for (int a = 0; a < 3; ++a)
              cells[(gy * std::size_t(2 * z + c) + std::size_t(2 * y + b)) * gx + std::size_t(2 * x + a)] = 1;
      }
  long chi = 0;
  for (std::size_t k = 0; k < gz; ++k)
    for (std::size_t j = 0; j < gy; ++j)
      for (std::size_t i = 0; i < gx; ++i)
        if (cells[(gy * k + j) * gx + i])
        {
          const int dimension = int(i % 2) + int(j % 2) + int(k % 2);
          chi += dimension % 2 ? -1 : 1;
        }
  return chi;
}

} // namespace oracle

#endif
