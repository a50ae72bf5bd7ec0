#ifndef RAMULUS_SKELETON_ORDEREDBORDERVOXELLISTPROCESSOR_H
#define RAMULUS_SKELETON_ORDEREDBORDERVOXELLISTPROCESSOR_H

#include "skeleton/BorderTypeEvaluator.h"
#include "skeleton/BorderVoxelListProcessor.h"
#include "skeleton/ObjectBricks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The border voxel processor of the Selle thinning (see SelleSkeletonizer for
// the reference): deletes simple voxels in an order fixed by a neighbourhood
// key.
//
// Ordering key of a voxel from its 26 neighbour values N (Neighbourhood.h):
// bits = 1 y-, 2 y+, 4 x-, 8 x+, 16 z-, 32 z+ for the border-direction tests
// that hold (borderTypeEvaluator, asked in the order y-, y+, x-, x+, z-,
// z+); n = number of non-zero values in N; key = bits + 64 (n + 1) with
// manyNeighboursFirst, bits + 64 (25 - n) without. Buckets are visited from
// key 1791 down to 0, so with the flag the voxels with most object
// neighbours go first, without it those with fewest; within one count the
// higher direction code goes first.
//
// process(L): deletedCount = 0; R = copy of L. Repeat: every point of R whose
// neighbourhood is simple goes to the bucket of its key, the others to K;
// then, bucket by bucket from 1791 down, each point that is still simple is
// set to 0 in the volume (and counted), the others stay; R = the remaining
// points of buckets 0 to 1791, then K; stop after a round without deletion.
// Answers R. The distance field is not touched; no point is deleted.
//
// Settled voxels. With the default simple-point test (a
// SelleSimplePointEvaluator itself, not a subclass, with its own three parts),
// a voxel found not simple stays not simple until an object voxel of its 26-neighbourhood
// changes. The processor keeps one bit per volume voxel for "found not simple,
// neighbourhood unchanged since" and skips the test for such voxels (they go
// to K as the test would send them); every deletion clears the bits around
// it. The answers are exactly those of testing every time. A caller that
// removes or adds object voxels of the volume between calls must report them
// with voxelChanged (or call forgetEvaluations); turning value 3 into 1 needs
// no report. The bits are kept with the mask path's copy of the volume (ObjectBricks,
// 20 bytes per 64 voxels, faulted in when made),
// allocated at the first call.
//
// Fast form: with exactly the default evaluators and an accessor whose
// outside value is 0, process works on bit masks of the volume; it gives
// what the evaluators give, in the same order.
//
// Threads: with the default tests, the distribution of a long list (the
// simple-point test and key of each point, which only read the volume) runs
// on TBB's threads; the points then go to their buckets in their order, and
// the deletion runs on the calling thread. The results are the same for any
// number of threads.
//
// Ownership: the border-type evaluator is owned (a new
// SelleBorderTypeEvaluator after construction, deleted by the destructor).
// The buckets are empty between calls.
//
// Virtual operations: those of BorderVoxelListProcessor, then
// setBorderTypeEvaluator, getBorderTypeEvaluator.
class OrderedBorderVoxelListProcessor : public BorderVoxelListProcessor
{
public:
  static constexpr int kBucketCount = 1792; // 28 neighbour counts x 64 direction codes

  OrderedBorderVoxelListProcessor(VolumeAccessor<unsigned char>* volume, VolumeAccessor<float>* distanceField,
                                  bool manyNeighboursFirst);
  ~OrderedBorderVoxelListProcessor() override;

  DistancePoint3DList* process(DistancePoint3DList* candidates) override;

  // DELETES the evaluator it holds (unless it is the given one) and takes
  // ownership of the given one.
  virtual void setBorderTypeEvaluator(BorderTypeEvaluator* evaluator);
  virtual BorderTypeEvaluator* getBorderTypeEvaluator();

  // Also forgets the settled voxels (they were found with the old test).
  void setSimplePointEvaluator(SimplePointEvaluator* evaluator) override;

  // An object voxel at (x, y, z) was removed or added outside process: its
  // neighbours are no longer known to be settled.
  void voxelChanged(short x, short y, short z);
  // Forget every settled voxel.
  void forgetEvaluations();

  // The ordering key of a neighbourhood (see above); clamped to 0 .. 1791
  // for neighbourhoods that a custom simple-point test lets through with all
  // 26 neighbours object.
  int orderingKey(const unsigned char* neighbourhood);

protected:
  BorderTypeEvaluator* borderTypeEvaluator;
  DistancePoint3DList buckets[kBucketCount];
  bool manyNeighboursFirst;

private:
  bool defaultSimpleTest() const;
  bool settledUsable();
  void decide(DistancePoint3D* p, bool simple, DistancePoint3DList& bucket, std::size_t& w, std::int32_t& passDeleted,
              bool useSettled);
  bool rebuild(DistancePoint3DList* remaining, std::int32_t passDeleted);
  DistancePoint3DList* processWithMasks(DistancePoint3DList* remaining, bool useSettled);
  // A candidate of the mask path: its record, a copy of its coordinates and
  // what the distribution found for it (a bucket key, kNotSimple or
  // kSettled).
  struct MaskItem
  {
    DistancePoint3D* point;
    short x, y, z;
    short code;
  };
  static constexpr short kNotSimple = -1; // tested, not simple: to K, settled
  static constexpr short kSettled = -2;   // settled before: to K untested
  void masksOf(int x, int y, int z, std::uint32_t& objects, std::uint32_t& heavy) const;
  short classify(const MaskItem& q, bool useSettled, bool useBricks);
  void classifyAll(std::vector<MaskItem>& items, bool useSettled, bool useBricks);
  void prefetchBlock(int x, int y, int z, bool useSettled) const;
  bool isSettled(int x, int y, int z) const;
  void settle(int x, int y, int z);

  DistancePoint3DList kept; // K of the algorithm; empty between calls
  // The settled bits (one per voxel, kept) and the object bits of the mask
  // path (loaded anew in each call).
  ObjectBricks bricks;
  // R, the buckets and K of the mask path; empty between calls.
  std::vector<MaskItem> maskItems, keptItems;
  std::unique_ptr<std::vector<MaskItem>[]> itemBuckets;
  // The volume as processWithMasks reads it (set at each call).
  unsigned char* maskData = nullptr;
  std::ptrdiff_t maskRow = 0, maskPlane = 0;
  int maskLimitX = 0, maskLimitY = 0, maskLimitZ = 0;
};

#endif
