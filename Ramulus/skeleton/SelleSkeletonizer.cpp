#include "skeleton/SelleSkeletonizer.h"

#include "skeleton/CleaningSelleSkeletonizer.h"
#include "skeleton/FirstBorderScan.h"
#include "skeleton/OrderedBorderVoxelListProcessor.h"
#include "skeleton/OrderedSeek.h"

#include <tbb/parallel_pipeline.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iostream>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <vector>

namespace
{

constexpr std::size_t kNoEntry = ~std::size_t(0);

// The planes of one slab of the new layer (see addNewLayerOrdered), and the
// slabs in flight in its pipeline, each with a scratch of its own: they also
// bound the threads that build slabs at once (more gain little, the slabs
// are short work). The pipeline runs in the caller's arena, so TBB's
// global_control limits it like every other parallel step.
constexpr int kLayerSlabPlanes = 4;
constexpr std::size_t kLayerTokens = 6;

// Whether the 64 bytes at p are all 0.
inline bool allZero64(const unsigned char* p)
{
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
  std::uint64_t w[8];
  std::memcpy(w, p, 64);
  return (w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0;
#endif
}

// A voxel as z, y, x in 16 bits each: ascending numbers are ascending voxels.
inline std::uint64_t voxelOrder(short x, short y, short z)
{
  return (std::uint64_t(std::uint16_t(z)) << 32) | (std::uint64_t(std::uint16_t(y)) << 16) |
         std::uint64_t(std::uint16_t(x));
}

// Sorts records by their voxel numbers (first), keeping the order of equal
// numbers: the ascending runs are found and merged pairwise. The processor
// returns the survivors as a few hundred such runs (its buckets and the
// voxels it kept, each in the order of its candidates).
void sortNumbered(std::vector<std::pair<std::uint64_t, DistancePoint3D*>>& items)
{
  const std::size_t n = items.size();
  std::vector<std::size_t> bounds{0};
  for (std::size_t i = 1; i < n; ++i)
    if (items[i].first < items[i - 1].first)
      bounds.push_back(i);
  bounds.push_back(n);
  if (bounds.size() <= 2)
    return;
  const auto before = [](const std::pair<std::uint64_t, DistancePoint3D*>& a,
                         const std::pair<std::uint64_t, DistancePoint3D*>& b) { return a.first < b.first; };
  std::vector<std::pair<std::uint64_t, DistancePoint3D*>> buffer(n);
  std::vector<std::size_t> merged;
  while (bounds.size() > 2)
  {
    merged.assign(1, 0);
    std::size_t j = 0;
    for (; j + 2 < bounds.size(); j += 2)
    {
      std::merge(items.begin() + std::ptrdiff_t(bounds[j]), items.begin() + std::ptrdiff_t(bounds[j + 1]),
                 items.begin() + std::ptrdiff_t(bounds[j + 1]), items.begin() + std::ptrdiff_t(bounds[j + 2]),
                 buffer.begin() + std::ptrdiff_t(bounds[j]), before);
      merged.push_back(bounds[j + 2]);
    }
    if (j + 1 < bounds.size())
    {
      // An odd run left over.
      std::copy(items.begin() + std::ptrdiff_t(bounds[j]), items.begin() + std::ptrdiff_t(bounds[j + 1]),
                buffer.begin() + std::ptrdiff_t(bounds[j]));
      merged.push_back(bounds[j + 1]);
    }
    items.swap(buffer);
    bounds.swap(merged);
  }
}


} // namespace

SelleSkeletonizer::SelleSkeletonizer(zorvIpPicDescriptor* inputImage, bool manyNeighboursFirst,
                                     bool withoutDistanceField)
    : Skeletonizer(inputImage, manyNeighboursFirst, withoutDistanceField), iteration(1), minVoxelSize(1.0f),
      border(new BorderVoxelHashMap()), previousBorder(nullptr), currentBorder(), deferredBorder(),
      skeletalVoxels(nullptr), skeletalVoxelList(nullptr)
{
  updateMinVoxelSize();
}

SelleSkeletonizer::~SelleSkeletonizer()
{
  if (previousBorder != nullptr)
  {
    // Records in both maps are destroyed once, through previousBorder.
    for (BorderVoxelHashMap::iterator it = previousBorder->begin(); it != previousBorder->end();)
    {
      DistancePoint3D* p = *it;
      border->erase(p->getX(), p->getY(), p->getZ());
      it = previousBorder->erase(it);
      records.destroy(p);
    }
  }
  destroyBorderRecords();
  delete border;
  delete previousBorder;
  delete skeletalVoxels;
  delete skeletalVoxelList;
  currentBorder.clear();
  deferredBorder.clear();
}

void SelleSkeletonizer::destroyBorderRecords()
{
  for (BorderVoxelHashMap::iterator it = border->begin(); it != border->end(); ++it)
    records.destroy(*it);
  delete border;
  border = new BorderVoxelHashMap();
}

void SelleSkeletonizer::updateMinVoxelSize()
{
  switch (volume->getVoxelSizeOrder())
  {
  case 0:
  case 1:
    minVoxelSize = volume->getVoxelSizeX();
    break;
  case 2:
  case 3:
    minVoxelSize = volume->getVoxelSizeY();
    break;
  case 4:
  case 5:
    minVoxelSize = volume->getVoxelSizeZ();
    break;
  default:
    break;
  }
}

void SelleSkeletonizer::setVolumeVoxelSizeX(float size)
{
  volume->setVoxelSizeX(size);
  updateMinVoxelSize();
}

void SelleSkeletonizer::setVolumeVoxelSizeY(float size)
{
  volume->setVoxelSizeY(size);
  updateMinVoxelSize();
}

void SelleSkeletonizer::setVolumeVoxelSizeZ(float size)
{
  volume->setVoxelSizeZ(size);
  updateMinVoxelSize();
}

std::list<DistancePoint3D*>* SelleSkeletonizer::getSkeletalVoxels()
{
  if (skeletalVoxels == nullptr)
    return nullptr;
  if (skeletalVoxelList == nullptr)
    skeletalVoxelList = new std::list<DistancePoint3D*>(skeletalVoxels->begin(), skeletalVoxels->end());
  return skeletalVoxelList;
}

void SelleSkeletonizer::skeletalVoxelsChanged()
{
  delete skeletalVoxelList;
  skeletalVoxelList = nullptr;
}

bool SelleSkeletonizer::isBorderVoxel(unsigned char* f)
{
  return f[0] == 0 || f[1] == 0 || f[2] == 0 || f[3] == 0 || f[4] == 0 || f[5] == 0;
}

void SelleSkeletonizer::releaseRecords()
{
  destroyBorderRecords();
  delete skeletalVoxels;
  skeletalVoxels = nullptr;
  skeletalVoxelsChanged();
  currentBorder.clear();
  deferredBorder.clear();
}

void SelleSkeletonizer::startRun()
{
  if (!border->empty() || skeletalVoxels != nullptr)
    releaseRecords();
  // The volume may have changed since an earlier run.
  if (OrderedBorderVoxelListProcessor* ordered = dynamic_cast<OrderedBorderVoxelListProcessor*>(borderVoxelListProcessor))
    ordered->forgetEvaluations();
  iteration = 1;
  init();
}

void SelleSkeletonizer::skeletonize() { runPasses(nullptr); }

void SelleSkeletonizer::runPasses(const std::function<void()>& afterProcessing)
{
  startRun();
  bool flag = false;
  for (;;)
  {
    divideNewBorder();
    processCurrentBorder();
    if (afterProcessing)
      afterProcessing();
    computeNewBorder();
    ++iteration;
    if (borderVoxelListProcessor->getDeletedCount() == 0)
    {
      if (flag)
        break;
      flag = true;
    }
  }
  std::vector<LayerScratch>().swap(layerScratch);
}

void SelleSkeletonizer::processCurrentBorder()
{
  delete skeletalVoxels;
  skeletalVoxels = borderVoxelListProcessor->process(&currentBorder);
  skeletalVoxelsChanged();
}

// The volume is scanned in memory order, skipping background 64 or eight bytes at a
// time; the scan order only decides the order in which border records enter
// the map. With this class's own isBorderVoxel (this class or the cleaning
// one) the voxels are classified on several threads first (FirstBorderScan.h)
// and the records made here in the same order from the marked rows.
void SelleSkeletonizer::init()
{
  zorvIpPicDescriptor* pic = volume->getPic();
  if (pic == nullptr || pic->data == nullptr)
    return;
  unsigned char* data = static_cast<unsigned char*>(pic->data);
  const std::size_t nx = volume->getSizeX(), ny = volume->getSizeY(), nz = volume->getSizeZ();
  const std::size_t count = nx * ny * nz, plane = nx * ny;
  const float sizes[3] = {volume->getVoxelSizeX(), volume->getVoxelSizeY(), volume->getVoxelSizeZ()};
  const int order = volume->getVoxelSizeOrder();
  // A record's vector along each axis (3: none), made as the records' are.
  const auto along = [&sizes](DistancePoint3D* p, int axis) {
    if (axis == 0)
      p->setDistanceX(p->getDistanceX() + sizes[0]);
    else if (axis == 1)
      p->setDistanceY(p->getDistanceY() + sizes[1]);
    else if (axis == 2)
      p->setDistanceZ(p->getDistanceZ() + sizes[2]);
  };
  if (typeid(*this) == typeid(SelleSkeletonizer) || typeid(*this) == typeid(CleaningSelleSkeletonizer))
  {
    float distances[4];
    for (int axis = 0; axis < 4; ++axis)
    {
      DistancePoint3D probe(0, 0, 0, 0.0f, 0.0f, 0.0f);
      along(&probe, axis);
      distances[axis] = probe.getDistance();
    }
    // The field is written during the scan when it is an image of the
    // volume's extents; otherwise through the accessor below.
    zorvIpPicDescriptor* fieldPic = distanceField->getPic();
    float* field = nullptr;
    if (fieldPic != nullptr && fieldPic->data != nullptr && fieldPic->type == ZORV_PIC_FLOAT &&
        fieldPic->bitsPerElement == 32 && fieldPic->dim == 3 && fieldPic->n[0] == nx && fieldPic->n[1] == ny &&
        fieldPic->n[2] == nz)
      field = static_cast<float*>(fieldPic->data);
    const firstborder::Scan scan =
        firstborder::scan(*volume, order, distances, field, count >= firstborder::kThreadedVolumeVoxels);
    DistancePoint3DList marked;
    marked.reserve(scan.borderVoxels);
    firstborder::forEachBorderVoxel(data, nx, ny, nz, scan, [&](short x, short y, short z, int axis) {
      DistancePoint3D* p = records.create(x, y, z);
      along(p, axis);
      marked.push_back(p);
      if (field == nullptr)
        distanceField->setVoxel(x, y, z, p->getDistance());
    });
    border->insertAll(marked);
    return;
  }
  unsigned char f[6];
  // The border records in scan order; they enter the map in one step.
  DistancePoint3DList first;
  std::size_t i = 0, rowStart = 0, rowEnd = 0;
  short y = 0, z = 0;
  while (i < count)
  {
    if (i + 64 <= count && allZero64(data + i))
    {
      i += 64;
      continue;
    }
    if (i + 8 <= count)
    {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (word == 0)
      {
        i += 8;
        continue;
      }
    }
    if (data[i] == 0)
    {
      ++i;
      continue;
    }
    if (i >= rowEnd)
    {
      // The row of i (divisions once per row that holds object voxels).
      const std::size_t r = i / nx;
      rowStart = r * nx;
      rowEnd = rowStart + nx;
      y = short(r % ny);
      z = short(r / ny);
    }
    const short x = short(i - rowStart);
    firstborder::faceValues(data, *volume, i, std::size_t(x), std::size_t(y), std::size_t(z), nx, plane,
                            x >= 1 && y >= 1 && z >= 1 && std::size_t(x) + 1 < nx && std::size_t(y) + 1 < ny &&
                                std::size_t(z) + 1 < nz,
                            f);
    if (!isBorderVoxel(f))
    {
      data[i] = 3;
      ++i;
      continue;
    }
    DistancePoint3D* p = records.create(x, y, z);
    along(p, firstborder::touchingAxis(order, f));
    first.push_back(p);
    data[i] = 1;
    distanceField->setVoxel(x, y, z, p->getDistance());
    ++i;
  }
  border->insertAll(first);
}

void SelleSkeletonizer::divideNewBorder()
{
  currentBorder.clear();
  deferredBorder.clear();
  const float threshold = float(iteration) * minVoxelSize;
  border->forEachPoint([this, threshold](DistancePoint3D* p) {
    if (p->getDistance() <= threshold)
      currentBorder.push_back(p);
    else
      deferredBorder.push_back(p);
  });
}

void SelleSkeletonizer::candidate(const DistancePoint3D* q, short x, short y, short z, float& cx, float& cy,
                                  float& cz, float& squared) const
{
  // Records are plain DistancePoint3D (no overridden getters), so their
  // coordinates are read directly.
  BorderVector c;
  candidateFrom(BorderVector{q->getDistanceX(), q->getDistanceY(), q->getDistanceZ(), 0.0f}, q->x, q->y, q->z, x, y,
                z, c);
  cx = c.x;
  cy = c.y;
  cz = c.z;
  squared = c.squared;
}

void SelleSkeletonizer::candidateFrom(const BorderVector& v, short qx, short qy, short qz, short x, short y, short z,
                                      BorderVector& c) const
{
  // The steps are rounded before the sums (no fused multiply-add), so the
  // vectors are the same bits on every machine.
  const volatile float stepX = float(std::abs(int(qx) - int(x))) * volume->getVoxelSizeX();
  const volatile float stepY = float(std::abs(int(qy) - int(y))) * volume->getVoxelSizeY();
  const volatile float stepZ = float(std::abs(int(qz) - int(z))) * volume->getVoxelSizeZ();
  c.x = v.x + stepX;
  c.y = v.y + stepY;
  c.z = v.z + stepZ;
  c.squared = DistancePoint3D::squaredLength(c.x, c.y, c.z);
}

// Of the six face neighbours (x - 1, x + 1, y - 1, y + 1, z - 1, z + 1),
// those for which `probe(k, nx, ny, nz, c)` answers true (a record of the
// previous border, c its candidate vector towards (x, y, z)), the one with
// the shortest candidate, the first kept on ties: its direction k and its
// candidate in `best`; -1 with the message when there is none.
template <class Probe> int SelleSkeletonizer::nearestFace(short x, short y, short z, Probe probe, BorderVector& best) const
{
  const short neighbours[6][3] = {{short(x - 1), y, z}, {short(x + 1), y, z}, {x, short(y - 1), z},
                                  {x, short(y + 1), z}, {x, y, short(z - 1)}, {x, y, short(z + 1)}};
  int bestK = -1;
  best = BorderVector{0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 6; ++k)
  {
    const short* n = neighbours[k];
    BorderVector c;
    if (!probe(k, n[0], n[1], n[2], c))
      continue;
    if (bestK < 0 || c.squared < best.squared)
    {
      bestK = k;
      best = c;
    }
  }
  if (bestK < 0)
    std::cout << "Error in Selle Skeletonizer::getNextNeighbour(...): Point has no neighbours!" << std::endl;
  return bestK;
}

DistancePoint3D* SelleSkeletonizer::getNextDistancePoint3D(short x, short y, short z)
{
  unsigned char values[6] = {3, 3, 3, 3, 3, 3};
  if (previousBorder != nullptr)
    faceValues(x, y, z, values);
  DistancePoint3D* found[6];
  BorderVector best;
  const int k = nearestFace(x, y, z, [&](int d, short nx, short ny, short nz, BorderVector& c) {
    // A voxel that still holds 3 has never been on a border.
    DistancePoint3D* q = values[d] == 3 ? nullptr : previousBorder->lookup(nx, ny, nz);
    if (q == nullptr)
      return false;
    found[d] = q;
    candidate(q, x, y, z, c.x, c.y, c.z, c.squared);
    return true;
  }, best);
  return k < 0 ? nullptr : found[k];
}

// The volume values of the six face neighbours in the order x - 1, x + 1,
// y - 1, y + 1, z - 1, z + 1 (bounds-checked reads near the faces).
void SelleSkeletonizer::faceValues(short x, short y, short z, unsigned char* values) const
{
  const zorvIpPicDescriptor* pic = volume->getPic();
  const int nx = int(volume->getSizeX()), ny = int(volume->getSizeY()), nz = int(volume->getSizeZ());
  if (pic != nullptr && pic->data != nullptr && x >= 1 && y >= 1 && z >= 1 && x + 1 < nx && y + 1 < ny && z + 1 < nz)
  {
    const std::ptrdiff_t row = nx, plane = std::ptrdiff_t(nx) * ny;
    const unsigned char* c =
        static_cast<const unsigned char*>(pic->data) + (std::ptrdiff_t(z) * plane + std::ptrdiff_t(y) * row + x);
    values[0] = c[-1];
    values[1] = c[1];
    values[2] = c[-row];
    values[3] = c[row];
    values[4] = c[-plane];
    values[5] = c[plane];
    return;
  }
  values[0] = volume->getVoxel(short(x - 1), y, z);
  values[1] = volume->getVoxel(short(x + 1), y, z);
  values[2] = volume->getVoxel(x, short(y - 1), z);
  values[3] = volume->getVoxel(x, short(y + 1), z);
  values[4] = volume->getVoxel(x, y, short(z - 1));
  values[5] = volume->getVoxel(x, y, short(z + 1));
}

// While record r of the list is processed, prefetches the record
// kRecordsAhead places further on and the face-neighbour rows of the one
// kRowsAhead places further on (the lists are walked in voxel order, but
// through pointers to records the hardware cannot follow).
void SelleSkeletonizer::prefetchAhead(const DistancePoint3DList& list, std::size_t r) const
{
  constexpr std::size_t kRecordsAhead = 16, kRowsAhead = 8;
  if (r + kRecordsAhead < list.size())
    __builtin_prefetch(list[r + kRecordsAhead]);
  if (r + kRowsAhead < list.size())
  {
    const zorvIpPicDescriptor* pic = volume->getPic();
    const DistancePoint3D* p = list[r + kRowsAhead];
    // The map slots that the lookups around p use.
    if (previousBorder != nullptr)
      previousBorder->prefetchHome(p->x, p->y, p->z);
    if (pic == nullptr || pic->data == nullptr)
      return;
    const std::size_t nx = volume->getSizeX(), ny = volume->getSizeY(), nz = volume->getSizeZ();
    const std::size_t x = std::uint16_t(p->x), y = std::uint16_t(p->y), z = std::uint16_t(p->z);
    if (x >= nx || y < 1 || z < 1 || y + 1 >= ny || z + 1 >= nz)
      return;
    const unsigned char* c = static_cast<const unsigned char*>(pic->data) + ((z * ny + y) * nx + x);
    const std::size_t plane = nx * ny;
    __builtin_prefetch(c);
    __builtin_prefetch(c - nx);
    __builtin_prefetch(c + nx);
    __builtin_prefetch(c - plane);
    __builtin_prefetch(c + plane);
  }
}

// getNextDistancePoint3D through one ordered lookup per face direction (in
// its order x - 1, x + 1, y - 1, y + 1, z - 1, z + 1) and the vectors of
// previousEntries: the voxels asked come in ascending order, so each
// direction's neighbours do too. Outside the volume there is no record.
// Answers whether there is a nearest one: its candidate in `best`, its
// position in `position`.
bool SelleSkeletonizer::nearestInPrevious(PreviousCursor* cursors, short x, short y, short z, BorderVector& best,
                                          std::size_t& position) const
{
  const int limit[3] = {int(volume->getSizeX()), int(volume->getSizeY()), int(volume->getSizeZ())};
  std::size_t found[6];
  const int k = nearestFace(x, y, z, [&](int d, short nx, short ny, short nz, BorderVector& c) {
    const int axis = d / 2, n = axis == 0 ? nx : (axis == 1 ? ny : nz);
    if (n < 0 || n >= limit[axis])
      return false;
    const std::size_t i = previousAt(cursors[d], nx, ny, nz);
    if (i == kNoEntry)
      return false;
    found[d] = i;
    candidateFrom(previousEntries[i].vector, nx, ny, nz, x, y, z, c);
    return true;
  }, best);
  if (k < 0)
    return false;
  position = found[k];
  return true;
}

std::size_t SelleSkeletonizer::previousAt(PreviousCursor& cursor, short x, short y, short z) const
{
  const std::uint64_t wanted = voxelOrder(x, y, z);
  const PreviousEntry* e = previousEntries.data();
  const std::size_t n = previousEntries.size();
  cursor.position = seekOrdered([e](std::size_t i) { return e[i].order; }, n, cursor.position, wanted);
  return cursor.position < n && e[cursor.position].order == wanted ? cursor.position : kNoEntry;
}

// Calls f(k, nx, ny, nz) for every face neighbour (direction k as in
// nearestFace) of a currentBorder voxel that held 3 (unreached) when that
// voxel's six values were read, in list order and direction order.
template <class F> void SelleSkeletonizer::forEachUnreachedNeighbour(F f)
{
  for (std::size_t r = 0; r < currentBorder.size(); ++r)
  {
    prefetchAhead(currentBorder, r);
    const DistancePoint3D* p = currentBorder[r];
    const short x = p->x, y = p->y, z = p->z;
    const short neighbours[6][3] = {{short(x - 1), y, z}, {short(x + 1), y, z}, {x, short(y - 1), z},
                                    {x, short(y + 1), z}, {x, y, short(z - 1)}, {x, y, short(z + 1)}};
    unsigned char values[6];
    faceValues(x, y, z, values);
    for (int k = 0; k < 6; ++k)
      if (values[k] == 3)
        f(k, neighbours[k][0], neighbours[k][1], neighbours[k][2]);
  }
}

void SelleSkeletonizer::computeNewBorder()
{
  previousBorder = border;
  border = new BorderVoxelHashMap();
  // With this class's own steps (no overridden getNextDistancePoint3D or
  // init), the previous border is read by ordered walks instead of hash
  // lookups: the same records, found in the same order.
  const bool ordered = typeid(*this) == typeid(SelleSkeletonizer) || typeid(*this) == typeid(CleaningSelleSkeletonizer);
  // The records of the next border: deferred voxels, survivors, new layer
  // (in the ordered form merged into ascending order). They enter the map in
  // one sorted step.
  DistancePoint3DList next;
  next.reserve(previousBorder->size() + currentBorder.size());

  // Deferred voxels may shorten their vector through the previous layer
  // (in list order: a shortened vector is what the later voxels see).
  if (ordered)
    shortenDeferredOrdered(next);
  else
    for (std::size_t r = 0; r < deferredBorder.size(); ++r)
    {
      DistancePoint3D* p = deferredBorder[r];
      prefetchAhead(deferredBorder, r);
      DistancePoint3D* q = getNextDistancePoint3D(p->getX(), p->getY(), p->getZ());
      if (q != nullptr && p->getSquaredDistance() > q->getSquaredDistance())
      {
        float cx, cy, cz, squared;
        candidate(q, p->getX(), p->getY(), p->getZ(), cx, cy, cz, squared);
        if (p->getSquaredDistance() > squared)
        {
          p->setDistanceXYZ(cx, cy, cz);
          distanceField->setVoxel(p->getX(), p->getY(), p->getZ(), p->getDistance());
        }
      }
      next.push_back(p);
    }

  // Survivors of this pass.
  if (ordered)
  {
    // The three parts in ascending order, merged, so that the map needs no
    // sort (the parts hold different voxels; were one voxel in two, the
    // deferred record would come first, then the survivor, then the new one).
    // The survivors are sorted by their voxel numbers, read once each.
    std::vector<std::pair<std::uint64_t, DistancePoint3D*>> survivors;
    if (skeletalVoxels != nullptr)
    {
      survivors.reserve(skeletalVoxels->size());
      for (DistancePoint3D* p : *skeletalVoxels)
        survivors.emplace_back(voxelOrder(p->x, p->y, p->z), p);
    }
    sortNumbered(survivors);
    // The next layer: unreached object voxels next to this pass's voxels.
    DistancePoint3DList deferred, layer;
    deferred.swap(next);
    addNewLayerOrdered(layer);
    next.reserve(deferred.size() + survivors.size() + layer.size());
    const auto order = [](const DistancePoint3D* p) { return voxelOrder(p->x, p->y, p->z); };
    constexpr std::uint64_t kBehind = ~std::uint64_t(0);
    std::size_t d = 0, s = 0, l = 0;
    std::uint64_t dKey = deferred.empty() ? kBehind : order(deferred[0]);
    std::uint64_t sKey = survivors.empty() ? kBehind : survivors[0].first;
    std::uint64_t lKey = layer.empty() ? kBehind : order(layer[0]);
    while (d < deferred.size() || s < survivors.size() || l < layer.size())
    {
      if (d < deferred.size() && dKey <= sKey && dKey <= lKey)
      {
        next.push_back(deferred[d]);
        dKey = ++d < deferred.size() ? order(deferred[d]) : kBehind;
      }
      else if (s < survivors.size() && sKey <= lKey)
      {
        next.push_back(survivors[s].second);
        sKey = ++s < survivors.size() ? survivors[s].first : kBehind;
      }
      else
      {
        next.push_back(layer[l]);
        lKey = ++l < layer.size() ? order(layer[l]) : kBehind;
      }
    }
  }
  else
  {
    if (skeletalVoxels != nullptr)
      next.insert(next.end(), skeletalVoxels->begin(), skeletalVoxels->end());
    // The next layer: unreached object voxels next to this pass's voxels.
    forEachUnreachedNeighbour([this, &next](int, short x, short y, short z) {
      // Read again: the steps for an earlier neighbour may have reached it.
      if (volume->getVoxel(x, y, z) != 3)
        return;
      DistancePoint3D* record = records.create(x, y, z);
      DistancePoint3D* q = getNextDistancePoint3D(x, y, z);
      if (q != nullptr)
      {
        float cx, cy, cz, squared;
        candidate(q, x, y, z, cx, cy, cz, squared);
        record->setDistanceXYZ(cx, cy, cz);
      }
      next.push_back(record);
      volume->setVoxel(x, y, z, 1);
      distanceField->setVoxel(x, y, z, record->getDistance());
    });
  }

  border->insertAllOrdered(next);

  // Records now in border leave previousBorder; the others are the records
  // of the voxels deleted in this pass, and are destroyed with the map.
  // Both maps are walked in voxel order, by their voxel numbers (no record
  // is read).
  BorderVoxelHashMap::OrderedLookup inBorder(*border);
  previousBorder->forEachNumbered([this, &inBorder](std::uint64_t number, DistancePoint3D* p) {
    if (inBorder(short(number & 0xFFFFu), short((number >> 16) & 0xFFFFu), short(number >> 32)) != p)
      records.destroy(p);
  });
  delete previousBorder;
  previousBorder = nullptr;
}

// The deferred voxels, for the ordered form of computeNewBorder: the vectors
// of the previous border are copied in map order first (previousEntries), so
// that the choice of the nearest neighbour reads no record; a shortened
// vector is written to the record and to its copy.
void SelleSkeletonizer::shortenDeferredOrdered(DistancePoint3DList& next)
{
  previousEntries.clear();
  if (deferredBorder.empty())
    return;
  previousEntries.reserve(previousBorder->size());
  previousBorder->forEachPoint([this](const DistancePoint3D* p) {
    previousEntries.push_back(PreviousEntry{
        voxelOrder(p->x, p->y, p->z),
        BorderVector{p->getDistanceX(), p->getDistanceY(), p->getDistanceZ(), p->getSquaredDistance()}});
  });
  PreviousCursor cursors[7];
  PreviousCursor& self = cursors[6];
  for (std::size_t r = 0; r < deferredBorder.size(); ++r)
  {
    if (r + 16 < deferredBorder.size())
      __builtin_prefetch(deferredBorder[r + 16]);
    DistancePoint3D* p = deferredBorder[r];
    BorderVector c;
    std::size_t q;
    if (nearestInPrevious(cursors, p->x, p->y, p->z, c, q) &&
        p->getSquaredDistance() > previousEntries[q].vector.squared && p->getSquaredDistance() > c.squared)
    {
      p->setDistanceXYZ(c.x, c.y, c.z);
      distanceField->setVoxel(p->x, p->y, p->z, p->getDistance());
      const std::size_t i = previousAt(self, p->x, p->y, p->z);
      if (i != kNoEntry)
        previousEntries[i].vector =
            BorderVector{p->getDistanceX(), p->getDistanceY(), p->getDistanceZ(), p->getSquaredDistance()};
    }
    next.push_back(p);
  }
}

// The new layer, for the ordered form of computeNewBorder, pushed from the
// previous border instead of pulled by lookups. The candidates of a new voxel
// are its face neighbours in previousBorder, which is currentBorder and
// deferredBorder: so every such voxel offers its candidate vector to each
// face neighbour that holds 3, and the voxels offered something by
// currentBorder are the new layer (the voxels that the general form reaches).
// The layer is built in slabs of kLayerSlabPlanes planes, each from the
// voxels of its planes and of the plane on either side, reading and writing
// the volume and the distance field in its own planes only: so the slabs are
// independent and run in parallel (a few at a time, which bounds the memory
// in flight), and their records are made in slab order, that is in ascending
// voxel order. The result is the same for any number of threads.
void SelleSkeletonizer::addNewLayerOrdered(DistancePoint3DList& next)
{
  if (currentBorder.empty())
    return;
  // The planes that new voxels may lie in.
  const int zBegin = int(currentBorder.front()->z) - 1, zEnd = int(currentBorder.back()->z) + 2;
  const int slabs = (zEnd - zBegin + kLayerSlabPlanes - 1) / kLayerSlabPlanes;
  // Each slab reads the voxels of its planes and of the plane on either side.
  std::vector<LayerWindow> windows(static_cast<std::size_t>(slabs));
  std::size_t most = 0, mostDeferred = 0;
  const auto below = [](const DistancePoint3D* p, int z) { return int(p->z) < z; };
  const auto at = [&below](const DistancePoint3DList& list, int z) {
    return std::size_t(std::lower_bound(list.begin(), list.end(), z, below) - list.begin());
  };
  for (int j = 0; j < slabs; ++j)
  {
    LayerWindow& w = windows[std::size_t(j)];
    w.zFirst = zBegin + j * kLayerSlabPlanes;
    w.zLast = std::min(zEnd, w.zFirst + kLayerSlabPlanes);
    w.current[0] = at(currentBorder, w.zFirst - 1);
    w.current[1] = at(currentBorder, w.zLast + 1);
    w.deferred[0] = at(deferredBorder, w.zFirst - 1);
    w.deferred[1] = at(deferredBorder, w.zLast + 1);
    most = std::max(most, w.current[1] - w.current[0]);
    mostDeferred = std::max(mostDeferred, w.deferred[1] - w.deferred[0]);
  }
  // Every buffer that the threads fill is made here with room for what a
  // slab can hold (a voxel offers to a neighbour at most once per
  // direction; a slab finds at most the voxels of its planes), so that the
  // threads allocate nothing: memory allocated on a thread would stay with
  // that thread's heap. Only the list of the layer may grow on them, past
  // twice the voxels of currentBorder (noise, not vessels).
  const std::size_t slabVoxels = std::size_t(kLayerSlabPlanes) * volume->getSizeX() * volume->getSizeY();
  layerScratch.resize(kLayerTokens);
  for (LayerScratch& scratch : layerScratch)
  {
    for (int k = 0; k < 6; ++k)
    {
      scratch.runs[k].reserve(most);
      scratch.runs[6 + k].reserve(mostDeferred);
    }
    scratch.found.reserve(std::min(6 * most, slabVoxels));
  }
  next.reserve(next.size() + 2 * currentBorder.size() + 4096);
  int slab = 0;
  // Slab j uses the scratch j % kLayerTokens: with kLayerTokens slabs in
  // flight and the last step in slab order, slab j is done before slab
  // j + kLayerTokens starts.
  tbb::parallel_pipeline(
      kLayerTokens,
      tbb::make_filter<void, int>(tbb::filter_mode::serial_in_order,
                                  [&slab, slabs](tbb::flow_control& control) {
                                    if (slab == slabs)
                                      control.stop();
                                    return slab++;
                                  }) &
          tbb::make_filter<int, int>(tbb::filter_mode::parallel,
                                     [this, &windows](int j) {
                                       newLayerSlab(windows[std::size_t(j)],
                                                    layerScratch[std::size_t(j) % kLayerTokens]);
                                       return j;
                                     }) &
          tbb::make_filter<int, void>(tbb::filter_mode::serial_in_order, [this, &next](int j) {
            for (const LayerOffer& o : layerScratch[std::size_t(j) % kLayerTokens].found)
            {
              DistancePoint3D* record =
                  records.create(short(o.order & 0xFFFFu), short((o.order >> 16) & 0xFFFFu), short(o.order >> 32));
              record->setDistanceXYZ(o.vector.x, o.vector.y, o.vector.z);
              next.push_back(record);
            }
          }));
}

// The new voxels of planes [zFirst, zLast) in ascending order, each with the
// best of the candidates offered by its face neighbours in the previous
// border, by the rule of getNextDistancePoint3D (direction order x - 1,
// x + 1, y - 1, y + 1, z - 1, z + 1, the first shortest kept); marks them 1
// and writes their distances. The offers of one list and one direction come
// in ascending order: twelve runs, merged. Reads and writes the volume and
// the field in these planes only.
void SelleSkeletonizer::newLayerSlab(const LayerWindow& window, LayerScratch& scratch)
{
  const int zFirst = window.zFirst, zLast = window.zLast;
  std::vector<LayerOffer>& out = scratch.found;
  out.clear();
  // runs[k] (runs[6 + k] from deferredBorder): offers to the neighbour in
  // direction k, which sees the offering voxel in direction k ^ 1.
  std::vector<LayerOffer>* runs = scratch.runs;
  for (int r = 0; r < 12; ++r)
    runs[r].clear();
  const zorvIpPicDescriptor* pic = volume->getPic();
  const unsigned char* data = pic != nullptr ? static_cast<const unsigned char*>(pic->data) : nullptr;
  const int sizeX = int(volume->getSizeX()), sizeY = int(volume->getSizeY()), sizeZ = int(volume->getSizeZ());
  const std::ptrdiff_t row = sizeX, plane = std::ptrdiff_t(sizeX) * sizeY;
  const std::ptrdiff_t step[6] = {-1, 1, -row, row, -plane, plane};
  const short dx[6] = {-1, 1, 0, 0, 0, 0}, dy[6] = {0, 0, -1, 1, 0, 0}, dz[6] = {0, 0, 0, 0, -1, 1};
  const auto offer = [&](const DistancePoint3DList& list, const std::size_t* range, int first) {
    for (std::size_t r = range[0]; r < range[1]; ++r)
    {
      prefetchAhead(list, r);
      const DistancePoint3D* p = list[r];
      const short x = p->x, y = p->y, z = p->z;
      const bool interior = data != nullptr && x >= 1 && y >= 1 && z >= 1 && x + 1 < sizeX && y + 1 < sizeY &&
                            z + 1 < sizeZ;
      const unsigned char* c =
          interior ? data + (std::ptrdiff_t(z) * plane + std::ptrdiff_t(y) * row + x) : nullptr;
      const BorderVector v{p->getDistanceX(), p->getDistanceY(), p->getDistanceZ(), 0.0f};
      for (int k = 0; k < 6; ++k)
      {
        const int nz = int(z) + dz[k];
        if (nz < zFirst || nz >= zLast)
          continue;
        const short nx = short(x + dx[k]), ny = short(y + dy[k]);
        if ((interior ? c[step[k]] : volume->getVoxel(nx, ny, short(nz))) != 3)
          continue;
        LayerOffer o;
        o.order = voxelOrder(nx, ny, short(nz));
        candidateFrom(v, x, y, z, nx, ny, short(nz), o.vector);
        runs[first + k].push_back(o);
      }
    }
  };
  offer(currentBorder, window.current, 0);
  offer(deferredBorder, window.deferred, 6);

  // At each step the smallest voxel at the heads of the runs, with its
  // offers by direction.
  std::size_t at[12] = {0};
  int active[12], activeCount = 0;
  for (int r = 0; r < 12; ++r)
    if (!runs[r].empty())
      active[activeCount++] = r;
  while (activeCount > 0)
  {
    std::uint64_t key = ~std::uint64_t(0);
    for (int a = 0; a < activeCount; ++a)
      key = std::min(key, runs[active[a]][at[active[a]]].order);
    const BorderVector* offers[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    bool reached = false;
    for (int a = 0; a < activeCount;)
    {
      const int r = active[a];
      const LayerOffer& o = runs[r][at[r]];
      if (o.order != key)
      {
        ++a;
        continue;
      }
      offers[(r % 6) ^ 1] = &o.vector;
      reached = reached || r < 6;
      if (++at[r] == runs[r].size())
        active[a] = active[--activeCount];
      else
        ++a;
    }
    // Deferred voxels offer to new voxels only.
    if (!reached)
      continue;
    int bestK = -1;
    for (int k = 0; k < 6; ++k)
      if (offers[k] != nullptr && (bestK < 0 || offers[k]->squared < offers[bestK]->squared))
        bestK = k;
    out.push_back(LayerOffer{key, *offers[bestK]});
  }
  for (const LayerOffer& o : out)
  {
    const short x = short(o.order & 0xFFFFu), y = short((o.order >> 16) & 0xFFFFu), z = short(o.order >> 32);
    volume->setVoxel(x, y, z, 1);
    // The length as the record computes it from its vector.
    distanceField->setVoxel(x, y, z, std::sqrt(o.vector.squared));
  }
}
