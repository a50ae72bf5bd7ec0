#include "territory/ExactTerritorySearch.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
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

// Half-open ranges of voxel indices.
struct Box
{
  std::size_t x0, x1, y0, y1, z0, z1;
};

// Side of the blocks of voxels that share one candidate list.
const std::size_t kBlock = 4;
// A box with at most this many candidates, or of at most kLeafVoxels
// voxels, compares its voxels with all of them instead of splitting.
const std::size_t kFewCandidates = 6;
const std::size_t kLeafVoxels = 8;
// Progress is reported in steps of 1 / kProgressSteps.
const std::size_t kProgressSteps = 200;

// Candidates of a box are tested against this many pivots.
const int kPivots = 8;

// Whether a sample is farther than one of a few pivot samples from every
// point of a box, so that it can be nobody's nearest there. The points
// where s is at least as near as t form a half-space; it misses the box
// when, with c the box centre, h its half extents, s' = s - c, t' = t - c,
//   |s'|^2 - |t'|^2 - 2 * sum_a h_a * |t'_a - s'_a| > 0.
// A sample is only dropped when that margin exceeds a generous multiple of
// the rounding error of these terms and of the per-voxel distances, so a
// sample at exactly the nearest computed distance is never dropped.
template <class Sample>
class DominanceTest
{
public:
  DominanceTest(const double lo[3], const double hi[3])
  {
    for (int a = 0; a < 3; ++a)
    {
      m_centre[a] = 0.5 * (lo[a] + hi[a]);
      m_half[a] = 0.5 * (hi[a] - lo[a]);
    }
    m_scale = std::fabs(m_centre[0]) + std::fabs(m_centre[1]) + std::fabs(m_centre[2]);
    m_halfSum = m_half[0] + m_half[1] + m_half[2];
    m_halfSquares = m_half[0] * m_half[0] + m_half[1] * m_half[1] + m_half[2] * m_half[2];
  }

  void addPivot(const Sample& t)
  {
    Pivot& p = m_pivots[m_count++];
    p.r[0] = t.x - m_centre[0];
    p.r[1] = t.y - m_centre[1];
    p.r[2] = t.z - m_centre[2];
    p.squared = p.r[0] * p.r[0] + p.r[1] * p.r[1] + p.r[2] * p.r[2];
    const double length = std::fabs(p.r[0]) + std::fabs(p.r[1]) + std::fabs(p.r[2]);
    m_pivotSquared = std::max(m_pivotSquared, p.squared);
    m_pivotLength = std::max(m_pivotLength, length);
  }

  bool dominated(const Sample& s) const
  {
    const double r[3] = {s.x - m_centre[0], s.y - m_centre[1], s.z - m_centre[2]};
    const double squared = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    const double length = std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]);
    // One slack for all pivots, from the largest of their terms.
    const double slack =
      1e-9 * (squared + m_pivotSquared + m_halfSquares + m_scale * (length + m_pivotLength + m_halfSum)) + 1e-300;
    for (int j = 0; j < m_count; ++j)
    {
      const Pivot& p = m_pivots[j];
      const double margin = squared - p.squared -
                            2.0 * (m_half[0] * std::fabs(p.r[0] - r[0]) + m_half[1] * std::fabs(p.r[1] - r[1]) +
                                   m_half[2] * std::fabs(p.r[2] - r[2]));
      if (margin > slack)
        return true;
    }
    return false;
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

