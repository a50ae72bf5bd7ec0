#include "skeleton/OrderedBorderVoxelListProcessor.h"

#include "skeleton/Neighbourhood.h"
#include "skeleton/ObjectBricks.h"
#include "skeleton/Prefetch.h"
#include "skeleton/SelleBorderTypeEvaluator.h"
#include "skeleton/SelleSimplePointEvaluator.h"

#include "skeleton/TopologyBits.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace
{

// Linear index of an in-volume voxel, or false.
inline bool voxelIndex(const VolumeAccessor<unsigned char>* v, int x, int y, int z, std::size_t& index)
{
  if (x < 0 || y < 0 || z < 0 || x >= int(v->getSizeX()) || y >= int(v->getSizeY()) || z >= int(v->getSizeZ()))
    return false;
  index = (std::size_t(v->getSizeY()) * std::size_t(z) + std::size_t(y)) * v->getSizeX() + std::size_t(x);
  return true;
}

std::size_t voxelCount(const VolumeAccessor<unsigned char>* v)
{
  return std::size_t(v->getSizeX()) * v->getSizeY() * v->getSizeZ();
}

} // namespace

OrderedBorderVoxelListProcessor::OrderedBorderVoxelListProcessor(VolumeAccessor<unsigned char>* volume_,
                                                                 VolumeAccessor<float>* distanceField_,
                                                                 bool manyNeighboursFirst_)
    : BorderVoxelListProcessor(volume_, distanceField_), borderTypeEvaluator(nullptr),
      manyNeighboursFirst(manyNeighboursFirst_), itemBuckets(new std::vector<MaskItem>[kBucketCount])
{
  borderTypeEvaluator = new SelleBorderTypeEvaluator();
}

OrderedBorderVoxelListProcessor::~OrderedBorderVoxelListProcessor() { delete borderTypeEvaluator; }

void OrderedBorderVoxelListProcessor::setBorderTypeEvaluator(BorderTypeEvaluator* evaluator)
{
  if (evaluator == borderTypeEvaluator)
    return;
  delete borderTypeEvaluator;
  borderTypeEvaluator = evaluator;
}

BorderTypeEvaluator* OrderedBorderVoxelListProcessor::getBorderTypeEvaluator() { return borderTypeEvaluator; }

void OrderedBorderVoxelListProcessor::setSimplePointEvaluator(SimplePointEvaluator* evaluator)
{
  BorderVoxelListProcessor::setSimplePointEvaluator(evaluator);
  forgetEvaluations();
}

void OrderedBorderVoxelListProcessor::forgetEvaluations() { bricks.forgetSettled(); }

// The settled bits live beside the mask path's copy of the volume (see
// ObjectBricks).
void OrderedBorderVoxelListProcessor::voxelChanged(short x, short y, short z) { bricks.unsettle(x, y, z); }

// The evaluator is exactly the default simple-point test: a
// SelleSimplePointEvaluator itself (a subclass may override isSimple) with
// its own three parts.
bool OrderedBorderVoxelListProcessor::defaultSimpleTest() const
{
  const SimplePointEvaluator* sp = simplePointEvaluator;
  return sp != nullptr && typeid(*sp) == typeid(SelleSimplePointEvaluator) &&
         static_cast<const SelleSimplePointEvaluator*>(sp)->usesDefaultEvaluators();
}

// The settled bits are used only with the default simple-point test (any
// other test may answer differently for the same neighbourhood, or for the
// same one asked twice).
bool OrderedBorderVoxelListProcessor::settledUsable()
{
  if (!defaultSimpleTest() || volume->getPic() == nullptr || voxelCount(volume) == 0)
    return false;
  return bricks.reserve(int(volume->getSizeX()), int(volume->getSizeY()), int(volume->getSizeZ()));
}

inline bool OrderedBorderVoxelListProcessor::isSettled(int x, int y, int z) const
{
  std::size_t i;
  return voxelIndex(volume, x, y, z, i) && bricks.isSettled(x, y, z);
}

inline void OrderedBorderVoxelListProcessor::settle(int x, int y, int z)
{
  std::size_t i;
  if (voxelIndex(volume, x, y, z, i))
    bricks.settle(x, y, z);
}

int OrderedBorderVoxelListProcessor::orderingKey(const unsigned char* n)
{
  int bits = 0;
  if (borderTypeEvaluator->isYMinusBorder(n))
    bits += 1;
  if (borderTypeEvaluator->isYPlusBorder(n))
    bits += 2;
  if (borderTypeEvaluator->isXMinusBorder(n))
    bits += 4;
  if (borderTypeEvaluator->isXPlusBorder(n))
    bits += 8;
  if (borderTypeEvaluator->isZMinusBorder(n))
    bits += 16;
  if (borderTypeEvaluator->isZPlusBorder(n))
    bits += 32;
  int objects = 0;
  for (int i = 0; i < 26; ++i)
    objects += n[i] != 0;
  const int key = manyNeighboursFirst ? bits + 64 * (objects + 1) : bits + 64 * (25 - objects);
  return key < 0 ? 0 : (key >= kBucketCount ? kBucketCount - 1 : key);
}

