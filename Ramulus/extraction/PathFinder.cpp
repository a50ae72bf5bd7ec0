#include "extraction/PathFinder.h"

#include "extraction/BranchingCluster.h"
#include "extraction/SkeletonLabels.h"
#include "extraction/VisitableNeighbours.h"
#include "skeleton/BorderVoxelHashMap.h"
#include "skeleton/DistancePoint3D.h"
#include "skeleton/Neighbourhood.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
[[noreturn]] void fail(std::ostream& stream, const char* message)
{
  stream << message << std::endl;
  throw std::runtime_error(message);
}

int countSkeletonNeighbours(const unsigned char* n)
{
  int count = 0;
  for (int i = 0; i < 26; ++i)
    if (n[i] != 0)
      ++count;
  return count;
}

bool fitsShort(int v) { return v >= -32768 && v <= 32767; }
} // namespace

void PathFinder::clearMembers()
{
  volume = nullptr;
  distanceField = nullptr;
  distanceValues = nullptr;
  startPointKnown = false;
  labelAllComponents = false;
  startPoint = Vector3<short>(0, 0, 0);
  componentQueue.clear();
  clusterVector.clear();
  clusterCounter = 0;
  clusterIds.clear();
  visitedIds.clear();
}

PathFinder::PathFinder(VolumeAccessor<unsigned char>* theVolume, VolumeAccessor<float>* theDistanceField,
                       Vector3<short>* start, bool labelAll)
{
  beginConstruction(theVolume, labelAll);
  if (theDistanceField == nullptr)
    fail(std::cerr, "PathFinder::PathFinder(): distanceField == NULL");
  distanceField = theDistanceField;
  finishConstruction(theVolume, start);
}

PathFinder::PathFinder(VolumeAccessor<unsigned char>* theVolume, BorderVoxelHashMap* theDistanceValues,
                       Vector3<short>* start, bool labelAll)
{
  beginConstruction(theVolume, labelAll);
  if (theDistanceValues == nullptr)
    fail(std::cerr, "PathFinder::PathFinder(): distanceValues == NULL");
  distanceValues = theDistanceValues;
  finishConstruction(theVolume, start);
}

void PathFinder::beginConstruction(VolumeAccessor<unsigned char>* theVolume, bool labelAll)
{
  clearMembers();
  labelAllComponents = labelAll;
  if (theVolume == nullptr)
    fail(std::cerr, "PathFinder::PathFinder(): volume == NULL");
  volume = theVolume;
}

void PathFinder::finishConstruction(VolumeAccessor<unsigned char>* theVolume, Vector3<short>* start)
{
  if (start != nullptr)
  {
    startPoint = getNextEdgeVoxel(*start);
    startPointKnown = true;
  }
  labelSkeleton(theVolume);
}

PathFinder::~PathFinder()
{
  for (BranchingCluster* cluster : clusterVector)
    delete cluster;
}

// --- labelling ---------------------------------------------------------------

Vector3<short> PathFinder::getNextEdgeVoxel(Vector3<short> p)
{
  // A voxel qualifies as a start when it is a skeleton voxel with one or two
  // skeleton neighbours (an end or line voxel of the raw skeleton).
  auto qualifies = [this](int x, int y, int z) {
    if (!fitsShort(x) || !fitsShort(y) || !fitsShort(z))
      return false;
    const short sx = static_cast<short>(x), sy = static_cast<short>(y), sz = static_cast<short>(z);
    if (volume->getVoxel(sx, sy, sz) == 0)
      return false;
    unsigned char n[26];
    getNeighbourhood(volume, sx, sy, sz, n);
    const int count = countSkeletonNeighbours(n);
    return count == 1 || count == 2;
  };

  if (qualifies(p.x, p.y, p.z))
    return p;
  // Scans the faces at +r and then -r along axis `fixed` (0 x, 1 y, 2 z) of
  // the cube of radius r around p; of the two other axes the lower-numbered
  // one runs outer. Answers whether a voxel qualified, and that voxel.
  const int centre[3] = {p.x, p.y, p.z};
  auto scanFaces = [&](int fixed, int r, Vector3<short>& found) {
    const int outer = fixed == 0 ? 1 : 0;
    const int inner = fixed == 2 ? 1 : 2;
    int q[3];
    for (int sign = 1; sign >= -1; sign -= 2)
    {
      q[fixed] = centre[fixed] + sign * r;
      for (q[outer] = centre[outer] - r; q[outer] <= centre[outer] + r; ++q[outer])
        for (q[inner] = centre[inner] - r; q[inner] <= centre[inner] + r; ++q[inner])
          if (qualifies(q[0], q[1], q[2]))
          {
            found = Vector3<short>(static_cast<short>(q[0]), static_cast<short>(q[1]), static_cast<short>(q[2]));
            return true;
          }
    }
    return false;
  };
  const long nx = volume->getSizeX(), ny = volume->getSizeY(), nz = volume->getSizeZ();
  for (long r = 1; r < nx || r < ny || r < nz; ++r)
  {
    const int ri = static_cast<int>(r);
    Vector3<short> found(0, 0, 0);
    // Faces z = p.z +- r (x outer, y inner), then y = p.y +- r (x outer, z
    // inner), then x = p.x +- r (y outer, z inner).
    if (scanFaces(2, ri, found) || scanFaces(1, ri, found) || scanFaces(0, ri, found))
      return found;
  }
  fail(std::cout, "Error in PathFinder::getNextEdgeVoxel(): no next neigbour found");
}

