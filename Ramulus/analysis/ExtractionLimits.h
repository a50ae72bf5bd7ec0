#ifndef RAMULUS_ANALYSIS_EXTRACTIONLIMITS_H
#define RAMULUS_ANALYSIS_EXTRACTIONLIMITS_H

// What the library's tree extractor cannot take, checked before it is
// called. The extractor meets these limits by ending the process (exit code
// 1, a line on standard output) or fails with a message about its internals
// on standard error; the analysis leaves such a skeleton component out
// instead and says why.

#include "analysis/AnalysisExport.h"

#include <array>
#include <cstddef>
#include <string>

namespace ramulus
{
namespace analysis
{
// Why BreadthFirstTreeExtractor::getTree cannot trace the skeleton in
// `volume` (one byte per voxel, x fastest, non-zero on the skeleton; every
// component is walked), or "" when it can:
// - a branching region (26-connected voxels with three or more skeleton
//   neighbours, with the other voxels touching it) above 65535 voxels: the
//   extractor's clusters index their voxels with 16 bits and end the process;
// - without a start point, a component with branching voxels only: the walk
//   would start at one before any cluster exists.
RAMULUS_ANALYSIS_EXPORT std::string untraceableSkeleton(const unsigned char* volume,
                                                        const std::array<std::size_t, 3>& size, bool hasStart);
}
}

#endif
