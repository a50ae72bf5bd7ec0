// Benchmarks of the tree extraction on the skeletons of random vessel
// phantoms (two trees, the generator's defaults, 128^3 to 512^3):
//  - getTree and getTreeDF: wall time per call and per skeleton voxel, and the
//    peak of heap bytes the call holds above what was allocated before it
//    (per skeleton voxel);
//  - for comparison, SelleSkeletonizer::skeletonize of the same phantom (run
//    once per size, reported as the counter skeletonize_ms and as the ratio
//    extraction / skeletonization, which should stay below 1).
//  - getTree on a tube through a hollow ball (64^3 to 192^3): the ball's
//    shell thins to a closed surface, one branching region of thousands of
//    voxels, which the cluster reduction must handle in about linear time.
// The cost should grow about linearly with the skeleton voxels: compare
// ns_per_voxel and peak_B_per_voxel across the sizes.

#include "extraction/BreadthFirstTreeExtractor.h"
#include "skeleton/SelleSkeletonizer.h"

#include "support/PhantomTrees.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <utility>

// --- heap accounting ---------------------------------------------------------
// Every operator new of the process goes through here, so the peak of live
// heap bytes during one extraction call can be read off. malloc_usable_size
// is avoided: a size header in front of each block keeps the count exact.
namespace
{
std::atomic<long long> liveBytes(0);
std::atomic<long long> peakBytes(0);

void* countedAlloc(std::size_t size)
{
  void* block = std::malloc(size + 16);
  if (block == nullptr)
    throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const long long now = liveBytes += static_cast<long long>(size);
  long long peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now))
  {
  }
  return static_cast<char*>(block) + 16;
}

void countedFree(void* p) noexcept
{
  if (p == nullptr)
    return;
  void* block = static_cast<char*>(p) - 16;
  liveBytes -= static_cast<long long>(*static_cast<std::size_t*>(block));
  std::free(block);
}
} // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }

namespace
{
// One thinned phantom per size, made once and kept for all iterations.
struct Thinned : phantomtrees::Thinned
{
  Thinned(const phantom::Phantom& p) : phantomtrees::Thinned(phantomtrees::segmentationOf(p), p) {}

  zorvIpPicDescriptor* binary = nullptr; // the skeleton before any labelling
  double skeletonizeSeconds = 0.0;
  std::size_t vesselVoxels = 0;
};

phantom::Phantom makePhantom(unsigned n, bool cavity)
{
  if (cavity)
  {
    phantom::Phantom p = phantom::hollowSphere(n, 0.2f * n, 0.35f * n);
    const phantom::Phantom tube = phantom::straightTube(n, 0.05f * n);
    for (std::size_t i = 0; i < p.vessels.size(); ++i)
      p.vessels[i] = static_cast<std::uint8_t>(p.vessels[i] | tube.vessels[i]);
    return p;
  }
  phantom::Parameters q;
  q.sizeX = q.sizeY = q.sizeZ = n;
  q.seed = 2026;
  return phantom::generate(q);
}

Thinned& thinned(unsigned n, bool cavity)
{
  static std::map<std::pair<unsigned, bool>, std::unique_ptr<Thinned> > cache;
  std::unique_ptr<Thinned>& slot = cache[std::make_pair(n, cavity)];
  if (!slot)
  {
    const phantom::Phantom p = makePhantom(n, cavity);
    slot.reset(new Thinned(p));
    slot->vesselVoxels = p.vesselVoxels;
    const auto start = std::chrono::steady_clock::now();
    slot->skeletonizer->skeletonize();
    slot->skeletonizeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    slot->keepResults();
    slot->binary = zorvIpPicClone(slot->volumePic);
  }
  return *slot;
}

void run(benchmark::State& state, bool fromField, bool cavity = false)
{
  const unsigned n = static_cast<unsigned>(state.range(0));
  Thinned& t = thinned(n, cavity);
  const double skeletonVoxels = static_cast<double>(t.records.size());
  long long peak = 0;
  std::size_t vessels = 0;
  for (auto _ : state)
  {
    // A fresh binary skeleton for every call (the extraction labels it).
    std::memcpy(t.volumePic->data, t.binary->data, _zorvIpPicSize(t.binary));
    VolumeAccessor<unsigned char>* skeleton = t.skeletonizer->getVolume();
    BreadthFirstTreeExtractor extractor;
    const long long before = liveBytes.load();
    peakBytes = before;
    const auto start = std::chrono::steady_clock::now();
    {
      ar<Tree<ar<Vessel> > > tree =
        fromField ? extractor.getTreeDF(skeleton, t.skeletonizer->getDistanceField(), nullptr)
                  : extractor.getTree(skeleton, &t.records, nullptr);
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      vessels = static_cast<std::size_t>(tree->size());
    }
    peak = peakBytes.load() - before;
  }
  state.counters["skeleton_voxels"] = skeletonVoxels;
  state.counters["vessel_voxels"] = static_cast<double>(t.vesselVoxels);
  state.counters["vessels"] = static_cast<double>(vessels);
  state.counters["ns_per_voxel"] =
    benchmark::Counter(skeletonVoxels * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
  state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["peak_B_per_voxel"] = static_cast<double>(peak) / skeletonVoxels;
  state.counters["skeletonize_ms"] = t.skeletonizeSeconds * 1e3;
}

void BM_getTree(benchmark::State& state) { run(state, false); }
void BM_getTreeDF(benchmark::State& state) { run(state, true); }
void BM_getTreeCavity(benchmark::State& state) { run(state, false, true); }
} // namespace

BENCHMARK(BM_getTree)->Arg(128)->Arg(256)->Arg(384)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getTreeDF)->Arg(128)->Arg(256)->Arg(384)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_getTreeCavity)->Arg(64)->Arg(128)->Arg(192)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
