#ifndef RAMULUS_TESTS_SUPPORT_PHANTOMIMAGES_H
#define RAMULUS_TESTS_SUPPORT_PHANTOMIMAGES_H

// Images of synthetic vessel phantoms for the tests and benchmarks that feed
// them to the library (header only; needs ramulus_phantom and the library's
// include paths).

#include "VesselPhantom.h"
#include "support/Pics.h"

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
  zorvIpPicDescriptor* pic = support::newPic(p.sizeX, p.sizeY, p.sizeZ);
  if (pic != nullptr)
    std::memcpy(pic->data, mask.data(), mask.size());
  return pic;
}

// The phantom's vessel segmentation (1 vessel, 0 background) as an image.
inline zorvIpPicDescriptor* segmentationOf(const phantom::Phantom& p) { return imageOf(p, p.vessels); }
} // namespace phantomtrees

#endif
