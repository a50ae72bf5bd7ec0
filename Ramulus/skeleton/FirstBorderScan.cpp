#include "skeleton/FirstBorderScan.h"

#include "skeleton/PageFaults.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace firstborder
{
namespace
{

// Planes per slab: slabs of one colour (every other slab) are classified at
// once, and a slab's planes only read the planes next to them.
constexpr std::size_t kSlabPlanes = 2;

// The first index in [i, end) whose byte is not 0, or end; 32 bytes of
// background at a time.
inline std::size_t nextObject(const unsigned char* data, std::size_t i, std::size_t end)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  while (i + 32 <= end)
  {
    std::uint64_t w[4];
    std::memcpy(w, data + i, 32);
    if ((w[0] | w[1] | w[2] | w[3]) != 0)
    {
      for (int k = 0; k < 4; ++k)
        if (w[k] != 0)
          return i + 8 * std::size_t(k) + std::size_t(__builtin_ctzll(w[k]) / 8);
    }
    i += 32;
  }
#endif
  while (i < end && data[i] == 0)
    ++i;
  return i;
}

// Faults in runs of consecutive pages with one call per run (see
// PageFaults.h).
class PageFaulter
{
public:
  PageFaulter() : shift(unsigned(__builtin_ctzl(static_cast<unsigned long>(pagefaults::pageSize())))) {}
  ~PageFaulter() { flush(); }

  void add(const void* p)
  {
    const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(p) >> shift;
    if (open && page >= first && page <= last + 1)
    {
      if (page > last)
        last = page;
      return;
    }
    flush();
    first = last = page;
    open = true;
  }

  // The first address past the page of p.
  std::uintptr_t pageEnd(const void* p) const
  {
    return ((reinterpret_cast<std::uintptr_t>(p) >> shift) + 1) << shift;
  }

  void flush()
  {
    if (!open)
      return;
    open = false;
    pagefaults::fillForWriting(reinterpret_cast<void*>(first << shift), (last - first + 1) << shift);
  }

private:
  unsigned shift;
  bool open = false;
  std::uintptr_t first = 0, last = 0;
};

struct Classifier
{
  VolumeAccessor<unsigned char>& volume;
  unsigned char* data;
  std::size_t nx, ny, nz, plane;
  int order;
  const float* distances;
  float* field;
  Scan& result;

  // Faults in the field pages of the object voxels of plane z.
  void faultPlane(std::size_t z, PageFaulter& faulter) const
  {
    const std::size_t end = (z + 1) * plane;
    std::size_t i = nextObject(data, z * plane, end);
    while (i < end)
    {
      faulter.add(field + i);
      // On to the first voxel whose value lies on the next page.
      const std::uintptr_t next = faulter.pageEnd(field + i);
      i = (next - reinterpret_cast<std::uintptr_t>(field) + sizeof(float) - 1) / sizeof(float);
      if (i < end)
        i = nextObject(data, i, end);
    }
  }

  // Classifies and marks the object voxels of plane z; answers the border
  // voxels marked.
  std::size_t classify(std::size_t z) const
  {
    std::size_t border = 0;
    std::uint64_t* rows = result.rows.data() + z * result.wordsPerPlane;
    const bool innerPlane = z >= 1 && z + 1 < nz;
    unsigned char f[6];
    for (std::size_t y = 0; y < ny; ++y)
    {
      const std::size_t start = (z * ny + y) * nx, end = start + nx;
      const bool innerRow = innerPlane && y >= 1 && y + 1 < ny;
      for (std::size_t i = nextObject(data, start, end); i < end; i = nextObject(data, i + 1, end))
      {
        const std::size_t x = i - start;
        faceValues(data, volume, i, x, y, z, nx, plane, innerRow && x >= 1 && x + 1 < nx, f);
        if (f[0] != 0 && f[1] != 0 && f[2] != 0 && f[3] != 0 && f[4] != 0 && f[5] != 0)
        {
          data[i] = 3;
          continue;
        }
        const int axis = touchingAxis(order, f);
        data[i] = static_cast<unsigned char>(firstCode + axis);
        if (field != nullptr)
          field[i] = distances[axis];
        rows[y / 64] |= std::uint64_t(1) << (y % 64);
        ++border;
      }
    }
    return border;
  }

  // Slab s: its planes' field pages (when faultIn), then its planes.
  std::size_t slab(std::size_t s, bool faultIn) const
  {
    const std::size_t begin = s * kSlabPlanes, end = std::min(nz, begin + kSlabPlanes);
    std::size_t border = 0;
    if (faultIn && field != nullptr && pagefaults::available())
    {
      PageFaulter faulter;
      for (std::size_t z = begin; z < end; ++z)
        faultPlane(z, faulter);
    }
    for (std::size_t z = begin; z < end; ++z)
      border += classify(z);
    return border;
  }
};

} // namespace

Scan scan(VolumeAccessor<unsigned char>& volume, int order, const float distances[4], float* field, bool parallel)
{
  Scan result;
  zorvIpPicDescriptor* pic = volume.getPic();
  if (pic == nullptr || pic->data == nullptr)
    return result;
  const std::size_t nx = volume.getSizeX(), ny = volume.getSizeY(), nz = volume.getSizeZ();
  result.wordsPerPlane = (ny + 63) / 64;
  result.rows.assign(nz * result.wordsPerPlane, 0);
  const Classifier c{volume, static_cast<unsigned char*>(pic->data), nx, ny, nz, nx * ny, order, distances, field,
                     result};
  const std::size_t slabs = (nz + kSlabPlanes - 1) / kSlabPlanes;
  // On one thread the pages are left to the writes: faulting them in ahead
  // would only add a pass.
  const bool threads = parallel && tbb::this_task_arena::max_concurrency() > 1;
  std::atomic<std::size_t> border{0};
  for (std::size_t colour = 0; colour < 2; ++colour)
  {
    // Slabs colour, colour + 2, ...: the j-th is slab 2 j + colour.
    const std::size_t count = (slabs + 1 - colour) / 2;
    if (threads)
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count), [&](const tbb::blocked_range<std::size_t>& r) {
        std::size_t n = 0;
        for (std::size_t j = r.begin(); j != r.end(); ++j)
          n += c.slab(2 * j + colour, true);
        border.fetch_add(n, std::memory_order_relaxed);
      });
    else
      for (std::size_t j = 0; j < count; ++j)
        border.fetch_add(c.slab(2 * j + colour, false), std::memory_order_relaxed);
  }
  result.borderVoxels = border.load();
  return result;
}

} // namespace firstborder
