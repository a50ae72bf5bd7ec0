#include "analysis/DistanceMap.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace ramulus
{
namespace analysis
{
namespace
{
const double Infinity = std::numeric_limits<double>::infinity();

// One line of the transform: d[q] = min over p of f[p] + w (q - p)^2, the
// lower envelope of the parabolas rooted at the finite samples of f (see
// DistanceMap.h). v holds the envelope's parabola roots, z the boundaries
// between them.
class LineTransform
{
public:
  explicit LineTransform(std::size_t n) : f(n), v(n), z(n + 1) {}

  // Transforms f (filled by the caller) into out; out may not alias f.
  void run(std::size_t n, double w, float* out, std::size_t stride)
  {
    long k = -1;
    for (std::size_t q = 0; q < n; ++q)
    {
      if (f[q] == Infinity)
        continue;
      const double fq = f[q] + w * double(q) * double(q);
      if (k < 0)
      {
        k = 0;
        v[0] = q;
        z[0] = -Infinity;
        z[1] = Infinity;
        continue;
      }
      double s = 0.0;
      for (;;)
      {
        const double p = double(v[k]);
        s = (fq - (f[v[k]] + w * p * p)) / (2.0 * w * (double(q) - p));
        if (s > z[k])
          break;
        --k; // z[0] is minus infinity: k never drops below 0 here
      }
      ++k;
      v[k] = q;
      z[k] = s;
      z[k + 1] = Infinity;
    }
    if (k < 0)
    {
      for (std::size_t q = 0; q < n; ++q)
        out[q * stride] = std::numeric_limits<float>::infinity();
      return;
    }
    long j = 0;
    for (std::size_t q = 0; q < n; ++q)
    {
      while (z[j + 1] < double(q))
        ++j;
      const double d = double(q) - double(v[j]);
      out[q * stride] = static_cast<float>(w * d * d + f[v[j]]);
    }
  }

  std::vector<double> f;

private:
  std::vector<std::size_t> v;
  std::vector<double> z;
};
}

std::vector<float> squaredDistanceMap(const unsigned char* mask, const Grid& grid)
{
  const std::size_t nx = grid.size[0], ny = grid.size[1], nz = grid.size[2];
  std::vector<float> result(grid.voxelCount());
  if (result.empty())
    return result;
  LineTransform line(std::max(nx, std::max(ny, nz)));
  const double wx = grid.spacing[0] * grid.spacing[0];
  const double wy = grid.spacing[1] * grid.spacing[1];
  const double wz = grid.spacing[2] * grid.spacing[2];
  // Along x: from the mask itself.
  for (std::size_t row = 0; row < ny * nz; ++row)
  {
    const unsigned char* m = mask + row * nx;
    for (std::size_t x = 0; x < nx; ++x)
      line.f[x] = m[x] ? Infinity : 0.0;
    line.run(nx, wx, result.data() + row * nx, 1);
  }
  // Along y, then z, on the partial results.
  for (std::size_t z = 0; z < nz; ++z)
    for (std::size_t x = 0; x < nx; ++x)
    {
      float* base = result.data() + z * nx * ny + x;
      for (std::size_t y = 0; y < ny; ++y)
        line.f[y] = base[y * nx];
      line.run(ny, wy, base, nx);
    }
  const std::size_t slice = nx * ny;
  for (std::size_t i = 0; i < slice; ++i)
  {
    float* base = result.data() + i;
    for (std::size_t z = 0; z < nz; ++z)
      line.f[z] = base[z * slice];
    line.run(nz, wz, base, slice);
  }
  return result;
}
}
}