// The object and heavy masks of p's neighbourhood: nine row reads inside the
// volume, away from its faces; the bounds-checked getNeighbourhood elsewhere.
inline void OrderedBorderVoxelListProcessor::masksOf(int x, int y, int z, std::uint32_t& objects,
                                                     std::uint32_t& heavy) const
{
  if (x >= 1 && y >= 1 && z >= 1 && x < maskLimitX && y < maskLimitY && z < maskLimitZ)
  {
    const unsigned char* centre = maskData + (std::ptrdiff_t(z) * maskPlane + std::ptrdiff_t(y) * maskRow + x);
    // Rows are read four bytes wide; only the very last voxel's last row
    // would reach past the image.
    if (x + 1 < maskLimitX || y + 1 < maskLimitY || z + 1 < maskLimitZ)
      topologybits::blockBitsWide(centre, maskRow, maskPlane, objects, heavy);
    else
      topologybits::blockBits(centre, maskRow, maskPlane, objects, heavy);
    return;
  }
  unsigned char n[26];
  getNeighbourhood(volume, short(x), short(y), short(z), n);
  topologybits::neighbourhoodBits(n, objects, heavy);
}

// The deletion step for one bucket entry p (bucket position w is the next
// kept one): a simple p is set to 0 and counted, any other stays.
inline void OrderedBorderVoxelListProcessor::decide(DistancePoint3D* p, bool simple, DistancePoint3DList& bucket,
                                                    std::size_t& w, std::int32_t& passDeleted, bool useSettled)
{
  if (simple)
  {
    volume->setVoxel(p->x, p->y, p->z, 0);
    voxelChanged(p->x, p->y, p->z);
    ++passDeleted;
    ++deletedCount;
  }
  else
  {
    bucket[w++] = p;
    if (useSettled)
      settle(p->x, p->y, p->z);
  }
}

// R = the remaining points of buckets 0 to 1791, then K; empties both.
// Answers whether another round follows (this one deleted something).
bool OrderedBorderVoxelListProcessor::rebuild(DistancePoint3DList* remaining, std::int32_t passDeleted)
{
  remaining->clear();
  for (int key = 0; key < kBucketCount; ++key)
  {
    remaining->insert(remaining->end(), buckets[key].begin(), buckets[key].end());
    buckets[key].clear();
  }
  remaining->insert(remaining->end(), kept.begin(), kept.end());
  kept.clear();
  return passDeleted != 0;
}

// Asks the memory system for what the distribution will read for (x, y, z):
// the nine rows of its block (the heavy mask, the bricks' loads) and its
// settled bit. The lists visit their voxels in an order that the hardware
// does not foresee, so this hides most of the waiting.
RAMULUS_PREFETCH_HELPER void OrderedBorderVoxelListProcessor::prefetchBlock(int x, int y, int z, bool useSettled) const
{
  if (x >= 1 && y >= 1 && z >= 1 && x < maskLimitX && y < maskLimitY && z < maskLimitZ)
  {
    const std::ptrdiff_t centre = std::ptrdiff_t(z) * maskPlane + std::ptrdiff_t(y) * maskRow + x;
    for (std::ptrdiff_t dz : {-maskPlane, std::ptrdiff_t(0), maskPlane})
      for (std::ptrdiff_t dy : {-maskRow, std::ptrdiff_t(0), maskRow})
        __builtin_prefetch(maskData + centre + dz + dy - 1);
    if (useSettled)
      bricks.prefetchBrick(x, y, z);
  }
}

// What the distribution does with q (the volume as it is now): kSettled for
// a settled voxel, kNotSimple when the default test fails, else its bucket.
// Reads the volume and the settled bits; writes only brick loads, which
// give the same bricks whichever thread makes them (see ObjectBricks).
inline short OrderedBorderVoxelListProcessor::classify(const MaskItem& q, bool useSettled, bool useBricks)
{
  if (useSettled && isSettled(q.x, q.y, q.z))
    return kSettled;
  std::uint32_t objects, heavy;
  if (useBricks)
  {
    // Loads the bricks that the deletion will read too.
    bricks.ensure(q.x, q.y, q.z);
    objects = bricks.mask(q.x, q.y, q.z);
    if (!topologybits::simple(objects))
      return kNotSimple;
    std::uint32_t fromBytes;
    masksOf(q.x, q.y, q.z, fromBytes, heavy);
  }
  else
  {
    masksOf(q.x, q.y, q.z, objects, heavy);
    if (!topologybits::simple(objects))
      return kNotSimple;
  }
  const int count = topologybits::count(objects);
  const int bits = topologybits::borderDirections(objects, heavy);
  return short(manyNeighboursFirst ? bits + 64 * (count + 1) : bits + 64 * (25 - count));
}

