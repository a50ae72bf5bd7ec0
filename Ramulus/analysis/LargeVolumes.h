#ifndef RAMULUS_ANALYSIS_LARGEVOLUMES_H
#define RAMULUS_ANALYSIS_LARGEVOLUMES_H

/// \file
/// Memory for whole volumes on large pages.
///
/// A volume of a 512^3 image spans 32768 small (4 KiB) pages per byte of
/// voxel: the first write of each costs a page fault, and passes that jump
/// between slices (the thinning, the distance map along z) miss the address
/// translation cache at almost every step. Where the system offers
/// transparent huge pages (2 MiB), a volume's memory asks for them before it
/// is first written. A hint only: contents, ownership and results are the
/// same without it.

#include "analysis/AnalysisExport.h"

#include <cstddef>
#include <vector>

namespace ramulus
{
namespace analysis
{
/// Asks for huge pages for the whole 2 MiB pages within [data, data + bytes)
/// when the range is large enough to make it worth it; nothing otherwise.
RAMULUS_ANALYSIS_EXPORT void adviseHugePages(void* data, std::size_t bytes);

/// A vector of `count` value-initialised elements whose memory was advised
/// before it was written.
template <typename T>
std::vector<T> largeVolume(std::size_t count)
{
  std::vector<T> volume;
  volume.reserve(count);
  adviseHugePages(volume.data(), count * sizeof(T));
  volume.resize(count);
  return volume;
}
}
}

#endif
