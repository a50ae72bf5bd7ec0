#ifndef RAMULUS_TESTS_SUPPORT_PICS_H
#define RAMULUS_TESTS_SUPPORT_PICS_H

// Small descriptors for the tests and benchmarks (header only).

#include "descriptor/zorvIpPicDescriptor.h"

namespace support
{
// A zero-filled 3-D descriptor of the given type; the caller frees it with
// zorvIpPicFree. Null when the pixel data cannot be allocated.
inline zorvIpPicDescriptor* newPic(unsigned nx, unsigned ny, unsigned nz, zorvIpPicType_t type = ZORV_PIC_UNSIGNED_INT,
                                   unsigned bits = 8)
{
  zorvIpPicDescriptor* pic = zorvIpPicNew();
  pic->type = type;
  pic->bitsPerElement = bits;
  pic->dim = 3;
  pic->n[0] = nx;
  pic->n[1] = ny;
  pic->n[2] = nz;
  if (!_zorvIpPicAllocData(pic, 1))
  {
    zorvIpPicFree(pic);
    return nullptr;
  }
  return pic;
}
} // namespace support

#endif
