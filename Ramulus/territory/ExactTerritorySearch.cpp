#include "territory/ExactTerritorySearch.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

// This file must not contract a * b + c into a fused multiply-add: the
// distances have to round exactly like the kd-tree search's (the build
// passes -ffp-contract=off for it).

ExactTerritorySearch::ExactTerritorySearch(const VesselElementList& samples)
{
  m_samples.reserve(samples.size());
  m_ids.reserve(samples.size());
  int index = 0;
  for (const VesselElementID& entry : samples)
  {
    m_samples.push_back(Sample{static_cast<double>(entry.position.x), static_cast<double>(entry.position.y),
                               static_cast<double>(entry.position.z), index++});
    m_ids.push_back(entry.vesselId);
  }
}

namespace
{

// Two doubles at a time (GCC vector extensions: SSE2 on a plain x86-64
// build). Element-wise arithmetic rounds exactly like the scalar
// operations, so vectorised distances equal the per-voxel ones bit for bit.
const std::size_t kLanes = 2;
using V4 = double __attribute__((vector_size(kLanes * sizeof(double))));
using M4 = long long __attribute__((vector_size(kLanes * sizeof(long long))));

inline V4 load(const double* p)
{
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline V4 splat(double a)
{
  return a - V4{};
}
inline V4 maximum(V4 a, V4 b)
{
  return a > b ? a : b;
}
inline V4 minimum(V4 a, V4 b)
{
  return a < b ? a : b;
}
inline V4 absolute(V4 a)
{
  return a < 0.0 ? -a : a;
}
inline double horizontalMinimum(V4 a)
{
  double m = a[0];
  for (std::size_t lane = 1; lane < kLanes; ++lane)
    m = std::min(m, a[lane]);
  return m;
}

// Padding entries of the candidate lists: far enough away that their
// squared distances overflow to infinity, so they never bound, never pass
// a filter and never win.
const double kFar = 1e300;

// Half-open ranges of voxel indices.
struct Box
{
  std::size_t x0, x1, y0, y1, z0, z1;
  std::size_t voxels() const { return (x1 - x0) * (y1 - y0) * (z1 - z0); }
};

// A list of samples as separate coordinate arrays (the index as a double:
// exact below 2^53), padded with far entries to a multiple of kLanes.
struct List
{
  double* x = nullptr;
  double* y = nullptr;
  double* z = nullptr;
  double* index = nullptr;
  std::size_t size = 0;

  std::size_t padded() const { return (size + kLanes - 1) / kLanes * kLanes; }
  void pad()
  {
    for (std::size_t i = size; i < padded(); ++i)
    {
      x[i] = y[i] = z[i] = kFar;
      index[i] = static_cast<double>(INT_MAX);
    }
  }
};

// Storage of one list, grown on demand and reused.
class ListStore
{
public:
  // A list with room for `capacity` entries (plus padding); earlier
  // contents are not kept.
  List make(std::size_t capacity)
  {
    const std::size_t lanes = (capacity + kLanes) / kLanes * kLanes;
    if (m_data.size() < 4 * lanes)
      m_data.resize(4 * lanes);
    m_lanes = lanes;
    List l;
    l.x = m_data.data();
    l.y = l.x + lanes;
    l.z = l.y + lanes;
    l.index = l.z + lanes;
    return l;
  }

private:
  std::vector<double> m_data;
  std::size_t m_lanes = 0;
};

// Appends lane i of the chunk at `from` (of `source`) to `to` when the
// lane's mask is set, without branching on it.
inline void compact(const List& source, std::size_t from, M4 keep, List& to)
{
  for (std::size_t lane = 0; lane < kLanes; ++lane)
  {
    const std::size_t at = to.size;
    to.x[at] = source.x[from + lane];
    to.y[at] = source.y[from + lane];
    to.z[at] = source.z[from + lane];
    to.index[at] = source.index[from + lane];
    to.size = at + static_cast<std::size_t>(keep[lane] & 1);
  }
}

// World-space bounds of a box and the per-lane bound computations. Both
// distance bounds are formed with the same double operations, in the same
// order, as the per-voxel distance (dx^2 + dy^2 + dz^2), so rounding, being
// monotone, never lets them undercut (nearest) or exceed (farthest) the
// computed distance of any voxel of the box.
struct Bounds
{
  double lo[3], hi[3];

  V4 nearestSquared(V4 x, V4 y, V4 z) const
  {
    const V4 zero = splat(0.0);
    const V4 gx = maximum(zero, maximum(splat(lo[0]) - x, x - splat(hi[0])));
    const V4 gy = maximum(zero, maximum(splat(lo[1]) - y, y - splat(hi[1])));
    const V4 gz = maximum(zero, maximum(splat(lo[2]) - z, z - splat(hi[2])));
    V4 n = gx * gx;
    n = n + gy * gy;
    n = n + gz * gz;
    return n;
  }

  V4 farthestSquared(V4 x, V4 y, V4 z) const
  {
    const V4 rx = maximum(x - splat(lo[0]), splat(hi[0]) - x);
    const V4 ry = maximum(y - splat(lo[1]), splat(hi[1]) - y);
    const V4 rz = maximum(z - splat(lo[2]), splat(hi[2]) - z);
    V4 f = rx * rx;
    f = f + ry * ry;
    f = f + rz * rz;
    return f;
  }

  double farthestSquared(double x, double y, double z) const
  {
    const double rx = std::max(x - lo[0], hi[0] - x);
    const double ry = std::max(y - lo[1], hi[1] - y);
    const double rz = std::max(z - lo[2], hi[2] - z);
    double f = rx * rx;
    f = f + ry * ry;
    f = f + rz * rz;
    return f;
  }
};

// Candidates of a box are tested against up to this many pivots.
const int kPivots = 6;

// Whether a sample is farther than one of a few pivot samples from every
// point of a box, so that it can be nobody's nearest there. The points
// where s is at least as near as t form a half-space; it misses the box
// when, with c the box centre, h its half extents, s' = s - c, t' = t - c,
//   |s'|^2 - |t'|^2 - 2 * sum_a h_a * |t'_a - s'_a| > 0.
// A sample is only dropped when that margin exceeds a generous multiple of
// the rounding error of these terms and of the per-voxel distances, so a
// sample at exactly the nearest computed distance is never dropped.
class DominanceTest
{
public:
  explicit DominanceTest(const Bounds& b)
  {
    for (int a = 0; a < 3; ++a)
    {
      m_centre[a] = 0.5 * (b.lo[a] + b.hi[a]);
      m_half[a] = 0.5 * (b.hi[a] - b.lo[a]);
    }
    m_scale = std::fabs(m_centre[0]) + std::fabs(m_centre[1]) + std::fabs(m_centre[2]);
    m_halfSum = m_half[0] + m_half[1] + m_half[2];
    m_halfSquares = m_half[0] * m_half[0] + m_half[1] * m_half[1] + m_half[2] * m_half[2];
  }

  void addPivot(double x, double y, double z)
  {
    Pivot& p = m_pivots[m_count++];
    p.r[0] = x - m_centre[0];
    p.r[1] = y - m_centre[1];
    p.r[2] = z - m_centre[2];
    p.squared = p.r[0] * p.r[0] + p.r[1] * p.r[1] + p.r[2] * p.r[2];
    const double length = std::fabs(p.r[0]) + std::fabs(p.r[1]) + std::fabs(p.r[2]);
    m_pivotSquared = std::max(m_pivotSquared, p.squared);
    m_pivotLength = std::max(m_pivotLength, length);
  }

  // Lanes whose sample some pivot dominates.
  M4 dominated(V4 x, V4 y, V4 z) const
  {
    const V4 r0 = x - splat(m_centre[0]), r1 = y - splat(m_centre[1]), r2 = z - splat(m_centre[2]);
    const V4 squared = r0 * r0 + r1 * r1 + r2 * r2;
    const V4 length = absolute(r0) + absolute(r1) + absolute(r2);
    // One slack for all pivots, from the largest of their terms.
    const V4 slack = splat(1e-9) * (squared + splat(m_pivotSquared + m_halfSquares) +
                                    splat(m_scale) * (length + splat(m_pivotLength + m_halfSum))) +
                     splat(1e-300);
    M4 out = {};
    for (int j = 0; j < m_count; ++j)
    {
      const Pivot& p = m_pivots[j];
      const V4 spread = splat(m_half[0]) * absolute(splat(p.r[0]) - r0) +
                        splat(m_half[1]) * absolute(splat(p.r[1]) - r1) +
                        splat(m_half[2]) * absolute(splat(p.r[2]) - r2);
      const V4 margin = squared - splat(p.squared) - splat(2.0) * spread;
      out |= margin > slack;
    }
    return out;
  }

private:
  struct Pivot
  {
    double r[3];
    double squared;
  };
  double m_centre[3], m_half[3];
  double m_scale, m_halfSum, m_halfSquares;
  Pivot m_pivots[kPivots];
  int m_count = 0;
  double m_pivotSquared = 0.0, m_pivotLength = 0.0;
};

using Sample = ExactTerritorySearch::Sample;

// The samples sorted into a uniform grid of cubic cells (about two samples
// per cell) for gathering the samples near a block, as coordinate arrays
// in cell order (padded at the end, so chunks may read past a range).
class SampleGrid
{
public:
  explicit SampleGrid(const std::vector<Sample>& samples)
  {
    double lo[3] = {samples[0].x, samples[0].y, samples[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (const Sample& s : samples)
    {
      const double c[3] = {s.x, s.y, s.z};
      for (int a = 0; a < 3; ++a)
      {
        lo[a] = std::min(lo[a], c[a]);
        hi[a] = std::max(hi[a], c[a]);
      }
    }
    double widest = 0.0;
    for (int a = 0; a < 3; ++a)
      widest = std::max(widest, hi[a] - lo[a]);
    if (widest <= 0.0)
      widest = 1.0;
    // Cell side from the samples' bounding volume (flat extents count as a
    // thousandth of the widest one), then widened until the grid has at
    // most about eight cells per sample.
    double volume = 1.0;
    for (int a = 0; a < 3; ++a)
      volume *= std::max(hi[a] - lo[a], widest * 1e-3);
    const double n = static_cast<double>(samples.size());
    m_cell = std::cbrt(volume / std::max(1.0, 0.5 * n));
    for (;;)
    {
      double cells = 1.0;
      for (int a = 0; a < 3; ++a)
        cells *= std::floor((hi[a] - lo[a]) / m_cell) + 1.0;
      if (cells <= 8.0 * n + 64.0)
        break;
      m_cell *= 1.25;
    }
    for (int a = 0; a < 3; ++a)
    {
      m_origin[a] = lo[a];
      m_size[a] = static_cast<std::size_t>(std::floor((hi[a] - lo[a]) / m_cell)) + 1;
    }
    const std::size_t cells = m_size[0] * m_size[1] * m_size[2];
    m_start.assign(cells + 1, 0);
    std::vector<std::size_t> cellOf(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
      const Sample& s = samples[i];
      cellOf[i] = (cellIndex(2, s.z) * m_size[1] + cellIndex(1, s.y)) * m_size[0] + cellIndex(0, s.x);
      ++m_start[cellOf[i] + 1];
    }
    for (std::size_t c = 0; c < cells; ++c)
      m_start[c + 1] += m_start[c];
    const std::size_t padded = samples.size() + kLanes;
    m_data.assign(4 * padded, kFar);
    m_list.x = m_data.data();
    m_list.y = m_list.x + padded;
    m_list.z = m_list.y + padded;
    m_list.index = m_list.z + padded;
    m_list.size = samples.size();
    std::vector<std::size_t> next(m_start.begin(), m_start.end() - 1);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
      const std::size_t at = next[cellOf[i]]++;
      m_list.x[at] = samples[i].x;
      m_list.y[at] = samples[i].y;
      m_list.z[at] = samples[i].z;
      m_list.index[at] = static_cast<double>(samples[i].index);
    }
  }

  // The cell along `axis` that holds coordinate v, clamped to the grid.
  std::size_t cellIndex(int axis, double v) const
  {
    const double c = std::floor((v - m_origin[axis]) / m_cell);
    if (!(c > 0.0))
      return 0;
    const double last = static_cast<double>(m_size[axis] - 1);
    return static_cast<std::size_t>(std::min(c, last));
  }

  std::size_t size(int axis) const { return m_size[axis]; }
  double cell() const { return m_cell; }
  const List& samples() const { return m_list; }

  // The range of samples [begin, end) of the cells x0..x1 (inclusive) of
  // row (y, z).
  void row(std::size_t y, std::size_t z, std::size_t x0, std::size_t x1, std::size_t& begin,
           std::size_t& end) const
  {
    const std::size_t r = (z * m_size[1] + y) * m_size[0];
    begin = m_start[r + x0];
    end = m_start[r + x1 + 1];
  }

  // Calls f(i) for every sample i of the cells of [c0, c1] at Chebyshev
  // distance `shell` from `home` (the surface of the cube).
  template <class F>
  void forShell(const std::size_t c0[3], const std::size_t c1[3], const std::size_t home[3], std::size_t shell,
                F&& f) const
  {
    const auto onShell = [&](int axis, std::size_t c) {
      return c + shell == home[axis] || c == home[axis] + shell;
    };
    for (std::size_t z = c0[2]; z <= c1[2]; ++z)
      for (std::size_t y = c0[1]; y <= c1[1]; ++y)
      {
        const std::size_t r = (z * m_size[1] + y) * m_size[0];
        const bool whole = shell == 0 || onShell(2, z) || onShell(1, y);
        for (std::size_t x = c0[0]; x <= c1[0]; ++x)
        {
          if (!whole && !onShell(0, x))
          {
            if (x < home[0] + shell && home[0] + shell <= c1[0])
              x = home[0] + shell - 1; // skip the interior
            continue;
          }
          for (std::size_t i = m_start[r + x]; i != m_start[r + x + 1]; ++i)
            f(i);
        }
      }
  }

private:
  double m_origin[3];
  double m_cell = 1.0;
  std::size_t m_size[3];
  std::vector<std::size_t> m_start;
  std::vector<double> m_data;
  List m_list;
};

// Side of the blocks of voxels that gather their candidates from the grid
// (and test them against pivots); their octants filter the block's list by
// the distance bounds alone, which costs less than the pivots would save.
const std::size_t kBlock = 4;
// A box with at most this many candidates, or of at most kLeafVoxels
// voxels, compares its voxels with all of them instead of splitting.
const std::size_t kFewCandidates = 8;
const std::size_t kLeafVoxels = 8;
// Levels of boxes from a block down to the leaves (4^3, 2^3, and one to
// spare for odd extents): one list store each.
const int kLevels = 3;
// Progress is reported in steps of 1 / kProgressSteps.
const std::size_t kProgressSteps = 200;

// What one worker thread reuses from block to block.
struct Workspace
{
  ListStore gathered;
  ListStore level[kLevels];
  std::vector<double> reach; // farthest squared distances of a list
};

class Search
{
public:
  Search(const ExactTerritorySearch::Volume& volume, const std::vector<Sample>& samples,
         const std::vector<unsigned short>& ids, const ExactTerritorySearch::ProgressFunction& progress)
    : m_v(volume), m_grid(samples), m_ids(ids), m_progress(progress),
      m_total(volume.sizeX * volume.sizeY * volume.sizeZ)
  {
    // Where cells are smaller than a block (dense samples), the ring of
    // cells around the block centre tightens the first bound enough to pay.
    double block = 0.0;
    const float* coordinates[3] = {volume.coordinateX, volume.coordinateY, volume.coordinateZ};
    const std::size_t sizes[3] = {volume.sizeX, volume.sizeY, volume.sizeZ};
    for (int a = 0; a < 3; ++a)
      block = std::max(block, std::fabs(static_cast<double>(coordinates[a][std::min(kBlock, sizes[a] - 1)]) -
                                        static_cast<double>(coordinates[a][0])));
    m_firstShells = m_grid.cell() < block ? 1 : 0;
  }

  void run(std::vector<std::size_t>& unresolved)
  {
    const std::size_t bx = (m_v.sizeX + kBlock - 1) / kBlock;
    const std::size_t by = (m_v.sizeY + kBlock - 1) / kBlock;
    const std::size_t bz = (m_v.sizeZ + kBlock - 1) / kBlock;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, by * bz), [&](const tbb::blocked_range<std::size_t>& r) {
      Workspace& work = m_workspaces.local();
      for (std::size_t row = r.begin(); row != r.end(); ++row)
      {
        Sample seed{0.0, 0.0, 0.0, 0};
        bool hasSeed = false;
        const std::size_t y0 = (row % by) * kBlock, z0 = (row / by) * kBlock;
        for (std::size_t x = 0; x < bx; ++x)
        {
          const Box b{x * kBlock, std::min(m_v.sizeX, (x + 1) * kBlock), y0, std::min(m_v.sizeY, y0 + kBlock),
                      z0, std::min(m_v.sizeZ, z0 + kBlock)};
          block(b, work, seed, hasSeed);
        }
        advance(kBlock * kBlock * m_v.sizeX);
      }
    });
    for (const std::vector<std::size_t>& part : m_unresolved)
      unresolved.insert(unresolved.end(), part.begin(), part.end());
  }

private:
  bool holdsTissue(const Box& b) const
  {
    for (std::size_t z = b.z0; z < b.z1; ++z)
      for (std::size_t y = b.y0; y < b.y1; ++y)
      {
        const unsigned char* row = m_v.tissue + (z * m_v.sizeY + y) * m_v.sizeX;
        for (std::size_t x = b.x0; x < b.x1; ++x)
          if (row[x] != m_v.background)
            return true;
      }
    return false;
  }

  static void range(const float* coordinate, std::size_t i0, std::size_t i1, double& lo, double& hi)
  {
    // Coordinates run monotonically with the index (index * spacing +
    // origin), in either direction, so the ends bound the range.
    const double a = coordinate[i0], b = coordinate[i1 - 1];
    lo = std::min(a, b);
    hi = std::max(a, b);
  }

  Bounds boundsOf(const Box& b) const
  {
    Bounds out;
    range(m_v.coordinateX, b.x0, b.x1, out.lo[0], out.hi[0]);
    range(m_v.coordinateY, b.y0, b.y1, out.lo[1], out.hi[1]);
    range(m_v.coordinateZ, b.z0, b.z1, out.lo[2], out.hi[2]);
    return out;
  }

  // The cells that hold every sample within `radius` of the box.
  void cellsAround(const Bounds& b, double radius, std::size_t c0[3], std::size_t c1[3]) const
  {
    // A little wider than needed, so rounding can never leave a sample out.
    const double margin = radius * 1e-9 + m_grid.cell() * 1e-9;
    for (int a = 0; a < 3; ++a)
    {
      c0[a] = m_grid.cellIndex(a, b.lo[a] - radius - margin);
      c1[a] = m_grid.cellIndex(a, b.hi[a] + radius + margin);
    }
  }

  // `seed`: a sample near the previous block of the row (if `hasSeed`);
  // set to one near this block.
  void block(const Box& b, Workspace& work, Sample& seed, bool& hasSeed)
  {
    if (!holdsTissue(b))
      return;
    const Bounds bounds = boundsOf(b);

    // 1. A first bound U: the least largest squared distance to the box of
    // a few samples near it -- the nearest candidate of the previous block
    // (the seed) and those of the cell around the box centre, or of growing
    // shells of cells around it until some are found. Every voxel's nearest
    // sample is within U.
    double limit = std::numeric_limits<double>::infinity();
    if (hasSeed)
      limit = bounds.farthestSquared(seed.x, seed.y, seed.z);
    const List& all = m_grid.samples();
    const auto tighten = [&](std::size_t i) {
      limit = std::min(limit, bounds.farthestSquared(all.x[i], all.y[i], all.z[i]));
    };
    std::size_t home[3], c0[3], c1[3];
    for (int a = 0; a < 3; ++a)
      home[a] = m_grid.cellIndex(a, 0.5 * (bounds.lo[a] + bounds.hi[a]));
    for (std::size_t shell = 0;; ++shell)
    {
      bool covers = true;
      for (int a = 0; a < 3; ++a)
      {
        c0[a] = home[a] > shell ? home[a] - shell : 0;
        c1[a] = std::min(m_grid.size(a) - 1, home[a] + shell);
        covers = covers && c0[a] == 0 && c1[a] == m_grid.size(a) - 1;
      }
      m_grid.forShell(c0, c1, home, shell, tighten);
      if ((limit < std::numeric_limits<double>::infinity() && shell >= m_firstShells) || covers)
        break;
    }

    // 2. The samples of the cells within sqrt(U) of the box that are within
    // U of it.
    cellsAround(bounds, std::sqrt(limit), c0, c1);
    std::size_t capacity = 0;
    for (std::size_t z = c0[2]; z <= c1[2]; ++z)
      for (std::size_t y = c0[1]; y <= c1[1]; ++y)
      {
        std::size_t begin, end;
        m_grid.row(y, z, c0[0], c1[0], begin, end);
        capacity += end - begin;
      }
    List gathered = work.gathered.make(capacity);
    const V4 bound = splat(limit);
    V4 lane;
    for (std::size_t l = 0; l < kLanes; ++l)
      lane[l] = static_cast<double>(l);
    for (std::size_t z = c0[2]; z <= c1[2]; ++z)
      for (std::size_t y = c0[1]; y <= c1[1]; ++y)
      {
        std::size_t begin, end;
        m_grid.row(y, z, c0[0], c1[0], begin, end);
        for (std::size_t i = begin; i < end; i += kLanes)
        {
          const V4 n = bounds.nearestSquared(load(all.x + i), load(all.y + i), load(all.z + i));
          const M4 inside = lane < splat(static_cast<double>(end - i));
          compact(all, i, (n <= bound) & inside, gathered);
        }
      }
    gathered.pad();

    // 3. Down the levels of boxes, each filtering its parent's list.
    refine(b, bounds, gathered, 0, work, &seed);
    hasSeed = true;
  }

  // Keeps of `from` the samples that can be nearest somewhere in the box:
  // within U of it, U being the least largest squared distance to the box
  // of all of them, and (if `withPivots`) not farther than one of the
  // pivots (those with the least largest distances) from all of the box.
  // `nearest` (if given) receives the one with the least largest distance.
  void filter(const Bounds& bounds, const List& from, List& to, Workspace& work, bool withPivots,
              Sample* nearest) const
  {
    const std::size_t padded = from.padded();
    if (work.reach.size() < padded)
      work.reach.resize(padded);
    double* reach = work.reach.data();
    V4 least = splat(std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < padded; i += kLanes)
    {
      const V4 f = bounds.farthestSquared(load(from.x + i), load(from.y + i), load(from.z + i));
      std::memcpy(reach + i, &f, sizeof f);
      least = minimum(least, f);
    }
    double limit = horizontalMinimum(least);
    to.size = 0;
    const V4 bound = splat(limit);
    if (!withPivots)
    {
      for (std::size_t i = 0; i < padded; i += kLanes)
      {
        const V4 n = bounds.nearestSquared(load(from.x + i), load(from.y + i), load(from.z + i));
        compact(from, i, n <= bound, to);
      }
      to.pad();
      if (nearest != nullptr)
        for (std::size_t i = 0; i < from.size; ++i)
          if (reach[i] == limit)
          {
            *nearest = Sample{from.x[i], from.y[i], from.z[i], 0};
            break;
          }
      return;
    }
    // The pivots: the kPivots entries of least reach.
    std::size_t pivots[kPivots];
    double pivotReach[kPivots];
    int pivotCount = 0;
    for (std::size_t i = 0; i < from.size; ++i)
    {
      const double r = reach[i];
      if (pivotCount < kPivots || r < pivotReach[pivotCount - 1])
      {
        int at = pivotCount < kPivots ? pivotCount++ : kPivots - 1;
        while (at > 0 && pivotReach[at - 1] > r)
        {
          pivots[at] = pivots[at - 1];
          pivotReach[at] = pivotReach[at - 1];
          --at;
        }
        pivots[at] = i;
        pivotReach[at] = r;
      }
    }
    if (nearest != nullptr)
      *nearest = Sample{from.x[pivots[0]], from.y[pivots[0]], from.z[pivots[0]], 0};
    DominanceTest dominance(bounds);
    for (int j = 0; j < pivotCount; ++j)
      dominance.addPivot(from.x[pivots[j]], from.y[pivots[j]], from.z[pivots[j]]);
    for (std::size_t i = 0; i < padded; i += kLanes)
    {
      const V4 x = load(from.x + i), y = load(from.y + i), z = load(from.z + i);
      const V4 n = bounds.nearestSquared(x, y, z);
      const M4 near = n <= bound;
      compact(from, i, near & ~dominance.dominated(x, y, z), to);
    }
    to.pad();
  }

  // The box with its candidates `list` (at `level` of the hierarchy):
  // answered directly when they are few or the box is small, otherwise
  // split into octants with their own, shorter, candidate lists.
  void refine(const Box& b, const Bounds& bounds, const List& parent, int level, Workspace& work, Sample* nearest)
  {
    List list = work.level[level].make(parent.size);
    filter(bounds, parent, list, work, level == 0 && parent.size > kFewCandidates, nearest);
    if (list.size <= kFewCandidates || b.voxels() <= kLeafVoxels || level + 1 == kLevels)
    {
      leaf(b, list);
      return;
    }
    const std::size_t nx = b.x1 - b.x0, ny = b.y1 - b.y0, nz = b.z1 - b.z0;
    const std::size_t mx = b.x0 + (nx + 1) / 2, my = b.y0 + (ny + 1) / 2, mz = b.z0 + (nz + 1) / 2;
    const std::size_t xs[3] = {b.x0, mx, b.x1}, ys[3] = {b.y0, my, b.y1}, zs[3] = {b.z0, mz, b.z1};
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
          const Box child{xs[i], xs[i + 1], ys[j], ys[j + 1], zs[k], zs[k + 1]};
          if (child.x0 == child.x1 || child.y0 == child.y1 || child.z0 == child.z1 || !holdsTissue(child))
            continue;
          refine(child, boundsOf(child), list, level + 1, work, nullptr);
        }
  }

