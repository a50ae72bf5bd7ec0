#ifndef RAMULUS_TESTS_VOLUME_COUNTINGVOLUME_H
#define RAMULUS_TESTS_VOLUME_COUNTINGVOLUME_H

// The volume the accessor tests read: a 3-D descriptor whose voxels count up
// in memory order, so every value names its own index.

#include "support/Pics.h"

#include <cstdint>

namespace support
{
// A 3-D descriptor with pixel data of element type T, values 0, 1, 2, ...
// (x fastest); the caller frees it with zorvIpPicFree.
template <class T>
zorvIpPicDescriptor* makeVolume(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz, zorvIpPicType_t type)
{
  zorvIpPicDescriptor* pic = newPic(nx, ny, nz, type, 8 * sizeof(T));
  for (std::uint32_t i = 0; i < nx * ny * nz; ++i)
    static_cast<T*>(pic->data)[i] = static_cast<T>(i);
  return pic;
}
} // namespace support

#endif
