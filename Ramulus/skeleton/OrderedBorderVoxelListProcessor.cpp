#include "skeleton/OrderedBorderVoxelListProcessor.h"

#include "skeleton/Neighbourhood.h"
#include "skeleton/SelleBorderTypeEvaluator.h"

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

DistancePoint3DList* OrderedBorderVoxelListProcessor::process(DistancePoint3DList* candidates)
{
  if (candidates == nullptr)
    return nullptr;
  deletedCount = 0;
  DistancePoint3DList* remaining = new DistancePoint3DList(*candidates);
  unsigned char n[26];
  for (;;)
  {
    std::int32_t passDeleted = 0;
    // Distribution. (Records are plain DistancePoint3D, so their coordinates
    // are read directly.)
    for (DistancePoint3D* p : *remaining)
    {
      getNeighbourhood(volume, p->x, p->y, p->z, n);
      if (simplePointEvaluator->isSimple(n))
        buckets[orderingKey(n)].push_back(p);
      else
        kept.push_back(p);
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
        if (simplePointEvaluator->isSimple(n))
        {
          volume->setVoxel(p->getX(), p->getY(), p->getZ(), 0);
          ++passDeleted;
          ++deletedCount;
        }
        else
          bucket[w++] = p;
      }
      bucket.resize(w);
    }
    // Rebuild.
    remaining->clear();
    for (int key = 0; key < kBucketCount; ++key)
    {
      remaining->insert(remaining->end(), buckets[key].begin(), buckets[key].end());
      buckets[key].clear();
    }
    remaining->insert(remaining->end(), kept.begin(), kept.end());
    kept.clear();
    if (passDeleted == 0)
      break;
  }
  return remaining;
}