  // Every tissue voxel of the box against every candidate. Of the
  // candidates at the least distance the one with the lowest list index
  // wins; with more than kResolvedTies of them the voxel is handed back.
  void leaf(const Box& b, const List& list)
  {
    std::vector<std::size_t>* unresolved = nullptr;
    const std::size_t padded = list.padded();
    const V4 one = splat(1.0);
    const V4 noIndex = splat(static_cast<double>(INT_MAX));
    for (std::size_t z = b.z0; z < b.z1; ++z)
    {
      const V4 qz = splat(m_v.coordinateZ[z]);
      for (std::size_t y = b.y0; y < b.y1; ++y)
      {
        const V4 qy = splat(m_v.coordinateY[y]);
        const std::size_t row = (z * m_v.sizeY + y) * m_v.sizeX;
        for (std::size_t x = b.x0; x < b.x1; ++x)
        {
          if (m_v.tissue[row + x] == m_v.background)
            continue;
          const V4 qx = splat(m_v.coordinateX[x]);
          // Per lane: the least distance, how many candidates are at it and
          // the lowest index among those.
          V4 best = splat(std::numeric_limits<double>::infinity());
          V4 ties = splat(0.0);
          V4 index = noIndex;
          for (std::size_t i = 0; i < padded; i += kLanes)
          {
            const V4 dx = qx - load(list.x + i);
            const V4 dy = qy - load(list.y + i);
            const V4 dz = qz - load(list.z + i);
            V4 d = dx * dx;
            d = d + dy * dy;
            d = d + dz * dz;
            const V4 candidate = load(list.index + i);
            const M4 less = d < best;
            const M4 equal = d == best;
            ties = less ? one : (equal ? ties + one : ties);
            index = less ? candidate : (equal ? minimum(index, candidate) : index);
            best = less ? d : best;
          }
          const double nearest = horizontalMinimum(best);
          double count = 0.0, winner = static_cast<double>(INT_MAX);
          for (std::size_t lane = 0; lane < kLanes; ++lane)
            if (best[lane] == nearest)
            {
              count += ties[lane];
              winner = std::min(winner, index[lane]);
            }
          if (count > ExactTerritorySearch::kResolvedTies || !(nearest < std::numeric_limits<double>::infinity()))
          {
            if (unresolved == nullptr)
              unresolved = &m_unresolved.local();
            unresolved->push_back(row + x);
            continue;
          }
          m_v.vesselIds[row + x] = m_ids[static_cast<std::size_t>(winner)];
          if (m_v.distances != nullptr)
            m_v.distances[row + x] = static_cast<float>(std::sqrt(nearest));
        }
      }
    }
  }

