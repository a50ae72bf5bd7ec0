#ifndef RAMULUS_APP_EXTRACTIONLIMITS_H
#define RAMULUS_APP_EXTRACTIONLIMITS_H

#include "ImageGeometry.h"

#include <string>

// What the library's skeletonizer and tree extractor cannot take, checked
// before they are called. The library meets these limits by ending the
// process (exit code 1, a line on standard output) or with a message about
// its internals; the tool refuses such input first with a UserError that
// says what is wrong with it.
namespace ExtractionLimits
{
// Before skeletonizing `name`: its distance field (4 bytes per voxel) must
// fit the library's 32-bit image sizes.
void requireSkeletonizable(const ImageGeometry& geometry, const std::string& name);

// Before extracting the tree from the skeleton of `name` (`skeleton`: one
// byte per voxel, x fastest, non-zero on the skeleton), in the component(s)
// the extraction will walk (the largest one; every one when a start point is
// given):
// - every branching region (26-connected voxels with three or more skeleton
//   neighbours, together with the voxels touching it) holds at most 65535
//   voxels;
// - without a start point, the walk must be able to start at a line or end
//   voxel (one with at most two skeleton neighbours).
void requireTraceable(const unsigned char* skeleton, const ImageGeometry& geometry, bool hasStart,
                      const std::string& name);
}

#endif