// classify for every item, into its code. Nothing changes the volume or the
// settled bits meanwhile, so the answers do not depend on the order in which
// the items are asked: long lists are split among threads, with the same
// codes for any number of them.
void OrderedBorderVoxelListProcessor::classifyAll(std::vector<MaskItem>& items, bool useSettled, bool useBricks)
{
  const auto range = [&](std::size_t begin, std::size_t end) {
    constexpr std::size_t kBlocksAhead = 12;
    for (std::size_t r = begin; r < end; ++r)
    {
      if (r + kBlocksAhead < end)
        prefetchBlock(items[r + kBlocksAhead].x, items[r + kBlocksAhead].y, items[r + kBlocksAhead].z, useSettled);
      items[r].code = classify(items[r], useSettled, useBricks);
    }
  };
  // Below this many the threads' start costs more than they save.
  constexpr std::size_t kParallelMinimum = 4096, kGrain = 1024;
  if (items.size() < kParallelMinimum)
    range(0, items.size());
  else
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, items.size(), kGrain),
                      [&](const tbb::blocked_range<std::size_t>& r) { range(r.begin(), r.end()); });
}

// The ordered deletion with the default tests, run on bit masks: the same
// buckets, orders and answers as the general form below. It works on copies
// of the candidates' coordinates (MaskItem), so that the rounds read no
// record; the records are only gathered at the start and listed at the end.
DistancePoint3DList* OrderedBorderVoxelListProcessor::processWithMasks(DistancePoint3DList* remaining, bool useSettled)
{
  const zorvIpPicDescriptor* pic = volume->getPic();
  maskData = static_cast<unsigned char*>(pic->data);
  maskRow = std::ptrdiff_t(volume->getSizeX());
  maskPlane = maskRow * std::ptrdiff_t(volume->getSizeY());
  maskLimitX = int(volume->getSizeX()) - 1;
  maskLimitY = int(volume->getSizeY()) - 1;
  maskLimitZ = int(volume->getSizeZ()) - 1;
  std::vector<MaskItem>& items = maskItems;
  items.clear();
  items.reserve(remaining->size());
  bool allInside = true;
  {
    const DistancePoint3DList& list = *remaining;
    const int nx = int(volume->getSizeX()), ny = int(volume->getSizeY()), nz = int(volume->getSizeZ());
    constexpr std::size_t kAhead = 16;
    for (std::size_t r = 0; r < list.size(); ++r)
    {
      if (r + kAhead < list.size())
        __builtin_prefetch(list[r + kAhead]);
      DistancePoint3D* p = list[r];
      items.push_back(MaskItem{p, p->x, p->y, p->z, kNotSimple});
      allInside = allInside && p->x >= 0 && p->y >= 0 && p->z >= 0 && p->x < nx && p->y < ny && p->z < nz;
    }
  }
  // The object masks come from a bit copy of the volume loaded in this call
  // (see ObjectBricks), which covers the volume only; the heavy mask, needed
  // only for the key of a simple voxel, from the bytes.
  const bool useBricks = allInside && bricks.begin(maskData, int(volume->getSizeX()), int(volume->getSizeY()),
                                                   int(volume->getSizeZ()));
  const auto objectsOf = [&](const MaskItem& q) {
    std::uint32_t objects, heavy;
    if (useBricks)
      objects = bricks.mask(q.x, q.y, q.z);
    else
      masksOf(q.x, q.y, q.z, objects, heavy);
    return objects;
  };

  for (;;)
  {
    std::int32_t passDeleted = 0;
    // Distribution: what each candidate's test answers is found first (in
    // parallel for long lists; it only reads), then the candidates go to
    // their buckets or to K in their order.
    classifyAll(items, useSettled, useBricks);
    for (const MaskItem& q : items)
    {
      if (q.code >= 0)
        itemBuckets[q.code].push_back(q);
      else
      {
        keptItems.push_back(q);
        if (q.code == kNotSimple && useSettled)
          settle(q.x, q.y, q.z);
      }
    }
    // Deletion, highest key first; a cursor runs ahead over the buckets in
    // deletion order (positions ahead are not touched before it gets there)
    // and prefetches the words their masks read.
    struct Cursor
    {
      std::vector<MaskItem>* buckets;
      int key = kBucketCount - 1;
      std::size_t index = 0;
      const MaskItem* next()
      {
        while (key >= 0 && index >= buckets[key].size())
        {
          --key;
          index = 0;
        }
        return key < 0 ? nullptr : &buckets[key][index++];
      }
    };
    Cursor ahead{itemBuckets.get()};
    const auto prefetchMasks = [&](const MaskItem* q) RAMULUS_PREFETCH_LAMBDA {
      if (q == nullptr)
        return;
      if (useBricks)
      {
        bricks.prefetch(q->x, q->y, q->z);
        // Nearly every entry is deleted: its byte will be written. (Without
        // this the stores wait for their lines, which the threads of the
        // distribution last read, and hold up the loop.)
        __builtin_prefetch(maskData + (std::ptrdiff_t(q->z) * maskPlane + std::ptrdiff_t(q->y) * maskRow + q->x), 1);
      }
      else
        prefetchBlock(q->x, q->y, q->z, false);
    };
    for (int i = 0; i < 12; ++i)
      prefetchMasks(ahead.next());
    for (int key = kBucketCount - 1; key >= 0; --key)
    {
      std::vector<MaskItem>& bucket = itemBuckets[key];
      if (bucket.empty())
        continue;
      std::size_t w = 0;
      for (std::size_t r = 0; r < bucket.size(); ++r)
      {
        prefetchMasks(ahead.next());
        const MaskItem q = bucket[r];
        if (topologybits::simple(objectsOf(q)))
        {
          volume->setVoxel(q.x, q.y, q.z, 0);
          voxelChanged(q.x, q.y, q.z);
          if (useBricks)
            bricks.clear(q.x, q.y, q.z);
          ++passDeleted;
          ++deletedCount;
        }
        else
        {
          bucket[w++] = q;
          if (useSettled)
            settle(q.x, q.y, q.z);
        }
      }
      bucket.resize(w);
    }
    // R = the remaining points of buckets 0 to 1791, then K.
    items.clear();
    for (int key = 0; key < kBucketCount; ++key)
    {
      items.insert(items.end(), itemBuckets[key].begin(), itemBuckets[key].end());
      itemBuckets[key].clear();
    }
    items.insert(items.end(), keptItems.begin(), keptItems.end());
    keptItems.clear();
    if (passDeleted == 0)
      break;
  }
  remaining->clear();
  for (const MaskItem& q : items)
    remaining->push_back(q.point);
  items.clear();
  return remaining;
}

