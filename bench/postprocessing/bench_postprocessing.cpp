// Benchmarks of the tree post-processing:
//  - cleanTree on a random tree of 10,000 vessels in which many side branches
//    are short spurs near their branch point (vessels/s);
//  - relabel of a 512^3 16-bit vessel-ID volume through a table rule and, for
//    comparison, a plain copy of the same bytes and the per-voxel path of a
//    caller's own rule (voxels/s and bytes/s). The table path should stay
//    within 4x of the copy.

#include "descriptor/zorvIpPicDescriptor.h"
#include "model/LinkedTree.h"
#include "model/TreeIterator.h"
#include "model/Vessel.h"
#include "postprocessing/IdToSegmentRelabelingRule.h"
#include "postprocessing/RelevanceVesselTreeCleaner.h"
#include "postprocessing/VesselIDRelabeling.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

typedef ar<Vessel> VesselHandle;
typedef ar<Tree<VesselHandle>> TreeHandle;
typedef ar<TreeIterator<VesselHandle>> IteratorHandle;
typedef ar<ArbitraryTreeIterator<VesselHandle>> WalkHandle;

VesselHandle randomVessel(std::mt19937& random, int id, const Vector3<float>& start, bool spur)
{
  std::uniform_real_distribution<float> step(-1.0f, 1.0f);
  VesselHandle vessel(new Vessel());
  vessel->setId(id);
  VesselElement e(start, 2.0f);
  vessel->add(e);
  const int count = spur ? 2 : 12;
  const float length = spur ? 0.4f : 1.5f;
  for (int k = 0; k < count; ++k)
  {
    e.position = e.position + Vector3<float>(step(random) * length, step(random) * length, step(random) * length);
    e.diameter = 1.0f + 0.1f * static_cast<float>(random() % 20);
    vessel->add(e);
  }
  return vessel;
}

// A tree of `vessels` vessels grown breadth first: every vessel gets up to
// three children, a third of which are spurs.
TreeHandle randomTree(int vessels, unsigned seed)
{
  std::mt19937 random(seed);
  TreeHandle tree(new LinkedTree<VesselHandle>());
  tree->setRoot(randomVessel(random, 0, Vector3<float>(0, 0, 0), false));
  std::vector<IteratorHandle> open;
  IteratorHandle root(tree->preorderIterator());
  root->next();
  open.push_back(root);
  int id = 1;
  for (std::size_t i = 0; i < open.size() && id < vessels; ++i)
  {
    IteratorHandle at = open[i];
    VesselHandle parent = at->getData();
    const Vector3<float> end = parent->getElement(parent->getSize() - 1).position;
    const int children = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < children && id < vessels; ++c)
    {
      const bool spur = random() % 3 == 0;
      at->addChild(randomVessel(random, id++, end, spur));
      if (!spur)
      {
        WalkHandle walk(at->childWalkIterator(at->getChildCount() - 1));
        // Keep a preorder iterator at the new child for growing it later.
        IteratorHandle child(tree->preorderIterator(walk.get()));
        child->next();
        open.push_back(child);
      }
    }
  }
  return tree;
}

void BM_CleanTree(benchmark::State& state)
{
  const int vessels = static_cast<int>(state.range(0));
  RelevanceVesselTreeCleaner cleaner;
  int before = 0, after = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    TreeHandle tree = randomTree(vessels, 42);
    before = tree->size();
    state.ResumeTiming();
    cleaner.cleanTree(tree);
    state.PauseTiming();
    after = tree->size();
    tree = nullptr;
    state.ResumeTiming();
  }
  state.counters["vessels"] = before;
  state.counters["left"] = after;
  state.counters["vessels/s"] =
    benchmark::Counter(static_cast<double>(before), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CleanTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

const std::uint32_t side = 512;
const int idCount = 4000;

// A vessel-ID volume like a territory map: blocks of constant id, one in
// four voxels background.
struct Volume
{
  zorvIpPicDescriptor* pic = nullptr;
  zorvIpPicDescriptor* target = nullptr;

  Volume()
  {
    pic = make();
    target = make();
    std::uint16_t* p = static_cast<std::uint16_t*>(pic->data);
    std::size_t i = 0;
    for (std::uint32_t z = 0; z < side; ++z)
      for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x, ++i)
        {
          const std::uint32_t block = (x / 16) + (y / 16) * 32 + (z / 16) * 1024;
          p[i] = static_cast<std::uint16_t>((block * 2654435761u) % 4 == 0 ? 0 : 1 + block % (idCount - 1));
        }
  }
  ~Volume()
  {
    zorvIpPicFree(pic);
    zorvIpPicFree(target);
  }
  static zorvIpPicDescriptor* make()
  {
    zorvIpPicDescriptor* pic = zorvIpPicNew();
    pic->type = ZORV_PIC_UNSIGNED_INT;
    pic->bitsPerElement = 16;
    pic->dim = 3;
    pic->n[0] = pic->n[1] = pic->n[2] = side;
    if (!_zorvIpPicAllocData(pic, 1))
      throw std::runtime_error("no memory for the benchmark volume");
    return pic;
  }
};

Volume& volume()
{
  static Volume v;
  return v;
}

// Vessel i carries segment perm(i), a permutation of 1 .. idCount - 1, so
// that relabeling in place again and again stays in range.
TreeHandle permutationTree()
{
  TreeHandle tree(new LinkedTree<VesselHandle>());
  VesselHandle root(new Vessel());
  root->setId(0);
  tree->setRoot(root);
  IteratorHandle at(tree->preorderIterator());
  at->next();
  for (int id = 1; id < idCount; ++id)
  {
    VesselHandle v(new Vessel());
    v->setId(id);
    v->getProperties().segment = 1 + static_cast<int>((static_cast<unsigned>(id) * 7919u) % (idCount - 1));
    at->addChild(v);
  }
  return tree;
}

void setVoxelCounters(benchmark::State& state)
{
  const double voxels = static_cast<double>(side) * side * side;
  state.counters["voxels/s"] = benchmark::Counter(voxels, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(voxels) * 2);
}

void BM_CopyVolumeBytes(benchmark::State& state)
{
  Volume& v = volume();
  const std::size_t bytes = static_cast<std::size_t>(side) * side * side * 2;
  for (auto _ : state)
  {
    std::memcpy(v.target->data, v.pic->data, bytes);
    benchmark::ClobberMemory();
  }
  setVoxelCounters(state);
}

void BM_RelabelInPlace(benchmark::State& state)
{
  Volume& v = volume();
  IdToSegmentRelabelingRule rule(permutationTree());
  for (auto _ : state)
  {
    VesselIDRelabeling::relabel(v.pic, &rule, false);
    benchmark::ClobberMemory();
  }
  setVoxelCounters(state);
}

// A caller's own rule: relabel calls it for every non-zero voxel.
class ForwardingRule : public AbstractRelabelingRule
{
public:
  explicit ForwardingRule(const AbstractRelabelingRule& inner_) : inner(inner_) {}
  unsigned int getNewLabel(const unsigned int& id) const override { return inner.getNewLabel(id); }

private:
  const AbstractRelabelingRule& inner;
};

void BM_RelabelPerVoxelCall(benchmark::State& state)
{
  Volume& v = volume();
  IdToSegmentRelabelingRule table(permutationTree());
  ForwardingRule rule(table);
  for (auto _ : state)
  {
    VesselIDRelabeling::relabel(v.pic, &rule, false);
    benchmark::ClobberMemory();
  }
  setVoxelCounters(state);
}

BENCHMARK(BM_CopyVolumeBytes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RelabelInPlace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CopyVolumeBytes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RelabelPerVoxelCall)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
