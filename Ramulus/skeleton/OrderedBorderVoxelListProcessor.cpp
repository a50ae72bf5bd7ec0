#include "skeleton/OrderedBorderVoxelListProcessor.h"

#include "skeleton/Neighbourhood.h"
#include "skeleton/SelleBorderTypeEvaluator.h"
#include "skeleton/SelleSimplePointEvaluator.h"

#include "skeleton/TopologyBits.h"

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

// Words of the settled bits: one bit per voxel and one word to spare.
std::size_t OrderedBorderVoxelListProcessor::settledWords() const { return (voxelCount(volume) + 63) / 64 + 1; }

void OrderedBorderVoxelListProcessor::FreeDeleter::operator()(std::uint64_t* p) const { std::free(p); }

OrderedBorderVoxelListProcessor::OrderedBorderVoxelListProcessor(VolumeAccessor<unsigned char>* volume_,
                                                                 VolumeAccessor<float>* distanceField_,
                                                                 bool manyNeighboursFirst_)
    : BorderVoxelListProcessor(volume_, distanceField_), borderTypeEvaluator(nullptr),
      manyNeighboursFirst(manyNeighboursFirst_)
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

void OrderedBorderVoxelListProcessor::forgetEvaluations()
{
  if (settled)
    std::memset(settled.get(), 0, settledWords() * sizeof(std::uint64_t));
}

void OrderedBorderVoxelListProcessor::voxelChanged(short x, short y, short z)
{
  if (!settled)
    return;
  const int sx = int(volume->getSizeX()), sy = int(volume->getSizeY()), sz = int(volume->getSizeZ());
  if (x >= 1 && y >= 1 && z >= 1 && x <= sx - 2 && y <= sy - 2 && z <= sz - 2)
  {
    // Away from the faces: nine rows of three bits. On a little-endian
    // machine bit i of the words is bit i % 8 of byte i / 8, so each row is
    // cleared in the two bytes it starts in (the allocation has a word to
    // spare).
    const std::size_t row = std::size_t(sx), plane = row * std::size_t(sy);
    const std::size_t first = plane * std::size_t(z) + row * std::size_t(y) + std::size_t(x) - plane - row - 1;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    unsigned char* bytes = reinterpret_cast<unsigned char*>(settled.get());
    const auto clearRow = [bytes](std::size_t start) {
      std::uint16_t pair;
      std::memcpy(&pair, bytes + (start >> 3), 2);
      pair = std::uint16_t(pair & ~(7u << (start & 7)));
      std::memcpy(bytes + (start >> 3), &pair, 2);
    };
#else
    std::uint64_t* bits = settled.get();
    const auto clearRow = [bits](std::size_t start) {
      const unsigned offset = unsigned(start & 63);
      bits[start >> 6] &= ~(std::uint64_t(7) << offset);
      bits[(start >> 6) + 1] &= ~((std::uint64_t(7) >> 1) >> (63 - offset));
    };
#endif
    for (std::size_t p = first; p <= first + 2 * plane; p += plane)
    {
      clearRow(p);
      clearRow(p + row);
      clearRow(p + 2 * row);
    }
    return;
  }
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
      {
        std::size_t i;
        if (voxelIndex(volume, x + dx, y + dy, z + dz, i))
          settled[i >> 6] &= ~(std::uint64_t(1) << (i & 63));
      }
}

// The settled bits are used only with the default simple-point test (any
// other test may answer differently for the same neighbourhood).
bool OrderedBorderVoxelListProcessor::settledUsable()
{
  const SelleSimplePointEvaluator* selle = dynamic_cast<const SelleSimplePointEvaluator*>(simplePointEvaluator);
  if (selle == nullptr || !selle->usesDefaultEvaluators() || volume->getPic() == nullptr || voxelCount(volume) == 0)
    return false;
  if (!settled)
  {
    // Zero pages are mapped lazily: only the pages near object voxels cost.
    settled.reset(static_cast<std::uint64_t*>(std::calloc(settledWords(), sizeof(std::uint64_t))));
  }
  return bool(settled);
}

inline bool OrderedBorderVoxelListProcessor::isSettled(const DistancePoint3D* p) const
{
  std::size_t i;
  return voxelIndex(volume, p->x, p->y, p->z, i) && ((settled[i >> 6] >> (i & 63)) & 1u);
}

