#include "analysis/InputPreparation.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

namespace ramulus
{
namespace analysis
{
std::vector<VesselSystem> Selection::resultingSystems() const
{
  if (mode == Labels)
    return systems;
  VesselSystem one;
  one.name = "vessels";
  one.type = systems.size() == 1 ? systems.front().type : VesselProperties::PORTA;
  return {one};
}

namespace
{
// The distinct values of an image, at most eight shown, for messages.
template <typename T>
std::string listValues(const T* values, std::size_t count)
{
  std::set<double> distinct;
  for (std::size_t i = 0; i < count && distinct.size() < 1000; ++i)
    distinct.insert(static_cast<double>(values[i]));
  std::ostringstream text;
  std::size_t shown = 0;
  for (double v : distinct)
  {
    text << (shown ? ", " : "") << v;
    if (++shown == 8)
      break;
  }
  if (distinct.size() > shown)
    text << " and " << (distinct.size() - shown) << " more";
  return text.str();
}
}

namespace
{
// Chunks of the value passes: large enough to keep the scheduler's share
// small, fixed so that nothing depends on the number of threads.
const std::size_t ValueChunk = std::size_t(1) << 16;

// What a chunk of a binary segmentation holds: its first non-zero value and
// whether another non-zero value (or a NaN) appears.
template <typename T>
struct BinaryScan
{
  bool haveForeground = false;
  bool mixed = false;
  T foreground = T(0);
  std::size_t foregroundVoxels = 0;
};
}

template <typename T>
void selectSystems(const T* values, std::size_t count, const Selection& selection, std::uint8_t* index,
                   std::vector<std::size_t>& voxelsPerSystem)
{
  const std::vector<VesselSystem> systems = selection.resultingSystems();
  if (systems.empty() || systems.size() > 255)
    throw SelectionError("needs between 1 and 255 vessel systems");
  voxelsPerSystem.assign(systems.size(), 0);
  const tbb::blocked_range<std::size_t> all(0, count, ValueChunk);
  const auto sum = [](std::size_t a, std::size_t b) { return a + b; };
  switch (selection.mode)
  {
  case Selection::Threshold:
  {
    voxelsPerSystem[0] = tbb::parallel_reduce(
      all, std::size_t(0),
      [&](const tbb::blocked_range<std::size_t>& range, std::size_t n) {
        for (std::size_t i = range.begin(); i < range.end(); ++i)
          n += index[i] = static_cast<double>(values[i]) >= selection.threshold ? 1 : 0;
        return n;
      },
      sum);
    break;
  }
  case Selection::Binary:
  {
    // Every voxel 0 or the one foreground value (the first non-zero value):
    // checked before anything is written, so `index` may be `values`.
    using Scan = BinaryScan<T>;
    const auto merge = [](const Scan& a, const Scan& b) {
      if (!a.haveForeground)
        return b; // a holds no foreground voxel
      Scan both = a;
      both.mixed = a.mixed || b.mixed || (b.haveForeground && !(b.foreground == a.foreground));
      both.foregroundVoxels += b.foregroundVoxels;
      return both;
    };
    const Scan scan = tbb::parallel_reduce(
      all, Scan(),
      [&](const tbb::blocked_range<std::size_t>& range, Scan chunk) {
        Scan own;
        for (std::size_t i = range.begin(); i < range.end(); ++i)
        {
          const T v = values[i];
          if (v == T(0))
            continue;
          if (!own.haveForeground)
          {
            own.haveForeground = true;
            own.foreground = v;
          }
          own.mixed = own.mixed || !(v == own.foreground); // a NaN equals nothing
          ++own.foregroundVoxels;
        }
        return merge(chunk, own);
      },
      merge);
    if (scan.mixed)
      throw SelectionError("is not a binary segmentation: found the values " + listValues(values, count));
    tbb::parallel_for(all, [&](const tbb::blocked_range<std::size_t>& range) {
      for (std::size_t i = range.begin(); i < range.end(); ++i)
        index[i] = values[i] == T(0) ? 0 : 1;
    });
    voxelsPerSystem[0] = scan.foregroundVoxels;
    break;
  }
  case Selection::Labels:
  {
    using Counts = std::vector<std::size_t>;
    voxelsPerSystem = tbb::parallel_reduce(
      all, Counts(systems.size(), 0),
      [&](const tbb::blocked_range<std::size_t>& range, Counts counts) {
        for (std::size_t i = range.begin(); i < range.end(); ++i)
        {
          const double v = static_cast<double>(values[i]);
          std::uint8_t k = 0;
          for (std::size_t s = 0; s < systems.size(); ++s)
            if (v == systems[s].label)
            {
              k = static_cast<std::uint8_t>(s + 1);
              ++counts[s];
              break;
            }
          index[i] = k;
        }
        return counts;
      },
      [](Counts a, const Counts& b) {
        for (std::size_t s = 0; s < a.size(); ++s)
          a[s] += b[s];
        return a;
      });
    break;
  }
  }
}

template RAMULUS_ANALYSIS_EXPORT void selectSystems<float>(const float*, std::size_t, const Selection&, std::uint8_t*,
                                                           std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::uint8_t>(const std::uint8_t*, std::size_t, const Selection&,
                                                                  std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::uint16_t>(const std::uint16_t*, std::size_t, const Selection&,
                                                                   std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::int16_t>(const std::int16_t*, std::size_t, const Selection&,
                                                                  std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<std::int32_t>(const std::int32_t*, std::size_t, const Selection&,
                                                                  std::uint8_t*, std::vector<std::size_t>&);
template RAMULUS_ANALYSIS_EXPORT void selectSystems<double>(const double*, std::size_t, const Selection&, std::uint8_t*,
                                                            std::vector<std::size_t>&);


namespace
{
// The first x in [x, end) whose byte equals `value` (equal) or differs from
// it (!equal); end when there is none. Eight bytes at a time: a mask row is
// mostly one long stretch of a single value.
std::size_t scanTo(const unsigned char* line, std::size_t x, std::size_t end, unsigned char value, bool equal)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t pattern = ones * value;
  for (; x + 8 <= end; x += 8)
  {
    std::uint64_t word;
    std::memcpy(&word, line + x, 8);
    word ^= pattern; // zero bytes where the byte is `value`
    // The lowest set high bit marks the first zero byte exactly (borrows
    // only reach the bytes above it).
    const std::uint64_t hit = equal ? (word - ones) & ~word & (ones << 7) : word;
    if (hit != 0)
      return x + static_cast<std::size_t>(__builtin_ctzll(hit) >> 3);
  }
#endif
  while (x < end && (line[x] == value) != equal)
    ++x;
  return x;
}

// Slabs of whole z slices for the parallel passes: enough for the threads
// to share out, each a few slices at least. Results never depend on them.
std::vector<std::size_t> slabBounds(std::size_t nz)
{
  const std::size_t wanted = std::max<std::size_t>(1, 4 * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()));
  const std::size_t slabs = std::max<std::size_t>(1, std::min(wanted, nz / 2));
  std::vector<std::size_t> bounds(slabs + 1);
  for (std::size_t s = 0; s <= slabs; ++s)
    bounds[s] = nz * s / slabs;
  return bounds;
}

// Connected components of the voxels of one value, found on runs: maximal
// stretches of that value along x. Runs of neighbouring rows that touch are
// joined with a union-find; with faceOnly (6 neighbours) runs must overlap,
// otherwise (26 neighbours) they may also meet at an edge or corner. Every
// voxel is read once and the work beyond that is per run, so a component
// over most of the volume costs no more than a scan of it.
//
// In parallel: each slab of z slices finds its runs and joins the rows
// within it, then the rows on both sides of each slab border are joined.
// A union always makes the smaller run index the root, so every root is the
// first run of its component in memory order, whatever the order of the
// unions and the number of slabs or threads.
class RunComponents
{
public:
  RunComponents(const unsigned char* mask, const Grid& grid, unsigned char value, bool faceOnly)
    : nx(grid.size[0]), ny(grid.size[1]), nz(grid.size[2]), reach(faceOnly ? 0 : 1), diagonals(!faceOnly)
  {
    const std::vector<std::size_t> bounds = slabBounds(nz);
    const std::size_t slabs = bounds.size() - 1;
    // Runs counted row by row, then written straight into one list in
    // memory order (no lists per slab: nothing is allocated on the workers).
    const std::size_t rows = ny * nz;
    rowFirst.assign(rows + 1, 0);
    auto eachRun = [&](std::size_t r, auto&& use) {
      const unsigned char* line = mask + r * nx;
      for (std::size_t x = scanTo(line, 0, nx, value, true); x < nx;)
      {
        const std::size_t end = scanTo(line, x, nx, value, false);
        use(x, end);
        x = scanTo(line, end, nx, value, true);
      }
    };
    tbb::parallel_for(std::size_t(0), slabs, [&](std::size_t s) {
      for (std::size_t r = bounds[s] * ny; r < bounds[s + 1] * ny; ++r)
        eachRun(r, [&](std::size_t, std::size_t) { ++rowFirst[r + 1]; });
    });
    for (std::size_t r = 0; r < rows; ++r)
      rowFirst[r + 1] += rowFirst[r];
    runs.resize(rowFirst[rows]);
    parent.resize(runs.size());
    tbb::parallel_for(std::size_t(0), slabs, [&](std::size_t s) {
      for (std::size_t r = bounds[s] * ny; r < bounds[s + 1] * ny; ++r)
      {
        std::size_t i = rowFirst[r];
        eachRun(r, [&](std::size_t begin, std::size_t end) {
          runs[i] = Run{r, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
          parent[i] = i;
          ++i;
        });
      }
    });
    // Unions within a slab touch only its own runs.
    tbb::parallel_for(std::size_t(0), slabs, [&](std::size_t s) {
      for (std::size_t z = bounds[s]; z < bounds[s + 1]; ++z)
        joinSlice(z, z > bounds[s]);
    });
    for (std::size_t s = 1; s < slabs; ++s)
      joinAcross(bounds[s]);
    // Every parent has a smaller index than its child (or is the run
    // itself), so one pass in order points every run at its root.
    for (std::size_t i = 0; i < parent.size(); ++i)
      parent[i] = parent[parent[i]];
    // Sizes and border contact per root.
    size.assign(runs.size(), 0);
    border.assign(runs.size(), 0);
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
      const std::size_t root = parent[i];
      size[root] += runs[i].end - runs[i].begin;
      const std::size_t y = runs[i].row % ny, z = runs[i].row / ny;
      if (runs[i].begin == 0 || runs[i].end == nx || y == 0 || z == 0 || y + 1 == ny || z + 1 == nz)
        border[root] = 1;
    }
  }

  std::size_t runCount() const { return runs.size(); }
  std::size_t root(std::size_t i) const { return parent[i]; }
  std::size_t componentSize(std::size_t root) const { return size[root]; }
  bool touchesBorder(std::size_t root) const { return border[root] != 0; }
  // Sets every voxel of the runs whose root `chosen` picks to `value`.
  template <typename Choose>
  void fill(unsigned char* mask, unsigned char value, const Choose& chosen) const
  {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runs.size(), 4096),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                        for (std::size_t i = range.begin(); i < range.end(); ++i)
                          if (chosen(parent[i]))
                          {
                            unsigned char* line = mask + runs[i].row * nx;
                            std::fill(line + runs[i].begin, line + runs[i].end, value);
                          }
                      });
  }

private:
  struct Run
  {
    std::size_t row;
    std::uint32_t begin, end; // [begin, end) along x
  };

  std::size_t find(std::size_t i)
  {
    while (parent[i] != i)
    {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }

  void join(std::size_t a, std::size_t b)
  {
    a = find(a);
    b = find(b);
    if (a != b)
      parent[std::max(a, b)] = std::min(a, b);
  }

  // Joins the touching runs of two rows (both lists sorted along x).
  void joinRows(std::size_t r, std::size_t s)
  {
    std::size_t i = rowFirst[r], j = rowFirst[s];
    const std::size_t iEnd = rowFirst[r + 1], jEnd = rowFirst[s + 1];
    while (i < iEnd && j < jEnd)
    {
      const Run& a = runs[i];
      const Run& b = runs[j];
      if (b.begin < a.end + reach && a.begin < b.end + reach)
        join(i, j);
      if (a.end < b.end)
        ++i;
      else
        ++j;
    }
  }

  // Joins the rows of slice z with their neighbours in the slice and, when
  // `below`, in slice z - 1.
  void joinSlice(std::size_t z, bool below)
  {
    for (std::size_t y = 0; y < ny; ++y)
    {
      const std::size_t r = z * ny + y;
      if (y > 0)
        joinRows(r, r - 1);
      if (below)
        joinAcrossRow(r, y);
    }
  }

  // Joins row r (at y of its slice) with its neighbours in the slice below.
  void joinAcrossRow(std::size_t r, std::size_t y)
  {
    joinRows(r, r - ny);
    if (diagonals)
    {
      if (y > 0)
        joinRows(r, r - ny - 1);
      if (y + 1 < ny)
        joinRows(r, r - ny + 1);
    }
  }

  // Joins slice z with slice z - 1 (a slab border).
  void joinAcross(std::size_t z)
  {
    for (std::size_t y = 0; y < ny; ++y)
      joinAcrossRow(z * ny + y, y);
  }

  std::size_t nx, ny, nz, reach;
  bool diagonals;
  std::vector<Run> runs;
  std::vector<std::size_t> rowFirst, parent, size;
  std::vector<unsigned char> border;
};
}

void removeSmallComponents(unsigned char* mask, const Grid& grid, std::size_t minVoxels, ComponentReport& report)
{
  const RunComponents components(mask, grid, 1, false);
  report.components = 0;
  std::size_t objects = 0;
  for (std::size_t i = 0; i < components.runCount(); ++i)
  {
    if (components.root(i) != i)
      continue;
    const std::size_t size = components.componentSize(i);
    if (size < minVoxels)
    {
      ++report.removedComponents;
      report.removedVoxels += size;
    }
    else
    {
      ++report.components;
      objects += size;
    }
  }
  components.fill(mask, 0, [&](std::size_t root) { return components.componentSize(root) < minVoxels; });
  report.objectVoxels = objects;
}

void fillCavities(unsigned char* mask, const Grid& grid, std::size_t maxVoxels, ComponentReport& report)
{
  const RunComponents background(mask, grid, 0, true);
  auto cavity = [&](std::size_t root) {
    return !background.touchesBorder(root) && background.componentSize(root) <= maxVoxels;
  };
  for (std::size_t i = 0; i < background.runCount(); ++i)
    if (background.root(i) == i && cavity(i))
    {
      ++report.filledCavities;
      report.filledVoxels += background.componentSize(i);
      report.objectVoxels += background.componentSize(i);
    }
  background.fill(mask, 1, cavity);
}

namespace
{
// The last x below `end` whose byte is not zero; `end` when there is none.
std::size_t lastNonZero(const unsigned char* line, std::size_t end)
{
  std::size_t x = end;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; x >= 8; x -= 8)
  {
    std::uint64_t word;
    std::memcpy(&word, line + x - 8, 8);
    if (word != 0)
      return x - 8 + static_cast<std::size_t>((63 - __builtin_clzll(word)) >> 3);
  }
#endif
  while (x-- > 0)
    if (line[x] != 0)
      return x;
  return end;
}
}

std::size_t systemMask(const std::uint8_t* index, std::size_t count, std::uint8_t k, unsigned char* mask)
{
  return tbb::parallel_reduce(
    tbb::blocked_range<std::size_t>(0, count, std::size_t(1) << 16), std::size_t(0),
    [&](const tbb::blocked_range<std::size_t>& range, std::size_t n) {
      for (std::size_t i = range.begin(); i < range.end(); ++i)
      {
        const unsigned char v = index[i] == k ? 1 : 0;
        mask[i] = v;
        n += v;
      }
      return n;
    },
    [](std::size_t a, std::size_t b) { return a + b; });
}

VoxelBox objectBox(const unsigned char* mask, const Grid& grid)
{
  const std::size_t nx = grid.size[0], ny = grid.size[1];
  auto merge = [](VoxelBox a, const VoxelBox& b) {
    if (b.empty)
      return a;
    if (a.empty)
      return b;
    for (int i = 0; i < 3; ++i)
    {
      a.low[i] = std::min(a.low[i], b.low[i]);
      a.high[i] = std::max(a.high[i], b.high[i]);
    }
    return a;
  };
  return tbb::parallel_reduce(
    tbb::blocked_range<std::size_t>(0, grid.size[2]), VoxelBox(),
    [&](const tbb::blocked_range<std::size_t>& slices, VoxelBox box) {
      for (std::size_t z = slices.begin(); z < slices.end(); ++z)
        for (std::size_t y = 0; y < ny; ++y)
        {
          const unsigned char* row = mask + grid.index(0, y, z);
          const std::size_t first = scanTo(row, 0, nx, 0, false);
          if (first == nx)
            continue;
          VoxelBox line;
          line.empty = false;
          line.low = {{first, y, z}};
          line.high = {{lastNonZero(row, nx), y, z}};
          box = merge(box, line);
        }
      return box;
    },
    merge);
}

std::vector<bool> boxBits(const unsigned char* mask, const Grid& grid, const VoxelBox& box)
{
  const std::size_t bx = box.high[0] - box.low[0] + 1, by = box.high[1] - box.low[1] + 1,
                    bz = box.high[2] - box.low[2] + 1;
  const std::size_t total = bx * by * bz;
  std::vector<bool> bits(total);
  // Chunks of whole words (a multiple of any word size), one task each: no
  // two tasks write the same word.
  const std::size_t chunk = std::size_t(1) << 15;
  tbb::parallel_for(std::size_t(0), (total + chunk - 1) / chunk, [&](std::size_t c) {
    const std::size_t begin = c * chunk, end = std::min(total, begin + chunk);
    std::size_t x = begin % bx, y = (begin / bx) % by, z = begin / (bx * by);
    auto bit = bits.begin() + static_cast<std::ptrdiff_t>(begin);
    for (std::size_t j = begin; j < end; z += 1, y = 0)
      for (; y < by && j < end; ++y, x = 0)
      {
        const unsigned char* row = mask + grid.index(box.low[0], box.low[1] + y, box.low[2] + z);
        for (; x < bx && j < end; ++x, ++j, ++bit)
          *bit = row[x] != 0;
      }
  });
  return bits;
}
}
}
