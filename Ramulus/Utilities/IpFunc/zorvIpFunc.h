#ifndef RAMULUS_UTILITIES_IPFUNC_ZORVIPFUNC_H
#define RAMULUS_UTILITIES_IPFUNC_ZORVIPFUNC_H

/// \file
/// Pixel type conversion and extrema over image descriptors.
///
/// Eight pixel formats are supported, each with the value range that
/// _zorvIpFuncExtT gives it:
///   type 3 (signed),   8/16/32 bits: [-(2^(b-1) - 1), 2^(b-1) - 1]  (symmetric: -127, not -128)
///   type 4 (unsigned), 8/16/32 bits: [0, 2^b - 1]
///   type 5 (float),    32/64 bits:   [-3.4028234663852886e38, 3.4028234663852886e38]
///                                    (the float range, for doubles as well)
///
/// Conversion reads the source twice (extrema, then the elements) and writes
/// the target once. When the source extrema fit the target range each element
/// is converted with the usual numeric conversion (integer to floating point
/// rounds to nearest, floating point to integer truncates toward zero, double
/// to float rounds to nearest); otherwise every element is clamped: values at
/// or below the minimum become the minimum, values at or above the maximum --
/// and NaN -- become the maximum.
///
/// Error policy: nothing is printed; the routines answer null or 0 and record
/// an error number (see descriptor/zorvIpPicDescriptor.h): 2, 3, 4, 8 for a
/// source failing the validity check, 11 for an unsupported target format,
/// 7 when no new descriptor could be made, 6 when the pixel data cannot be
/// allocated (also when its size would wrap past 32 bits).
///
/// Ownership: the converted descriptor (pixel data, a deep copy of the tags)
/// belongs to the caller, who frees it with zorvIpPicFree.

#include "RamulusExport.h"
#include "descriptor/zorvIpPicDescriptor.h"

/// A new descriptor with the extents, version, tags (a separate copy) and
/// carried value of `pic`, its elements converted to the target format, or
/// null. The source is not changed, except that its validity check zeroes the
/// extents beyond dim.
RAMULUS_EXPORT zorvIpPicDescriptor* zorvIpFuncConvert(zorvIpPicDescriptor* pic, zorvIpPicType_t type,
                                                      unsigned int bitsPerElement);

/// The smallest and largest element, read in storage order as doubles with
/// strict comparisons (a NaN changes neither, unless it is the first element).
/// 1 on success; 0 when the descriptor fails the validity check or has no
/// pixel data (error number 2).
RAMULUS_EXPORT int zorvIpFuncExtr(zorvIpPicDescriptor* pic, double* min, double* max);

/// The value range of a pixel format, computed from the bits for type codes
/// 3, 4 and 5 (answer 1); 0 with error number 8 for any other type code.
int _zorvIpFuncExtT(zorvIpPicType_t type, unsigned int bitsPerElement, double* min, double* max);

/// Carries the info of `source` over to `target`: the 32 version characters,
/// a deep copy of the tag list (replacing the target's tags) and the carried
/// value. Answers 1, or 0 when memory for the tags ran out (the target then
/// has no tags).
int _zorvIpFuncCarryInfo(const zorvIpPicDescriptor* source, zorvIpPicDescriptor* target);

#endif