DistancePoint3DList* OrderedBorderVoxelListProcessor::process(DistancePoint3DList* candidates)
{
  if (candidates == nullptr)
    return nullptr;
  deletedCount = 0;
  DistancePoint3DList* remaining = new DistancePoint3DList(*candidates);
  const bool useSettled = settledUsable();
  // The mask form answers for exactly the default evaluators (not for
  // subclasses of them, which may answer otherwise), and takes what lies
  // outside the volume for background.
  if (defaultSimpleTest() && borderTypeEvaluator != nullptr && volume->getOutsideValue() == 0 &&
      typeid(*borderTypeEvaluator) == typeid(SelleBorderTypeEvaluator) && volume->getPic() != nullptr &&
      volume->getPic()->data != nullptr)
    return processWithMasks(remaining, useSettled);
  unsigned char n[26];
  for (;;)
  {
    std::int32_t passDeleted = 0;
    // Distribution. (Records are plain DistancePoint3D, so their coordinates
    // are read directly.)
    for (DistancePoint3D* p : *remaining)
    {
      if (useSettled && isSettled(p->x, p->y, p->z))
      {
        kept.push_back(p);
        continue;
      }
      getNeighbourhood(volume, p->x, p->y, p->z, n);
      if (simplePointEvaluator->isSimple(n))
        buckets[orderingKey(n)].push_back(p);
      else
      {
        kept.push_back(p);
        if (useSettled)
          settle(p->x, p->y, p->z);
      }
    }
    // Deletion, highest key first; the volume changes as we go, so every
    // point is tested again.
    for (int key = kBucketCount - 1; key >= 0; --key)
    {
      DistancePoint3DList& bucket = buckets[key];
      std::size_t w = 0;
      for (std::size_t r = 0; r < bucket.size(); ++r)
      {
        DistancePoint3D* p = bucket[r];
        getNeighbourhood(volume, p->x, p->y, p->z, n);
        decide(p, simplePointEvaluator->isSimple(n), bucket, w, passDeleted, useSettled);
      }
      bucket.resize(w);
    }
    if (!rebuild(remaining, passDeleted))
      break;
  }
  return remaining;
}
