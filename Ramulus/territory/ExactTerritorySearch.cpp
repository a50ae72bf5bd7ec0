#include "territory/ExactTerritorySearch.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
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
  std::size_t voxels() const { return (x1 - x0) * (y1 - y0) * (z1 - z0); }
};

// Side of the cells of the tissue summed-area table, in voxels.
const std::size_t kCell = 4;
// Boxes above this many voxels are split into parallel tasks.
const std::size_t kParallelVoxels = 32768;
// A box whose voxels times candidates stay at or below this is a leaf.
const std::size_t kLeafWork = 128;
// Progress is reported in steps of 1 / kProgressSteps.
const std::size_t kProgressSteps = 200;

template <class Sample>
class Search
{
public:
  Search(const ExactTerritorySearch::Volume& volume, const std::vector<Sample>& samples,
         const std::vector<unsigned short>& ids, const ExactTerritorySearch::ProgressFunction& progress)
    : m_v(volume), m_samples(samples), m_ids(ids), m_progress(progress),
      m_total(volume.sizeX * volume.sizeY * volume.sizeZ)
  {
  }

  void run(std::vector<std::size_t>& unresolved)
  {
    buildTissueTable();
    std::vector<Sample> candidates(m_samples);
    const Box all{0, m_v.sizeX, 0, m_v.sizeY, 0, m_v.sizeZ};
    process(all, candidates, 0, candidates.size(), candidates);
    for (const std::vector<std::size_t>& part : m_unresolved)
      unresolved.insert(unresolved.end(), part.begin(), part.end());
  }

private:
  // Tissue voxels per kCell^3 cell, summed over all cells up to each one
  // (one extra zero plane per axis), so any block of cells is counted in
  // eight reads.
  void buildTissueTable()
  {
    m_cx = (m_v.sizeX + kCell - 1) / kCell;
    m_cy = (m_v.sizeY + kCell - 1) / kCell;
    m_cz = (m_v.sizeZ + kCell - 1) / kCell;
    m_table.assign((m_cx + 1) * (m_cy + 1) * (m_cz + 1), 0);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, m_cz), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t c = r.begin(); c != r.end(); ++c)
        for (std::size_t z = c * kCell; z < std::min(m_v.sizeZ, (c + 1) * kCell); ++z)
          for (std::size_t y = 0; y < m_v.sizeY; ++y)
          {
            const unsigned char* row = m_v.tissue + (z * m_v.sizeY + y) * m_v.sizeX;
            std::uint32_t* cells = &m_table[tableIndex(1, y / kCell + 1, c + 1)];
            for (std::size_t x = 0; x < m_v.sizeX; ++x)
              cells[x / kCell] += row[x] != m_v.background ? 1 : 0;
          }
    });
    for (std::size_t z = 1; z <= m_cz; ++z)
      for (std::size_t y = 1; y <= m_cy; ++y)
        for (std::size_t x = 1; x <= m_cx; ++x)
          m_table[tableIndex(x, y, z)] += m_table[tableIndex(x - 1, y, z)] + m_table[tableIndex(x, y - 1, z)] +
                                          m_table[tableIndex(x, y, z - 1)] -
                                          m_table[tableIndex(x - 1, y - 1, z)] -
                                          m_table[tableIndex(x - 1, y, z - 1)] -
                                          m_table[tableIndex(x, y - 1, z - 1)] +
                                          m_table[tableIndex(x - 1, y - 1, z - 1)];
  }

  std::size_t tableIndex(std::size_t x, std::size_t y, std::size_t z) const
  {
    return (z * (m_cy + 1) + y) * (m_cx + 1) + x;
  }

  // True when a cell touched by the box holds tissue (the box itself may
  // still hold none).
  bool mayHoldTissue(const Box& b) const
  {
    const std::size_t x0 = b.x0 / kCell, x1 = (b.x1 - 1) / kCell + 1;
    const std::size_t y0 = b.y0 / kCell, y1 = (b.y1 - 1) / kCell + 1;
    const std::size_t z0 = b.z0 / kCell, z1 = (b.z1 - 1) / kCell + 1;
    const std::uint32_t count = m_table[tableIndex(x1, y1, z1)] - m_table[tableIndex(x0, y1, z1)] -
                                m_table[tableIndex(x1, y0, z1)] - m_table[tableIndex(x1, y1, z0)] +
                                m_table[tableIndex(x0, y0, z1)] + m_table[tableIndex(x0, y1, z0)] +
                                m_table[tableIndex(x1, y0, z0)] - m_table[tableIndex(x0, y0, z0)];
    return count != 0;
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
  static void bounds(const Sample& s, const double lo[3], const double hi[3], double& nearest, double& farthest)
  {
    const double c[3] = {s.x, s.y, s.z};
    double n = 0.0, f = 0.0;
    for (int a = 0; a < 3; ++a)
    {
      const double gap = c[a] < lo[a] ? lo[a] - c[a] : (c[a] > hi[a] ? c[a] - hi[a] : 0.0);
      const double reach = std::max(c[a] - lo[a], hi[a] - c[a]);
      n = n + gap * gap;
      f = f + reach * reach;
    }
    nearest = n;
    farthest = f;
  }

  // `from` holds the parent's candidates at [offset, offset + count), in
  // list order. The box's own candidates are appended to `buffer` (which may
  // be `from`) and removed again before returning.
  void process(const Box& b, const std::vector<Sample>& from, std::size_t offset, std::size_t count,
               std::vector<Sample>& buffer)
  {
    const std::size_t voxels = b.voxels();
    if (!mayHoldTissue(b))
    {
      advance(voxels);
      return;
    }
    double lo[3], hi[3];
    range(m_v.coordinateX, b.x0, b.x1, lo[0], hi[0]);
    range(m_v.coordinateY, b.y0, b.y1, lo[1], hi[1]);
    range(m_v.coordinateZ, b.z0, b.z1, lo[2], hi[2]);

    const std::size_t start = buffer.size();
    buffer.reserve(start + count); // `from` may be `buffer`: no reallocation below
    const Sample* parent = from.data() + offset;
    double limit = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i)
    {
      double nearest, farthest;
      bounds(parent[i], lo, hi, nearest, farthest);
      limit = std::min(limit, farthest);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
      double nearest, farthest;
      bounds(parent[i], lo, hi, nearest, farthest);
      if (nearest <= limit)
        buffer.push_back(parent[i]);
    }
    const std::size_t kept = buffer.size() - start;

    const bool splittable = voxels > 1;
    if (!splittable || kept <= 2 || voxels * kept <= kLeafWork)
    {
      leaf(b, buffer.data() + start, kept);
      advance(voxels);
    }
    else
    {
      // Halve along the longest world extent that spans several voxels.
      const std::size_t n[3] = {b.x1 - b.x0, b.y1 - b.y0, b.z1 - b.z0};
      int axis = -1;
      double longest = -1.0;
      for (int a = 0; a < 3; ++a)
        if (n[a] > 1 && hi[a] - lo[a] > longest)
        {
          longest = hi[a] - lo[a];
          axis = a;
        }
      Box first = b, second = b;
      if (axis == 0)
        first.x1 = second.x0 = b.x0 + n[0] / 2;
      else if (axis == 1)
        first.y1 = second.y0 = b.y0 + n[1] / 2;
      else
        first.z1 = second.z0 = b.z0 + n[2] / 2;
      if (voxels > kParallelVoxels)
      {
        const std::vector<Sample>& mine = buffer;
        tbb::parallel_invoke(
          [&] {
            std::vector<Sample> own;
            process(first, mine, start, kept, own);
          },
          [&] {
            std::vector<Sample> own;
            process(second, mine, start, kept, own);
          });
      }
      else
      {
        process(first, buffer, start, kept, buffer);
        process(second, buffer, start, kept, buffer);
      }
    }
    buffer.resize(start);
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
    const std::size_t step = done * kProgressSteps / m_total;
    if (step <= m_reported.load(std::memory_order_relaxed))
      return;
    std::unique_lock<std::mutex> lock(m_progressMutex, std::try_to_lock);
    if (!lock.owns_lock() || step <= m_reported.load(std::memory_order_relaxed))
      return;
    m_reported.store(step, std::memory_order_relaxed);
    m_progress(static_cast<double>(step) / kProgressSteps);
  }

  const ExactTerritorySearch::Volume& m_v;
  const std::vector<Sample>& m_samples;
  const std::vector<unsigned short>& m_ids;
  const ExactTerritorySearch::ProgressFunction& m_progress;
  const std::size_t m_total;
  std::size_t m_cx = 0, m_cy = 0, m_cz = 0;
  std::vector<std::uint32_t> m_table;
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