// The samples sorted into a uniform grid of cubic cells (about two samples
// per cell) for gathering the samples near a block.
template <class Sample>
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
    m_samples.resize(samples.size());
    std::vector<std::size_t> next(m_start.begin(), m_start.end() - 1);
    for (std::size_t i = 0; i < samples.size(); ++i)
      m_samples[next[cellOf[i]]++] = samples[i];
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
  double origin(int axis) const { return m_origin[axis]; }

  // Calls f(sample) for every sample of the cells [c0, c1] (inclusive).
  template <class F>
  void forCells(const std::size_t c0[3], const std::size_t c1[3], F&& f) const
  {
    for (std::size_t z = c0[2]; z <= c1[2]; ++z)
      for (std::size_t y = c0[1]; y <= c1[1]; ++y)
      {
        const std::size_t row = (z * m_size[1] + y) * m_size[0];
        const Sample* s = m_samples.data() + m_start[row + c0[0]];
        const Sample* end = m_samples.data() + m_start[row + c1[0] + 1];
        for (; s != end; ++s)
          f(*s);
      }
  }

  // Calls f(sample) for every sample of the cells of [c0, c1] at Chebyshev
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
        const std::size_t row = (z * m_size[1] + y) * m_size[0];
        const bool whole = shell == 0 || onShell(2, z) || onShell(1, y);
        for (std::size_t x = c0[0]; x <= c1[0]; ++x)
        {
          if (!whole && !onShell(0, x))
          {
            if (x < home[0] + shell && home[0] + shell <= c1[0])
              x = home[0] + shell - 1; // skip the interior
            continue;
          }
          for (std::size_t i = m_start[row + x]; i != m_start[row + x + 1]; ++i)
            f(m_samples[i]);
        }
      }
  }

private:
  double m_origin[3];
  double m_cell = 1.0;
  std::size_t m_size[3];
  std::vector<std::size_t> m_start;
  std::vector<Sample> m_samples;
};

