#include "analysis/DistanceMap.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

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

namespace
{
// Runs work(begin, end) over pieces of [0, count) on TBB's worker threads;
// every piece has finished on return.
template <typename Work>
void inParallel(std::size_t count, const Work& work)
{
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count),
                    [&work](const tbb::blocked_range<std::size_t>& r) { work(r.begin(), r.end()); });
}

// Lines along an axis with the given stride are transformed a block of
// neighbouring lines at a time (neighbours in memory), so that each cache
// line read serves the whole block.
const std::size_t Block = 16;

// Transforms `width` (at most Block) neighbouring lines of n values in place,
// value i of line k at base[i * stride + k]: gathered into `column`, each
// transformed into `transformed` and written back, so that reads and writes
// both go a cache line at a time. The buffers hold Block * n values.
void transformBlock(LineTransform& line, float* base, std::size_t n, std::size_t stride, std::size_t width, double w,
                    std::vector<float>& column, std::vector<float>& transformed)
{
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < width; ++k)
      column[k * n + i] = base[i * stride + k];
  for (std::size_t k = 0; k < width; ++k)
  {
    for (std::size_t i = 0; i < n; ++i)
      line.f[i] = column[k * n + i];
    line.run(n, w, transformed.data() + k, Block);
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < width; ++k)
      base[i * stride + k] = transformed[i * Block + k];
}
}

namespace
{
template <typename IsObject>
std::vector<float> transform(const IsObject& isObject, const Grid& grid)
{
  const std::size_t nx = grid.size[0], ny = grid.size[1], nz = grid.size[2];
  std::vector<float> result(grid.voxelCount());
  if (result.empty())
    return result;
  const std::size_t longest = std::max(nx, std::max(ny, nz));
  const double wx = grid.spacing[0] * grid.spacing[0];
  const double wy = grid.spacing[1] * grid.spacing[1];
  const double wz = grid.spacing[2] * grid.spacing[2];
  float* out = result.data();
  // Along x from the mask, then along y, slice by slice.
  inParallel(nz, [&](std::size_t zBegin, std::size_t zEnd) {
    LineTransform line(longest);
    std::vector<float> column(Block * ny), transformed(Block * ny);
    for (std::size_t z = zBegin; z < zEnd; ++z)
    {
      for (std::size_t y = 0; y < ny; ++y)
      {
        // Along x the nearest background voxel of the row itself, in two
        // scans (the parabolas of a binary row are that simple).
        const std::size_t row = z * ny + y;
        float* o = out + row * nx;
        const float none = std::numeric_limits<float>::infinity();
        std::size_t last = 0;
        bool seen = false;
        for (std::size_t x = 0; x < nx; ++x)
        {
          if (!isObject(row * nx + x))
          {
            last = x;
            seen = true;
          }
          o[x] = seen ? static_cast<float>(x - last) : none;
        }
        seen = false;
        for (std::size_t x = nx; x-- > 0;)
        {
          if (o[x] == 0.0f)
          {
            last = x;
            seen = true;
          }
          else if (seen && static_cast<float>(last - x) < o[x])
            o[x] = static_cast<float>(last - x);
          o[x] = o[x] == none ? none : static_cast<float>(wx * double(o[x]) * double(o[x]));
        }
      }
      float* slice = out + z * nx * ny;
      for (std::size_t x0 = 0; x0 < nx; x0 += Block)
        transformBlock(line, slice + x0, ny, nx, std::min(Block, nx - x0), wy, column, transformed);
    }
  });
  // Along z, a block of neighbouring columns at a time.
  const std::size_t sliceSize = nx * ny;
  const std::size_t blocks = (sliceSize + Block - 1) / Block;
  inParallel(blocks, [&](std::size_t bBegin, std::size_t bEnd) {
    LineTransform line(longest);
    std::vector<float> column(Block * nz), transformed(Block * nz);
    for (std::size_t b = bBegin; b < bEnd; ++b)
      transformBlock(line, out + b * Block, nz, sliceSize, std::min(Block, sliceSize - b * Block), wz, column,
                     transformed);
  });
  return result;
}
}

std::vector<float> squaredDistanceMap(const unsigned char* mask, const Grid& grid)
{
  return transform([mask](std::size_t i) { return mask[i] != 0; }, grid);
}

std::vector<float> squaredDistanceMap(const std::vector<bool>& mask, const Grid& grid)
{
  return transform([&mask](std::size_t i) { return static_cast<bool>(mask[i]); }, grid);
}
}
}