  void advance(std::size_t voxels)
  {
    if (!m_progress || m_total == 0)
      return;
    const std::size_t done = m_done.fetch_add(voxels, std::memory_order_relaxed) + voxels;
    const std::size_t step = std::min(done, m_total) * kProgressSteps / m_total;
    if (step <= m_reported.load(std::memory_order_relaxed))
      return;
    std::unique_lock<std::mutex> lock(m_progressMutex, std::try_to_lock);
    if (!lock.owns_lock() || step <= m_reported.load(std::memory_order_relaxed))
      return;
    m_reported.store(step, std::memory_order_relaxed);
    m_progress(static_cast<double>(step) / kProgressSteps);
  }

  const ExactTerritorySearch::Volume& m_v;
  const SampleGrid m_grid;
  const std::vector<unsigned short>& m_ids;
  const ExactTerritorySearch::ProgressFunction& m_progress;
  const std::size_t m_total;
  std::size_t m_firstShells = 0;
  tbb::enumerable_thread_specific<Workspace> m_workspaces;
  tbb::enumerable_thread_specific<std::vector<std::size_t>> m_unresolved;
  std::atomic<std::size_t> m_done{0};
  std::atomic<std::size_t> m_reported{0};
  std::mutex m_progressMutex;
};

} // namespace

void ExactTerritorySearch::run(const Volume& volume, unsigned threads, const ProgressFunction& progress,
                               std::vector<std::size_t>& unresolved) const
{
  if (volume.sizeX == 0 || volume.sizeY == 0 || volume.sizeZ == 0)
    return;
  if (m_samples.empty())
  {
    const std::size_t count = volume.sizeX * volume.sizeY * volume.sizeZ;
    for (std::size_t i = 0; i < count; ++i)
      if (volume.tissue[i] != volume.background)
        unresolved.push_back(i);
    return;
  }
  tbb::task_arena arena(threads == 0 ? tbb::task_arena::automatic : static_cast<int>(threads));
  arena.execute([&] {
    Search search(volume, m_samples, m_ids, progress);
    search.run(unresolved);
  });
}