void PathFinder::pushComponent(const ComponentSeed& entry)
{
  componentQueue.push_back(entry);
  std::push_heap(componentQueue.begin(), componentQueue.end(), ComponentSeedLess());
}

void PathFinder::labelSkeleton(VolumeAccessor<unsigned char>* skelVol)
{
  if (skelVol == nullptr)
    fail(std::cerr, "SkeletonGraphExtractor::labelSkeleton():  Parameter skelVol = NULL");
  if (startPointKnown)
  {
    labelComponent(skelVol, startPoint);
    markExitPoints(skelVol, startPoint);
    // The start component always ranks first.
    componentQueue.clear();
    pushComponent(ComponentSeed(2147483647, startPoint));
  }
  if (labelAllComponents || !startPointKnown)
  {
    // Every voxel in z, y, x order (x fastest), seeding a component at each
    // voxel still holding 1. That is the memory order of the pixel data, so
    // the scan runs over the bytes directly and skips empty stretches 64 bytes
    // at a time; labelling writes ahead of the scan position, and the scan sees
    // those writes just as a voxel-by-voxel loop would. An accessor without
    // image has extent 0 and nothing to scan.
    const unsigned int nx = skelVol->getSizeX(), ny = skelVol->getSizeY(), nz = skelVol->getSizeZ();
    const zorvIpPicDescriptor* pic = skelVol->getPic();
    if (pic != nullptr && pic->data != nullptr)
    {
      const unsigned char* data = static_cast<const unsigned char*>(pic->data);
      const std::size_t count = static_cast<std::size_t>(nx) * ny * nz;
      std::size_t i = 0;
      while (i < count)
      {
        if (i % 64 == 0 && i + 64 <= count)
        {
          std::uint64_t words[8];
          std::memcpy(words, data + i, sizeof words);
          const std::uint64_t any =
            words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7];
          if (any == 0)
          {
            i += 64;
            continue;
          }
        }
        if (data[i] == UNLABELED)
        {
          const std::size_t row = i / nx;
          const Vector3<short> seed(static_cast<short>(i % nx), static_cast<short>(row % ny),
                                    static_cast<short>(row / ny));
          labelComponent(skelVol, seed);
          markExitPoints(skelVol, seed);
        }
        ++i;
      }
    }
  }
  if (!componentQueue.empty())
  {
    startPointKnown = true;
    startPoint = componentQueue.front().voxel;
  }
}

Vector3<short> PathFinder::labelComponent(VolumeAccessor<unsigned char>* skelVol, const Vector3<short>& seed)
{
  Vector3<short> best = seed;
  float bestDistance = 0.0f;
  int count = 0;
  std::deque<Vector3<short> > fifo(1, seed);
  unsigned char n[26];
  while (!fifo.empty())
  {
    const Vector3<short> v = fifo.front();
    fifo.pop_front();
    if (skelVol->getVoxel(v.x, v.y, v.z) != UNLABELED)
      continue; // reached twice, labelled already
    ++count;
    getNeighbourhood(skelVol, v.x, v.y, v.z, n);
    const int skeletonNeighbours = countSkeletonNeighbours(n);
    for (unsigned short i = 0; i < 26; ++i)
      if (n[i] == UNLABELED)
        fifo.push_back(getVectorFromIndex(v.x, v.y, v.z, i));
    if (skeletonNeighbours >= 3)
    {
      skelVol->setVoxel(v.x, v.y, v.z, BRANCHPOINT);
      continue;
    }
    skelVol->setVoxel(v.x, v.y, v.z, skeletonNeighbours <= 1 ? ENDPOINT : EDGEPOINT);
    const float d = getDistanceValue(v.x, v.y, v.z);
    if (d > bestDistance)
    {
      bestDistance = d;
      best = v;
    }
  }
  pushComponent(ComponentSeed(count, best));
  return best;
}

