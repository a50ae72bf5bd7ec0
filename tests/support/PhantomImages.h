#ifndef RAMULUS_TESTS_SUPPORT_PHANTOMIMAGES_H
#define RAMULUS_TESTS_SUPPORT_PHANTOMIMAGES_H

// Images of synthetic vessel phantoms for the tests and benchmarks that feed
// them to the library (header only; needs ramulus_phantom and the library's
// include paths).

#include "descriptor/zorvIpPicDescriptor.h"

#include "VesselPhantom.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace phantomtrees
{
// An 8-bit unsigned 3-D image of the phantom's extents holding mask (one
// byte a voxel, x fastest: p.vessels or p.tissue). The caller owns it and
// frees it with zorvIpPicFree. Null when the pixel data cannot be allocated.
inline zorvIpPicDescriptor* imageOf(const phantom::Phantom& p, const std::vector<std::uint8_t>& mask)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = ZORV_PIC_UNSIGNED_INT;
  pic->bitsPerElement = 8;
  pic->dim = 3;
  pic->n[0] = p.sizeX;
  pic->n[1] = p.sizeY;
  pic->n[2] = p.sizeZ;
  if (!_zorvIpPicAllocData(pic, 0))
  {
    zorvIpPicFree(pic);
    return nullptr;
  }
  std::memcpy(pic->data, mask.data(), mask.size());
  return pic;
}

// The phantom's vessel segmentation (1 vessel, 0 background) as an image.
inline zorvIpPicDescriptor* segmentationOf(const phantom::Phantom& p) { return imageOf(p, p.vessels); }
} // namespace phantomtrees

#endif
