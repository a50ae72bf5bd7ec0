#ifndef RAMULUS_TESTS_SKELETON_SKELETONTESTSUPPORT_H
#define RAMULUS_TESTS_SKELETON_SKELETONTESTSUPPORT_H

// Small volumes for the skeleton tests: descriptors made from voxel lists or
// phantoms, and their contents read back.

#include "VesselPhantom.h"
#include "descriptor/zorvIpPicDescriptor.h"
#include "skeleton/Neighbourhood.h"
#include "support/Pics.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace support
{

struct Voxel
{
  int x, y, z;
};

inline std::size_t index(const zorvIpPicDescriptor* pic, int x, int y, int z)
{
  return (std::size_t(pic->n[1]) * std::size_t(z) + std::size_t(y)) * pic->n[0] + std::size_t(x);
}

inline void set(zorvIpPicDescriptor* pic, int x, int y, int z, unsigned char value = 1)
{
  static_cast<unsigned char*>(pic->data)[index(pic, x, y, z)] = value;
}

inline unsigned char get(const zorvIpPicDescriptor* pic, int x, int y, int z)
{
  return static_cast<const unsigned char*>(pic->data)[index(pic, x, y, z)];
}

// An 8-bit volume holding the given object voxels (value 1).
inline zorvIpPicDescriptor* picWith(unsigned nx, unsigned ny, unsigned nz, std::initializer_list<Voxel> voxels)
{
  zorvIpPicDescriptor* pic = newPic(nx, ny, nz);
  for (const Voxel& v : voxels)
    set(pic, v.x, v.y, v.z);
  return pic;
}

// An 8-bit volume holding the box [x0, x1] x [y0, y1] x [z0, z1].
inline zorvIpPicDescriptor* picWithBox(unsigned nx, unsigned ny, unsigned nz, int x0, int x1, int y0, int y1, int z0,
                                       int z1)
{
  zorvIpPicDescriptor* pic = newPic(nx, ny, nz);
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        set(pic, x, y, z);
  return pic;
}

// An 8-bit copy of a phantom's vessel volume.
inline zorvIpPicDescriptor* picFromPhantom(const phantom::Phantom& p)
{
  zorvIpPicDescriptor* pic = newPic(p.sizeX, p.sizeY, p.sizeZ);
  std::memcpy(pic->data, p.vessels.data(), p.vessels.size());
  return pic;
}

// The voxel values as 0/1 object flags.
inline std::vector<std::uint8_t> objectFlags(const zorvIpPicDescriptor* pic)
{
  const std::size_t n = std::size_t(pic->n[0]) * pic->n[1] * pic->n[2];
  const unsigned char* d = static_cast<const unsigned char*>(pic->data);
  std::vector<std::uint8_t> flags(n);
  for (std::size_t i = 0; i < n; ++i)
    flags[i] = d[i] != 0;
  return flags;
}

// A neighbourhood with the given indices set to `value`, the rest 0.
inline std::vector<unsigned char> neighbourhoodWith(std::initializer_list<int> objects, unsigned char value = 1)
{
  std::vector<unsigned char> n(26, 0);
  for (int i : objects)
    n[std::size_t(i)] = value;
  return n;
}

} // namespace support

#endif