template <class Sample>
class Search
{
  using Dominance = DominanceTest<Sample>;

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
      std::vector<Sample>& buffer = m_buffers.local();
      for (std::size_t row = r.begin(); row != r.end(); ++row)
      {
        Sample seed{0.0, 0.0, 0.0, 0};
        bool hasSeed = false;
        const std::size_t y0 = (row % by) * kBlock, z0 = (row / by) * kBlock;
        for (std::size_t x = 0; x < bx; ++x)
        {
          const Box b{x * kBlock, std::min(m_v.sizeX, (x + 1) * kBlock), y0, std::min(m_v.sizeY, y0 + kBlock),
                      z0, std::min(m_v.sizeZ, z0 + kBlock)};
          block(b, buffer, seed, hasSeed);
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

  // Squared distances from a sample to the nearest and to the farthest
  // point of the box [lo, hi], summed in x, y, z order like the distance.
  static double nearestSquared(const Sample& s, const double lo[3], const double hi[3])
  {
    const double gx = std::max(0.0, std::max(lo[0] - s.x, s.x - hi[0]));
    const double gy = std::max(0.0, std::max(lo[1] - s.y, s.y - hi[1]));
    const double gz = std::max(0.0, std::max(lo[2] - s.z, s.z - hi[2]));
    double n = gx * gx;
    n = n + gy * gy;
    n = n + gz * gz;
    return n;
  }

  static double farthestSquared(const Sample& s, const double lo[3], const double hi[3])
  {
    const double rx = std::max(s.x - lo[0], hi[0] - s.x);
    const double ry = std::max(s.y - lo[1], hi[1] - s.y);
    const double rz = std::max(s.z - lo[2], hi[2] - s.z);
    double f = rx * rx;
    f = f + ry * ry;
    f = f + rz * rz;
    return f;
  }

  // The cells that hold every sample within `radius` of the box.
  void cellsAround(const double lo[3], const double hi[3], double radius, std::size_t c0[3],
                   std::size_t c1[3]) const
  {
    // A little wider than needed, so rounding can never leave a sample out.
    const double margin = radius * 1e-9 + m_grid.cell() * 1e-9;
    for (int a = 0; a < 3; ++a)
    {
      c0[a] = m_grid.cellIndex(a, lo[a] - radius - margin);
      c1[a] = m_grid.cellIndex(a, hi[a] + radius + margin);
    }
  }

  // `seed`: a sample near the previous block (null for the first block of
  // a row); set to one near this block.
  void block(const Box& b, std::vector<Sample>& buffer, Sample& seedStore, bool& hasSeed)
  {
    if (!holdsTissue(b))
      return;
    const Sample* seed = hasSeed ? &seedStore : nullptr;
    double lo[3], hi[3];
    range(m_v.coordinateX, b.x0, b.x1, lo[0], hi[0]);
    range(m_v.coordinateY, b.y0, b.y1, lo[1], hi[1]);
    range(m_v.coordinateZ, b.z0, b.z1, lo[2], hi[2]);

    // 1. A first bound U: the least largest squared distance to the box of
    // a few samples near it -- the nearest candidate of the previous block
    // (the seed) and those of the cell around the box centre, or of growing
    // shells of cells around it until some are found. Every voxel's nearest
    // sample is within U.
    double limit = std::numeric_limits<double>::infinity();
    const auto tighten = [&](const Sample& s) { limit = std::min(limit, farthestSquared(s, lo, hi)); };
    if (seed != nullptr)
      tighten(*seed);
    std::size_t home[3], c0[3], c1[3];
    for (int a = 0; a < 3; ++a)
      home[a] = m_grid.cellIndex(a, 0.5 * (lo[a] + hi[a]));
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
    // 2. The samples that can be nearest somewhere in the box: within U of
    // it, and not farther than one of the pivots (the candidates nearest to
    // the box) from all of it. U shrinks to the pivots' bound.
    cellsAround(lo, hi, std::sqrt(limit), c0, c1);
    buffer.clear();
    m_grid.forCells(c0, c1, [&](const Sample& s) {
      if (nearestSquared(s, lo, hi) <= limit)
        buffer.push_back(s);
    });
    const std::size_t gathered = buffer.size();
    const std::size_t kept = filter(lo, hi, 0, gathered, buffer, true, &seedStore);
    hasSeed = true;
    // List order, so that the first sample met at the least distance has
    // the lowest index; the filters of the octants keep the order.
    std::sort(buffer.begin() + static_cast<std::ptrdiff_t>(gathered), buffer.end(),
              [](const Sample& a, const Sample& b) { return a.index < b.index; });
    refine(b, gathered, kept, buffer);
  }

  // Appends to `buffer` those of its entries [offset, offset + count) that
  // can be nearest somewhere in the box [lo, hi]: within U of it, U being
  // the least largest squared distance to the box of all of them, and not
  // farther than one of the pivots (those with the least largest distances)
  // from all of the box. Answers how many it appended.
  // `nearest` (if given) receives the one with the least largest distance.
  std::size_t filter(const double lo[3], const double hi[3], std::size_t offset, std::size_t count,
                     std::vector<Sample>& buffer, bool withDominance, Sample* nearest = nullptr) const
  {
    const std::size_t start = buffer.size();
    buffer.reserve(start + count); // no reallocation below
    const Sample* from = buffer.data() + offset;
    if (!withDominance)
    {
      double limit = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < count; ++i)
        limit = std::min(limit, farthestSquared(from[i], lo, hi));
      for (std::size_t i = 0; i < count; ++i)
        if (nearestSquared(from[i], lo, hi) <= limit)
          buffer.push_back(from[i]);
      return buffer.size() - start;
    }
    std::size_t pivots[kPivots];
    double pivotReach[kPivots];
    int pivotCount = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
      const double farthest = farthestSquared(from[i], lo, hi);
      if (pivotCount < kPivots || farthest < pivotReach[pivotCount - 1])
      {
        int at = pivotCount < kPivots ? pivotCount++ : kPivots - 1;
        while (at > 0 && pivotReach[at - 1] > farthest)
        {
          pivots[at] = pivots[at - 1];
          pivotReach[at] = pivotReach[at - 1];
          --at;
        }
        pivots[at] = i;
        pivotReach[at] = farthest;
      }
    }
    const double limit = pivotReach[0];
    if (nearest != nullptr)
      *nearest = from[pivots[0]];
    Dominance dominance(lo, hi);
    for (int j = 0; j < pivotCount; ++j)
      dominance.addPivot(from[pivots[j]]);
    for (std::size_t i = 0; i < count; ++i)
      if (nearestSquared(from[i], lo, hi) <= limit && !dominance.dominated(from[i]))
        buffer.push_back(from[i]);
    return buffer.size() - start;
  }

