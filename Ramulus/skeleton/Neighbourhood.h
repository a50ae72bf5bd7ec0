#ifndef RAMULUS_SKELETON_NEIGHBOURHOOD_H
#define RAMULUS_SKELETON_NEIGHBOURHOOD_H

// The 26-neighbourhood of a voxel, as every topology test of the library sees
// it.
//
// Numbering. A neighbourhood is 26 bytes N[0..25], the values of the 26
// neighbours of (x, y, z) without the centre. For index i let j = i for
// i < 13 and j = i + 1 otherwise; neighbour i is at the offset
//   dz = 1 - j / 9,  dy = 1 - (j % 9) / 3,  dx = j % 3 - 1,
// so the plane z + 1 comes first, then z, then z - 1; within a plane the row
// y + 1, then y, then y - 1; within a row x - 1, x, x + 1. For example N[4]
// is (0, 0, +1), N[10] (0, +1, 0), N[12] (-1, 0, 0), N[13] (+1, 0, 0),
// N[15] (0, -1, 0) and N[21] (0, 0, -1).
//
// Values are the raw voxel values; the topology tests count any value other
// than 0 as object.

#include "volume/VolumeAccessor.h"

#include <cstddef>
#include <cstdint>

namespace neighbourhood
{

// Offsets of neighbour i (0 to 25).
inline int offsetX(int i) { return (i < 13 ? i : i + 1) % 3 - 1; }
inline int offsetY(int i) { return 1 - ((i < 13 ? i : i + 1) % 9) / 3; }
inline int offsetZ(int i) { return 1 - (i < 13 ? i : i + 1) / 9; }

// Index of the neighbour at offset (dx, dy, dz) (each -1 to 1, not all 0).
inline int indexOf(int dx, int dy, int dz)
{
  const int j = (1 - dz) * 9 + (1 - dy) * 3 + (dx + 1);
  return j < 13 ? j : j - 1;
}

// The 26 object flags of N as bits (bit i set when N[i] is not 0).
inline std::uint32_t objectBits(const unsigned char* n)
{
  std::uint32_t bits = 0;
  for (int i = 0; i < 26; ++i)
    bits |= std::uint32_t(n[i] != 0) << i;
  return bits;
}

// Sets buffer[i] = read(dx, dy, dz) for the 26 neighbour offsets in the
// order above.
template <class Read>
inline void fillInOrder(unsigned char* buffer, Read read)
{
  int i = 0;
  for (int dz = 1; dz >= -1; --dz)
    for (int dy = 1; dy >= -1; --dy)
      for (int dx = -1; dx <= 1; ++dx)
      {
        if (dz == 0 && dy == 0 && dx == 0)
          continue;
        buffer[i++] = read(dx, dy, dz);
      }
}

} // namespace neighbourhood

// Fills `buffer` (26 bytes) with the values of the 26 neighbours of
// (x, y, z) in the order above, each as the accessor's bounds-checked
// getVoxel reads it (the outside value outside the volume; an accessor
// without image gives its outside value everywhere). Inside the volume, away
// from its faces, the values are read straight from the pixel data, which
// gives the same bytes without 26 bounds tests.
inline void getNeighbourhood(VolumeAccessor<unsigned char>* volume, short x, short y, short z, unsigned char* buffer)
{
  const zorvIpPicDescriptor* pic = volume->getPic();
  const std::int32_t sx = std::int32_t(volume->getSizeX()), sy = std::int32_t(volume->getSizeY()),
                     sz = std::int32_t(volume->getSizeZ());
  if (pic != nullptr && pic->data != nullptr && x >= 1 && y >= 1 && z >= 1 && x <= sx - 2 && y <= sy - 2 &&
      z <= sz - 2)
  {
    const std::ptrdiff_t row = sx, plane = std::ptrdiff_t(sx) * sy;
    const unsigned char* c = static_cast<const unsigned char*>(pic->data) +
                             (std::ptrdiff_t(z) * plane + std::ptrdiff_t(y) * row + std::ptrdiff_t(x));
    neighbourhood::fillInOrder(buffer,
                               [c, row, plane](int dx, int dy, int dz) { return c[dz * plane + dy * row + dx]; });
    return;
  }
  neighbourhood::fillInOrder(buffer, [volume, x, y, z](int dx, int dy, int dz) {
    return volume->getVoxel(short(x + dx), short(y + dy), short(z + dz));
  });
}

#endif
