#ifndef RAMULUS_SKELETON_FIRSTBORDERSCAN_H
#define RAMULUS_SKELETON_FIRSTBORDERSCAN_H

/// \file
/// The classification of the first border of the thinning (internal to
/// SelleSkeletonizer::init), on the threads of TBB.
///
/// SelleSkeletonizer::init visits every object voxel: one with a background
/// face neighbour becomes a border record, whose vector runs along the finest
/// axis (in the voxel size order) on which it touches the background; every
/// other object voxel is marked 3. Whether a voxel is on the border and along
/// which axis depends only on which of its face neighbours are 0, and marking
/// keeps every object voxel non-zero, so the voxels can be classified in any
/// order. scan does that on slabs of planes at once: first every other slab,
/// then the slabs between them, so that no slab is marked while a neighbour
/// reads it. It marks the border voxels with a temporary code (firstCode +
/// the axis), writes their distances into the field, faults in the field
/// pages of all object voxels in the same threads (each of them gets a value
/// later, so these are the pages the thinning touches anyway), and notes the
/// rows that hold border voxels. init then makes the records serially in
/// memory order from the marked rows, as its plain form would: the records,
/// the map and everything after are the same bytes for any thread count.

#include "volume/VolumeAccessor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace firstborder
{

/// The volumes (in voxels) from which init classifies on threads: below
/// this the start of the threads costs about what they save.
constexpr std::size_t kThreadedVolumeVoxels = std::size_t(1) << 20;

/// The temporary mark of a border voxel: firstCode + axis (0 x, 1 y, 2 z, 3
/// when the size order names no axis). Every marked object voxel is 3 or one
/// of these codes.
constexpr unsigned char firstCode = 4;
static_assert(firstCode == 4, "forEachBorderVoxel finds the codes as the bytes with a bit of 0xFC set");

/// The values of the six face neighbours of voxel i = (x, y, z) of a volume
/// at `data` with rows of nx voxels and planes of `plane` voxels, in the
/// order z + 1, z - 1, x - 1, x + 1, y + 1, y - 1: read directly when the
/// caller knows the voxel lies `inside` (not on a face of the volume), else
/// through the accessor (its outside value beyond the faces).
inline void faceValues(const unsigned char* data, const VolumeAccessor<unsigned char>& volume, std::size_t i,
                       std::size_t x, std::size_t y, std::size_t z, std::size_t nx, std::size_t plane, bool inside,
                       unsigned char f[6])
{
  if (inside)
  {
    f[0] = data[i + plane];
    f[1] = data[i - plane];
    f[2] = data[i - 1];
    f[3] = data[i + 1];
    f[4] = data[i + nx];
    f[5] = data[i - nx];
    return;
  }
  const short sx = short(x), sy = short(y), sz = short(z);
  f[0] = volume.getVoxel(sx, sy, short(sz + 1));
  f[1] = volume.getVoxel(sx, sy, short(sz - 1));
  f[2] = volume.getVoxel(short(sx - 1), sy, sz);
  f[3] = volume.getVoxel(short(sx + 1), sy, sz);
  f[4] = volume.getVoxel(sx, short(sy + 1), sz);
  f[5] = volume.getVoxel(sx, short(sy - 1), sz);
}

/// The axis (0 x, 1 y, 2 z) along which a border voxel with the face values
/// f (as faceValues gives them) gets its first vector: the first axis of the
/// voxel size order `order` (0..5, ascending sizes) on which it touches the
/// background; 3 when there is none or the order is not one of 0..5.
inline int touchingAxis(int order, const unsigned char f[6])
{
  static const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  if (order < 0 || order > 5)
    return 3;
  for (const int a : axes[order])
    if ((a == 0 && (f[2] == 0 || f[3] == 0)) || (a == 1 && (f[4] == 0 || f[5] == 0)) ||
        (a == 2 && (f[0] == 0 || f[1] == 0)))
      return a;
  return 3;
}

/// The outcome of scan.
struct Scan
{
  /// Bit y % 64 of word z * wordsPerPlane + y / 64: row (y, z) holds a border
  /// voxel.
  std::vector<std::uint64_t> rows;
  std::size_t wordsPerPlane = 0; ///< (ny + 63) / 64
  std::size_t borderVoxels = 0;  ///< how many voxels carry a border code
};

/// Classifies and marks every object voxel of `volume` (see the file
/// comment). `order` is the volume's voxel size order (0..5; any other value
/// gives the code of axis 3), `distances[a]` the distance of a border record
/// along axis a. `field`, when not null, is a float image of the volume's
/// extents: the border voxels' distances are written to it and the pages of
/// every object voxel are faulted in (contents unchanged). `parallel`: on
/// TBB's threads, else in this thread (same result).
Scan scan(VolumeAccessor<unsigned char>& volume, int order, const float distances[4], float* field, bool parallel);

/// Calls f(x, y, z, code) for each voxel with a border code, in memory
/// order, sets it to 1, and leaves every other voxel unchanged.
template <class F> void forEachBorderVoxel(unsigned char* data, std::size_t nx, std::size_t ny, std::size_t nz,
                                           const Scan& scan, F f)
{
  for (std::size_t z = 0; z < nz; ++z)
    for (std::size_t w = 0; w < scan.wordsPerPlane; ++w)
    {
      std::uint64_t bits = scan.rows[z * scan.wordsPerPlane + w];
      while (bits != 0)
      {
        const std::size_t y = w * 64 + std::size_t(__builtin_ctzll(bits));
        bits &= bits - 1;
        const std::size_t start = (z * ny + y) * nx;
        std::size_t x = 0;
        while (x < nx)
        {
          // Eight bytes below firstCode (0, 3 or 1) at a time.
          if (x + 8 <= nx)
          {
            std::uint64_t word;
            std::memcpy(&word, data + start + x, 8);
            if ((word & 0xFCFCFCFCFCFCFCFCull) == 0)
            {
              x += 8;
              continue;
            }
          }
          if (data[start + x] >= firstCode)
          {
            f(short(x), short(y), short(z), int(data[start + x] - firstCode));
            data[start + x] = 1;
          }
          ++x;
        }
      }
    }
}

} // namespace firstborder

#endif
