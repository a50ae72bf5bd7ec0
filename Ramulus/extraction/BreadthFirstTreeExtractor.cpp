#include "extraction/BreadthFirstTreeExtractor.h"

#include "extraction/PathFinder.h"
#include "extraction/PriorityVessel.h"
#include "extraction/VesselPriorityQueue.h"
#include "extraction/VisitableNeighbours.h"
#include "skeleton/BorderVoxelHashMap.h"
#include "skeleton/DistancePoint3D.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
[[noreturn]] void quit(const char* message)
{
  std::cout << message << std::endl;
  exit(1);
}

Vector3<float> positionOf(const Vector3<short>& v)
{
  return Vector3<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// Voxel index of an element position still in voxel units: + 0.5 in double
// precision, truncated toward zero.
short voxelIndexOf(float coordinate) { return static_cast<short>(static_cast<int>(coordinate + 0.5)); }
} // namespace

BreadthFirstTreeExtractor::BreadthFirstTreeExtractor()
  : volume(nullptr), distanceField(nullptr), distanceValues(nullptr), pathFinder(nullptr), vesselQueue(nullptr),
    vesselCounter(0)
{
}

BreadthFirstTreeExtractor::BreadthFirstTreeExtractor(const BreadthFirstTreeExtractor& other)
  : TreeExtractor(other), volume(other.volume), distanceField(other.distanceField),
    distanceValues(other.distanceValues), pathFinder(other.pathFinder), vesselQueue(other.vesselQueue),
    vesselCounter(other.vesselCounter)
{
}

BreadthFirstTreeExtractor& BreadthFirstTreeExtractor::operator=(const BreadthFirstTreeExtractor& other)
{
  volume = other.volume;
  distanceField = other.distanceField;
  distanceValues = other.distanceValues;
  pathFinder = other.pathFinder;
  vesselQueue = other.vesselQueue;
  vesselCounter = other.vesselCounter;
  return *this;
}

BreadthFirstTreeExtractor::~BreadthFirstTreeExtractor() {}

void BreadthFirstTreeExtractor::releaseCallState(Vector3<short>* startCopy)
{
  delete pathFinder;
  pathFinder = nullptr;
  delete distanceValues; // the map only; the records stay the caller's
  distanceValues = nullptr;
  delete startCopy;
}

ar<Tree<ar<Vessel> > > BreadthFirstTreeExtractor::getTree(VolumeAccessor<unsigned char>* theSkelVol,
                                                          std::list<DistancePoint3D*>* skeletalVoxels,
                                                          Point3D* start)
{
  if (theSkelVol == nullptr)
    quit("Error in BreadthFirstTreeExtractor::getTree(): Parameter theSkelVol == NULL");
  if (skeletalVoxels == nullptr)
    quit("Error in BreadthFirstTreeExtractor::getTree(): Parameter skeletalVoxels == NULL");
  distanceField = nullptr;
  // The record map, filled in list order (a voxel listed twice keeps its
  // first record).
  distanceValues = new BorderVoxelHashMap();
  for (DistancePoint3D* record : *skeletalVoxels)
    distanceValues->insert(record);
  volume = theSkelVol;
  return extract(start, "Fehler in BreadthFirstTreeExtractor::getTree(): Kein Endpunkt im Volumen vorhanden!");
}

ar<Tree<ar<Vessel> > > BreadthFirstTreeExtractor::getTreeDF(VolumeAccessor<unsigned char>* theSkelVol,
                                                            VolumeAccessor<float>* theDistanceField, Point3D* start)
{
  if (theSkelVol == nullptr)
    quit("Error in BreadthFirstTreeExtractor::getTreeDF(): Parameter theSkelVol == NULL");
  if (theDistanceField == nullptr)
    quit("Error in BreadthFirstTreeExtractor::getTreeDF(): Parameter distanceField == NULL");
  distanceField = theDistanceField;
  distanceValues = nullptr;
  volume = theSkelVol;
  return extract(start, "Fehler in BreadthFirstTreeExtractor::getTreeDF(): Kein Endpunkt im Volumen vorhanden!");
}

ar<Tree<ar<Vessel> > > BreadthFirstTreeExtractor::extract(Point3D* start, const char* noStartMessage)
{
  Vector3<short>* startCopy = nullptr;
  ar<Tree<ar<Vessel> > > tree;
  try
  {
    if (start != nullptr)
      startCopy = new Vector3<short>(start->getX(), start->getY(), start->getZ());
    // Exactly one distance source is set: the field for getTreeDF, the
    // record map for getTree.
    if (distanceField != nullptr)
      pathFinder = new PathFinder(volume, distanceField, startCopy, false);
    else
      pathFinder = new PathFinder(volume, distanceValues, startCopy, false);
    if (!pathFinder->hasStartPoint())
      quit(noStartMessage);
    const Vector3<short> s = pathFinder->getStartPoint();
    pathFinder->markVisited(s, 1);
    tree = vesselIt(s);
  }
  catch (...)
  {
    releaseCallState(startCopy);
    throw;
  }
  releaseCallState(startCopy);
  correctCoordinates(tree);
  return tree;
}