void PathFinder::markExitPoints(VolumeAccessor<unsigned char>* skelVol, const Vector3<short>& seed)
{
  // Exit marking does not depend on the visiting order; a neighbour that has
  // been visited already is not queued again (it would be skipped anyway).
  ShortVectorToLongMap visited;
  std::deque<Vector3<short> > fifo(1, seed);
  unsigned char n[26];
  while (!fifo.empty())
  {
    const Vector3<short> v = fifo.front();
    fifo.pop_front();
    if (!visited.insert(v, 1))
      continue;
    const unsigned char label = skelVol->getVoxel(v.x, v.y, v.z);
    getNeighbourhood(skelVol, v.x, v.y, v.z, n);
    bool changed = false;
    for (unsigned short i = 0; i < 26; ++i)
    {
      if (n[i] == 0)
        continue;
      if (label != BRANCHPOINT && n[i] == BRANCHPOINT && !changed)
      {
        skelVol->setVoxel(v.x, v.y, v.z, EXITPOINT);
        changed = true;
      }
      const Vector3<short> r = getVectorFromIndex(v.x, v.y, v.z, i);
      if (!visited.hit(r))
        fifo.push_back(r);
    }
  }
}

float PathFinder::getDistanceValue(int x, int y, int z)
{
  const short sx = static_cast<short>(x), sy = static_cast<short>(y), sz = static_cast<short>(z);
  if (distanceField != nullptr)
    return distanceField->getVoxel(sx, sy, sz);
  if (distanceValues != nullptr)
  {
    DistancePoint3D* record = distanceValues->getDistancePoint3D(sx, sy, sz);
    if (record == nullptr)
      fail(std::cerr, "PathFinder::getDistanceValue(): missing distance value");
    return record->getDistance();
  }
  fail(std::cerr, "PathFinder::getDistanceValue(): missing distances");
}

// --- path finding ------------------------------------------------------------

void PathFinder::offer(VisitableNeighbours* answer, const Vector3<short>& r, int idA, int idB) const
{
  int takenBy = -1;
  if (visitedIds.hit(r, &takenBy))
  {
    if (takenBy != idA && takenBy != idB)
      answer->add(r, takenBy);
  }
  else
  {
    answer->add(r, -1);
  }
}

BranchingCluster* PathFinder::clusterOf(const Vector3<short>& branchVoxel)
{
  int id = -1;
  if (clusterIds.hit(branchVoxel, &id))
    return clusterVector[static_cast<std::size_t>(id)];
  return growBranchingCluster(branchVoxel);
}

VisitableNeighbours* PathFinder::getUnvisitedNeighbours(short x, short y, short z, int idA, int idB)
{
  std::unique_ptr<VisitableNeighbours> answer(new VisitableNeighbours());
  const Vector3<short> c(x, y, z);
  const unsigned char label = volume->getVoxel(x, y, z);
  unsigned char n[26];
  getNeighbourhood(volume, x, y, z, n);

  switch (label)
  {
  case UNLABELED:
    fail(std::cerr, "PathFinder::getUnvisitedNeighbours(): unlabeled voxel found");
  case ENDPOINT:
  case EDGEPOINT:
    for (unsigned short i = 0; i < 26; ++i)
    {
      if (n[i] == UNLABELED)
        fail(std::cerr, "PathFinder::getUnvisitedNeighbours():  UNLABELED neighbour of EDGEPOINT or ENDPOINT");
      if (n[i] == BRANCHPOINT)
        fail(std::cerr, "PathFinder::getUnvisitedNeighbours():  BRANCHPOINT neighbour of EDGEPOINT or ENDPOINT");
      if (n[i] >= ENDPOINT && n[i] <= EXITPOINT)
        offer(answer.get(), getVectorFromIndex(x, y, z, i), idA, idB);
    }
    break;
  case EXITPOINT:
    for (unsigned short i = 0; i < 26; ++i)
    {
      if (n[i] == UNLABELED)
        fail(std::cerr, "PathFinder::getUnvisitedNeighbours():  UNLABELED neighbour of EXITPOINT");
      if (n[i] >= ENDPOINT && n[i] <= EXITPOINT)
      {
        offer(answer.get(), getVectorFromIndex(x, y, z, i), idA, idB);
      }
      else if (n[i] == BRANCHPOINT)
      {
        // Enter the branching region only where its reduced cluster joins
        // this exit voxel.
        const Vector3<short> r = getVectorFromIndex(x, y, z, i);
        if (clusterOf(r)->getEdge(c, r) != NO_EDGE)
          offer(answer.get(), r, idA, idB);
      }
    }
    break;
  case BRANCHPOINT:
  {
    int id = -1;
    if (!clusterIds.hit(c, &id))
      fail(std::cerr, "PathFinder::getUnvisitedNeighbours():  BRANCHPOINT without cluster found");
    std::unique_ptr<ShortVectorList> next(clusterVector[static_cast<std::size_t>(id)]->getNeighbours(c));
    for (const Vector3<short>& r : *next)
      offer(answer.get(), r, idA, idB);
    break;
  }
  default:
    fail(std::cerr, "PathFinder::getUnvisitedNeighbours():  unknown data in volume");
  }
  return answer.release();
}