  // The box with its candidates at [offset, offset + count) of `buffer`:
  // answered directly when they are few or the box is small, otherwise
  // split into octants with their own, shorter, candidate lists.
  void refine(const Box& b, std::size_t offset, std::size_t count, std::vector<Sample>& buffer)
  {
    const std::size_t nx = b.x1 - b.x0, ny = b.y1 - b.y0, nz = b.z1 - b.z0;
    if (count <= kFewCandidates || nx * ny * nz <= kLeafVoxels)
    {
      leaf(b, buffer.data() + offset, count);
      return;
    }
    const std::size_t mx = b.x0 + (nx + 1) / 2, my = b.y0 + (ny + 1) / 2, mz = b.z0 + (nz + 1) / 2;
    const std::size_t xs[3] = {b.x0, mx, b.x1}, ys[3] = {b.y0, my, b.y1}, zs[3] = {b.z0, mz, b.z1};
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
          const Box child{xs[i], xs[i + 1], ys[j], ys[j + 1], zs[k], zs[k + 1]};
          if (child.x0 == child.x1 || child.y0 == child.y1 || child.z0 == child.z1 || !holdsTissue(child))
            continue;
          double lo[3], hi[3];
          range(m_v.coordinateX, child.x0, child.x1, lo[0], hi[0]);
          range(m_v.coordinateY, child.y0, child.y1, lo[1], hi[1]);
          range(m_v.coordinateZ, child.z0, child.z1, lo[2], hi[2]);
          const std::size_t start = buffer.size();
          const std::size_t kept = filter(lo, hi, offset, count, buffer, false);
          refine(child, start, kept, buffer);
          buffer.resize(start);
        }
  }

  // Every tissue voxel of the box against every candidate (in list order,
  // so the first one met at the least distance has the lowest index).
  void leaf(const Box& b, const Sample* candidates, std::size_t count)
  {
    std::vector<std::size_t>* unresolved = nullptr;
    for (std::size_t z = b.z0; z < b.z1; ++z)
    {
      const double qz = m_v.coordinateZ[z];
      for (std::size_t y = b.y0; y < b.y1; ++y)
      {
        const double qy = m_v.coordinateY[y];
        const std::size_t row = (z * m_v.sizeY + y) * m_v.sizeX;
        for (std::size_t x = b.x0; x < b.x1; ++x)
        {
          if (m_v.tissue[row + x] == m_v.background)
            continue;
          const double qx = m_v.coordinateX[x];
          double best = std::numeric_limits<double>::infinity();
          int bestIndex = -1;
          int ties = 0;
          for (std::size_t i = 0; i < count; ++i)
          {
            const Sample& s = candidates[i];
            const double dx = qx - s.x;
            const double dy = qy - s.y;
            const double dz = qz - s.z;
            double d = dx * dx;
            d = d + dy * dy;
            d = d + dz * dz;
            if (d < best)
            {
              best = d;
              bestIndex = s.index;
              ties = 1;
            }
            else if (d == best)
              ++ties;
          }
          if (ties > ExactTerritorySearch::kResolvedTies || bestIndex < 0)
          {
            if (unresolved == nullptr)
              unresolved = &m_unresolved.local();
            unresolved->push_back(row + x);
            continue;
          }
          m_v.vesselIds[row + x] = m_ids[static_cast<std::size_t>(bestIndex)];
          if (m_v.distances != nullptr)
            m_v.distances[row + x] = static_cast<float>(std::sqrt(best));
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
  const SampleGrid<Sample> m_grid;
  const std::vector<unsigned short>& m_ids;
  const ExactTerritorySearch::ProgressFunction& m_progress;
  const std::size_t m_total;
  std::size_t m_firstShells = 0;
  tbb::enumerable_thread_specific<std::vector<Sample>> m_buffers;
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
    Search<Sample> search(volume, m_samples, m_ids, progress);
    search.run(unresolved);
  });
}