ar<Tree<ar<Vessel> > > BreadthFirstTreeExtractor::vesselIt(Vector3<short> s)
{
  vesselCounter = 1;
  vesselQueue = new VesselPriorityQueue();
  volume->updateVoxelSizeOrder();

  ar<Tree<ar<Vessel> > > tree(new LinkedTree<ar<Vessel> >());
  try
  {
    ar<Vessel> root(new Vessel());
    root->setId(1);
    root->add(VesselElement(positionOf(s), getDiameter(s), 0.0f));
    tree->setRoot(root);

    ar<TreeIterator<ar<Vessel> > > it(tree->preorderIterator());
    it->next();
    ar<Tree<ar<Vessel> > > rootView(it->getSubtree());
    vesselQueue->push(new PriorityVessel(rootView, getDiameter(s), 1, 1));

    while (!vesselQueue->isEmpty())
    {
      std::unique_ptr<PriorityVessel> next(vesselQueue->pop());
      trackVessel(next->getSubtree(), next->getVesselId(), next->getParentId());
    }
  }
  catch (...)
  {
    // A path-finder exception: drop the queued views before the tree goes.
    while (PriorityVessel* left = vesselQueue->pop())
      delete left;
    delete vesselQueue;
    vesselQueue = nullptr;
    throw;
  }
  delete vesselQueue;
  vesselQueue = nullptr;
  return tree;
}

void BreadthFirstTreeExtractor::trackVessel(ar<Tree<ar<Vessel> > > subtree, int idA, int idB)
{
  ar<TreeIterator<ar<Vessel> > > it(subtree->preorderIterator());
  if (!it->hasNext())
    quit("Fehler in BreadthFirstTreeExtractor::trackVessel(): leerer Baum \xC3\xBC"
         "bergeben!");
  ar<Vessel> v = it->next();

  // A root vessel holds its start voxel only; a child vessel its branching
  // element and its own first voxel, where the walk goes on.
  int k = 0;
  const int n = v->getSize();
  if (n == 1)
    k = 0;
  else if (n == 2)
    k = 1;
  else
    quit("Fehler in BreadthFirstTreeExtractor::trackVessel(): elementCount > 2 oder <= 0, das darf an dieser "
         "Stelle nicht sein, da maximal 2 Elemente enthalten sein sollten ((verzweigungselement +) erstes "
         "vessel-element!");
  const VesselElement first = v->getElement(k);
  Vector3<short> c(voxelIndexOf(first.position.x), voxelIndexOf(first.position.y), voxelIndexOf(first.position.z));

  for (;;)
  {
    std::unique_ptr<VisitableNeighbours> q(pathFinder->getUnvisitedNeighbours(c.x, c.y, c.z, idA, idB));
    const unsigned int m = q->getSize();
    if (m == 0)
      return; // the vessel ends here
    if (m == 1)
    {
      if (q->isCyclic(0))
      {
        v->setCyclicId(q->getCyclicId(0));
        return;
      }
      Vector3<short> p = q->getNeighbour(0);
      c = p;
      pathFinder->markVisited(p, idA);
      v->add(VesselElement(positionOf(p), getDiameter(p), 0.0f));
      continue;
    }

    // A branching at c: one child per direction not taken yet; c stays the
    // vessel's last element and becomes every child's first.
    for (unsigned int i = 0; i < m; ++i)
    {
      if (q->isCyclic(i))
      {
        v->setCyclicId(q->getCyclicId(i));
        continue;
      }
      Vector3<short> p = q->getNeighbour(i);
      const int id = ++vesselCounter;
      pathFinder->markVisited(p, id);
      ar<Vessel> w(new Vessel());
      w->add(VesselElement(positionOf(c), getDiameter(c), 0.0f));
      w->add(VesselElement(positionOf(p), getDiameter(p), 0.0f));
      w->setId(id);
      it->addChild(w);
    }
    ar<TreeIterator<ar<Vessel> > > children(it->childIterator());
    while (children->hasNext())
    {
      ar<Vessel> child = children->next();
      ar<Tree<ar<Vessel> > > childView(children->getSubtree());
      vesselQueue->push(new PriorityVessel(childView, child->getElement(0).diameter, child->getId(), idA));
    }
    return;
  }
}

float BreadthFirstTreeExtractor::getDiameter(Vector3<short>& p)
{
  if (distanceField != nullptr)
  {
    const double d = distanceField->getVoxel(p.x, p.y, p.z);
    return static_cast<float>((d - static_cast<double>(volume->getVoxelSizeX()) * 0.5) * 2.0);
  }
  if (distanceValues == nullptr)
    quit("BreadthFirstTreeExtractor::getDiameter(): fehlende Distanzen!");
  DistancePoint3D* record = distanceValues->getDistancePoint3D(p.x, p.y, p.z);
  if (record == nullptr)
    quit("BreadthFirstTreeExtractor::getDiameter(): fehlender Distanzwert");
  const double d = record->getDistance();
  return static_cast<float>((d - static_cast<double>(volume->getSmallestVoxelSize()) * 0.5) * 2.0);
}

void BreadthFirstTreeExtractor::correctCoordinates(ar<Tree<ar<Vessel> > > tree)
{
  const float sx = volume->getVoxelSizeX(), sy = volume->getVoxelSizeY(), sz = volume->getVoxelSizeZ();
  ar<TreeIterator<ar<Vessel> > > it(tree->preorderIterator());
  while (it->hasNext())
  {
    ar<Vessel> v = it->next();
    for (auto e = v->elementsBegin(); e != v->elementsEnd(); ++e)
    {
      e->position.x *= sx;
      e->position.y *= sy;
      e->position.z *= sz;
    }
  }
}