inline void OrderedBorderVoxelListProcessor::settle(const DistancePoint3D* p)
{
  std::size_t i;
  if (voxelIndex(volume, p->x, p->y, p->z, i))
    settled[i >> 6] |= std::uint64_t(1) << (i & 63);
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
inline void OrderedBorderVoxelListProcessor::masksOf(const DistancePoint3D* p, std::uint32_t& objects,
                                                     std::uint32_t& heavy)
{
  const int x = p->x, y = p->y, z = p->z;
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
  getNeighbourhood(volume, p->x, p->y, p->z, n);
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
      settle(p);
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

// Asks the memory system for what the masks of p will read: the nine rows
// of its block and its settled bit. The lists visit their voxels in an order
// that the hardware does not foresee, so this hides most of the waiting.
inline void OrderedBorderVoxelListProcessor::prefetchBlock(const DistancePoint3D* p, bool useSettled) const
{
  const int x = p->x, y = p->y, z = p->z;
  if (x >= 1 && y >= 1 && z >= 1 && x < maskLimitX && y < maskLimitY && z < maskLimitZ)
  {
    const std::ptrdiff_t centre = std::ptrdiff_t(z) * maskPlane + std::ptrdiff_t(y) * maskRow + x;
    for (std::ptrdiff_t dz : {-maskPlane, std::ptrdiff_t(0), maskPlane})
      for (std::ptrdiff_t dy : {-maskRow, std::ptrdiff_t(0), maskRow})
        __builtin_prefetch(maskData + centre + dz + dy - 1);
    if (useSettled)
      __builtin_prefetch(settled.get() + (std::size_t(centre) >> 6));
  }
}

// Runs f on every record of the list, prefetching records and blocks ahead.
template <class F>
inline void OrderedBorderVoxelListProcessor::forEachPrefetched(const DistancePoint3DList& list, bool useSettled, F f)
{
  constexpr std::size_t kRecordsAhead = 24, kBlocksAhead = 12;
  const std::size_t n = list.size();
  for (std::size_t r = 0; r < n; ++r)
  {
    if (r + kRecordsAhead < n)
      __builtin_prefetch(list[r + kRecordsAhead]);
    if (r + kBlocksAhead < n)
      prefetchBlock(list[r + kBlocksAhead], useSettled);
    f(r, list[r]);
  }
}

// The ordered deletion with the default tests, run on bit masks: the same
// buckets, orders and answers as the general form below.
DistancePoint3DList* OrderedBorderVoxelListProcessor::processWithMasks(DistancePoint3DList* remaining, bool useSettled)
{
  const zorvIpPicDescriptor* pic = volume->getPic();
  maskData = static_cast<unsigned char*>(pic->data);
  maskRow = std::ptrdiff_t(volume->getSizeX());
  maskPlane = maskRow * std::ptrdiff_t(volume->getSizeY());
  maskLimitX = int(volume->getSizeX()) - 1;
  maskLimitY = int(volume->getSizeY()) - 1;
  maskLimitZ = int(volume->getSizeZ()) - 1;
  for (;;)
  {
    std::int32_t passDeleted = 0;
    forEachPrefetched(*remaining, useSettled, [&](std::size_t, DistancePoint3D* p) {
      if (useSettled && isSettled(p))
      {
        kept.push_back(p);
        return;
      }
      std::uint32_t objects, heavy;
      masksOf(p, objects, heavy);
      if (topologybits::simple(objects))
      {
        const int count = topologybits::count(objects);
        const int bits = topologybits::borderDirections(objects, heavy);
        const int key = manyNeighboursFirst ? bits + 64 * (count + 1) : bits + 64 * (25 - count);
        buckets[key].push_back(p);
      }
      else
      {
        kept.push_back(p);
        if (useSettled)
          settle(p);
      }
    });
    // Two cursors run ahead over the buckets in deletion order (positions
    // ahead of the current one are not touched before it gets there): the
    // far one prefetches records, the near one the blocks they read.
    struct Cursor
    {
      DistancePoint3DList* buckets;
      int key = kBucketCount - 1;
      std::size_t index = 0;
      DistancePoint3D* next()
      {
        while (key >= 0 && index >= buckets[key].size())
        {
          --key;
          index = 0;
        }
        return key < 0 ? nullptr : buckets[key][index++];
      }
    };
    Cursor nearCursor{buckets}, farCursor{buckets};
    for (int i = 0; i < 24; ++i)
      if (DistancePoint3D* q = farCursor.next())
        __builtin_prefetch(q);
    for (int i = 0; i < 12; ++i)
      if (DistancePoint3D* q = nearCursor.next())
        prefetchBlock(q, false);
    for (int key = kBucketCount - 1; key >= 0; --key)
    {
      DistancePoint3DList& bucket = buckets[key];
      if (bucket.empty())
        continue;
      std::size_t w = 0;
      for (std::size_t r = 0; r < bucket.size(); ++r)
      {
        if (DistancePoint3D* q = farCursor.next())
          __builtin_prefetch(q);
        if (DistancePoint3D* q = nearCursor.next())
          prefetchBlock(q, false);
        DistancePoint3D* p = bucket[r];
        std::uint32_t objects, heavy;
        masksOf(p, objects, heavy);
        decide(p, topologybits::simple(objects), bucket, w, passDeleted, useSettled);
      }
      bucket.resize(w);
    }
    if (!rebuild(remaining, passDeleted))
      break;
  }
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
  // subclasses of them, which may answer otherwise).
  const SimplePointEvaluator* sp = simplePointEvaluator;
  if (sp != nullptr && typeid(*sp) == typeid(SelleSimplePointEvaluator) &&
      static_cast<const SelleSimplePointEvaluator*>(sp)->usesDefaultEvaluators() && borderTypeEvaluator != nullptr &&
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
      if (useSettled && isSettled(p))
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
          settle(p);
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