void PathFinder::markVisited(const Vector3<short>& voxel, int id) { visitedIds.insert(voxel, id); }

BranchingCluster* PathFinder::growBranchingCluster(const Vector3<short>& p)
{
  if (volume->getVoxel(p.x, p.y, p.z) != BRANCHPOINT)
    fail(std::cerr, "PathFinder::growBranchingCluster():  branchPoint != BRANCHPOINT");

  // Breadth-first over the 26-connected BRANCHPOINT region; the EXITPOINTs
  // touching it are collected but not expanded.
  ShortVectorList* nodes = new ShortVectorList(1, p);
  ShortVectorToLongMap seen;
  seen.insert(p, 1);
  clusterIds.insert(p, static_cast<int>(clusterCounter));
  std::deque<Vector3<short> > fifo(1, p);
  unsigned char n[26];
  while (!fifo.empty())
  {
    const Vector3<short> q = fifo.front();
    fifo.pop_front();
    getNeighbourhood(volume, q.x, q.y, q.z, n);
    for (unsigned short i = 0; i < 26; ++i)
    {
      const Vector3<short> r = getVectorFromIndex(q.x, q.y, q.z, i);
      if (seen.hit(r))
        continue;
      if (n[i] == EXITPOINT)
      {
        nodes->push_back(r);
        seen.insert(r, 1);
      }
      else if (n[i] == BRANCHPOINT)
      {
        nodes->push_back(r);
        clusterIds.insert(r, static_cast<int>(clusterCounter));
        fifo.push_back(r);
        seen.insert(r, 1);
      }
    }
  }

  BranchingCluster* cluster = new BranchingCluster(nodes);
  clusterVector.push_back(cluster);
  if (clusterVector[clusterCounter] != cluster)
    fail(std::cerr, "PathFinder::growBranchingCluster(): clusterCounter and clusterVector are inconsistent");

  for (const Vector3<short>& v : *nodes)
  {
    const unsigned char label = volume->getVoxel(v.x, v.y, v.z);
    getNeighbourhood(volume, v.x, v.y, v.z, n);
    if (label == EXITPOINT)
    {
      // Only the first branch neighbour is looked at, in or out of the cluster.
      for (unsigned short i = 0; i < 26; ++i)
        if (n[i] == BRANCHPOINT)
        {
          const Vector3<short> r = getVectorFromIndex(v.x, v.y, v.z, i);
          if (cluster->contains(r))
            cluster->addEdge(v, r, EXIT_EDGE);
          break;
        }
    }
    else if (label == BRANCHPOINT)
    {
      for (unsigned short i = 0; i < 26; ++i)
      {
        const Vector3<short> r = getVectorFromIndex(v.x, v.y, v.z, i);
        if (n[i] == EXITPOINT)
        {
          cluster->addEdge(v, r, EXIT_EDGE);
        }
        else if (n[i] == BRANCHPOINT)
        {
          const int d = std::abs(v.x - r.x) + std::abs(v.y - r.y) + std::abs(v.z - r.z);
          cluster->addEdge(v, r, (d >= 1 && d <= 3) ? static_cast<EdgeType>(d) : NO_EDGE);
        }
      }
    }
    else
    {
      fail(std::cerr, "PathFinder::growBranchingCluster(): invalid point in vectorList");
    }
  }
  ++clusterCounter;
  cluster->reduceEdges();
  return cluster;
}
