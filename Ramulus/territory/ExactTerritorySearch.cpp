#include "territory/ExactTerritorySearch.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

// This file must not contract a * b + c into a fused multiply-add: the
// distances have to round exactly like the kd-tree search's (the build
// passes -ffp-contract=off for it).

ExactTerritorySearch::ExactTerritorySearch(const VesselElementList& samples)
{
  m_samples.reserve(samples.size());
  m_ids.reserve(samples.size());
  int index = 0;
  for (const VesselElementID& entry : samples)
  {
    m_samples.push_back(Sample{static_cast<double>(entry.position.x), static_cast<double>(entry.position.y),
                               static_cast<double>(entry.position.z), index++});
    m_ids.push_back(entry.vesselId);
  }
}

namespace
{

using Sample = ExactTerritorySearch::Sample;

// The kernel twice: for the x86-64 baseline (SSE2, two doubles per
// operation) and, where the processor has them, for AVX2's four. Both give
// the same bytes; only the width differs. Everything in them has internal
// linkage, so the two copies never mix.
namespace baseline
{
const std::size_t kLanes = 2;
#include "territory/ExactTerritorySearchKernel.inc"
} // namespace baseline

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RAMULUS_TERRITORY_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide
{
const std::size_t kLanes = 4;
#define RAMULUS_TERRITORY_KERNEL_AVX2 1
#include "territory/ExactTerritorySearchKernel.inc"
#undef RAMULUS_TERRITORY_KERNEL_AVX2
} // namespace wide
#pragma GCC pop_options
#endif

std::atomic<bool> g_baselineOnly{false};

bool wideKernel()
{
#ifdef RAMULUS_TERRITORY_AVX2
  return !g_baselineOnly.load(std::memory_order_relaxed) && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

} // namespace

void ExactTerritorySearch::useKernel(Kernel kernel)
{
  g_baselineOnly.store(kernel == Kernel::baseline, std::memory_order_relaxed);
}

const char* ExactTerritorySearch::kernelName()
{
  return wideKernel() ? "avx2" : "baseline";
}

void ExactTerritorySearch::run(const Volume& volume, unsigned threads, const ProgressFunction& progress,
                               std::vector<std::size_t>& unresolved,
                               const FirstUnresolvedFunction& firstUnresolved) const
{
  if (volume.sizeX == 0 || volume.sizeY == 0 || volume.sizeZ == 0)
    return;
  if (m_samples.empty())
  {
    const std::size_t count = volume.sizeX * volume.sizeY * volume.sizeZ;
    for (std::size_t i = 0; i < count; ++i)
      if (volume.tissue[i] != volume.background)
        unresolved.push_back(i);
    if (!unresolved.empty() && firstUnresolved)
      firstUnresolved();
    return;
  }
  // No more threads than TBB may run: it would refuse the rest with a
  // warning on stderr, which a tool's one-line messages cannot have.
  const unsigned most = unsigned(std::min<std::size_t>(
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
      std::size_t(std::max(1, tbb::info::default_concurrency()))));
  tbb::task_arena arena(threads == 0 ? tbb::task_arena::automatic : int(std::min(threads, most)));
  arena.execute([&] {
#ifdef RAMULUS_TERRITORY_AVX2
    if (wideKernel())
    {
      wide::Search search(volume, m_samples, m_ids, progress, firstUnresolved);
      search.run(unresolved);
      return;
    }
#endif
    baseline::Search search(volume, m_samples, m_ids, progress, firstUnresolved);
    search.run(unresolved);
  });
}
