// The ordered deletion's mask path against its general path (the plain
// evaluators, one voxel at a time): the same deletions, survivors (in their
// order) and volume, over two calls so that the settled voxels of the first
// call are used in the second; for any number of threads (long candidate
// lists are classified on several) and for accessors whose outside value is
// not background.

#include "SkeletonTestSupport.h"
#include "skeleton/OrderedBorderVoxelListProcessor.h"
#include "skeleton/SelleSimplePointEvaluator.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace
{

// Forwards to the default test under another type: the processor then runs
// its general path.
struct PlainSimple : SimplePointEvaluator
{
  bool isSimple(const unsigned char* n) override { return inner.isSimple(n); }
  SelleSimplePointEvaluator inner;
};

struct Outcome
{
  std::vector<std::vector<std::tuple<int, int, int>>> survivors; // per call
  std::vector<int> deleted;                                       // per call
  std::vector<unsigned char> volume;                              // at the end
};

// Noise reaching every face (values 0, 1, 3): the first call gets the voxels
// of value 1, then every 3 becomes 1 (no report needed) and the second call
// gets every object voxel, both in memory order.
Outcome thin(std::uint32_t seed, bool manyFirst, bool general, int threads, unsigned char outside = 0,
             unsigned nx = 40, unsigned ny = 37, unsigned nz = 34, bool outsidePoints = false)
{
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, std::size_t(threads));
  std::mt19937 random(seed);
  zorvIpPicDescriptor* pic = support::newPic(nx, ny, nz);
  unsigned char* d = static_cast<unsigned char*>(pic->data);
  const std::size_t count = std::size_t(nx) * ny * nz;
  for (std::size_t i = 0; i < count; ++i)
    d[i] = random() % 100 < 60 ? (random() % 3 == 0 ? 3 : 1) : 0;
  VolumeAccessor<unsigned char> volume(pic, outside, true);
  VolumeAccessor<float> field;
  OrderedBorderVoxelListProcessor processor(&volume, &field, manyFirst);
  if (general)
  {
    delete processor.getSimplePointEvaluator();
    processor.setSimplePointEvaluator(new PlainSimple());
  }
  Outcome out;
  std::vector<std::unique_ptr<DistancePoint3D>> records;
  for (int call = 0; call < 2; ++call)
  {
    DistancePoint3DList candidates;
    for (unsigned z = 0; z < nz; ++z)
      for (unsigned y = 0; y < ny; ++y)
        for (unsigned x = 0; x < nx; ++x)
        {
          unsigned char& v = d[support::index(pic, int(x), int(y), int(z))];
          if (call == 1 && v == 3)
            v = 1;
          if (v == 1)
          {
            records.emplace_back(new DistancePoint3D(short(x), short(y), short(z), 0, 0, 0));
            candidates.push_back(records.back().get());
          }
        }
    // Points outside the volume (a caller may pass them) in the first call.
    if (call == 0 && outsidePoints)
      for (short x : {short(-9), short(nx + 8), short(3)})
      {
        records.emplace_back(new DistancePoint3D(x, short(x == 3 ? -6 : 2), short(x == 3 ? nz + 7 : 1), 0, 0, 0));
        candidates.insert(candidates.begin() + std::ptrdiff_t(candidates.size() / 2), records.back().get());
      }
    std::unique_ptr<DistancePoint3DList> result(processor.process(&candidates));
    out.survivors.emplace_back();
    for (const DistancePoint3D* p : *result)
      out.survivors.back().emplace_back(p->getX(), p->getY(), p->getZ());
    out.deleted.push_back(processor.getDeletedCount());
  }
  out.volume.assign(d, d + count);
  return out;
}

TEST(OrderedDeletion, AnyThreadCountDeletesWhatThePlainPathDeletes)
{
  for (std::uint32_t seed : {11u, 12u})
    for (bool manyFirst : {true, false})
    {
      // Tens of thousands of candidates: enough for several threads.
      const Outcome plain = thin(seed, manyFirst, true, 1);
      ASSERT_GT(plain.deleted[0], 1000);
      ASSERT_GT(plain.deleted[1], 0);
      for (int threads : {1, 2, 5})
      {
        const Outcome fast = thin(seed, manyFirst, false, threads);
        EXPECT_EQ(fast.deleted, plain.deleted) << "seed " << seed << " threads " << threads;
        EXPECT_EQ(fast.survivors, plain.survivors) << "seed " << seed << " threads " << threads;
        EXPECT_EQ(fast.volume, plain.volume) << "seed " << seed << " threads " << threads;
      }
    }
}

// Outside the volume the processor sees the accessor's outside value, which
// need not be background; candidates may lie outside the volume too.
TEST(OrderedDeletion, OutsideValuesAndPointsCountAsThePlainPathCountsThem)
{
  for (unsigned char outside : {0, 1, 3})
    for (bool outsidePoints : {false, true})
      for (bool manyFirst : {true, false})
      {
        const Outcome plain = thin(5, manyFirst, true, 1, outside, 12, 11, 10, outsidePoints);
        const Outcome fast = thin(5, manyFirst, false, 1, outside, 12, 11, 10, outsidePoints);
        ASSERT_GT(plain.deleted[0], 0);
        EXPECT_EQ(fast.deleted, plain.deleted) << "outside " << int(outside) << " points " << outsidePoints;
        EXPECT_EQ(fast.survivors, plain.survivors) << "outside " << int(outside) << " points " << outsidePoints;
        EXPECT_EQ(fast.volume, plain.volume) << "outside " << int(outside) << " points " << outsidePoints;
      }
}

} // namespace
