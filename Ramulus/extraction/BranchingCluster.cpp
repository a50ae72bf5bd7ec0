#include "extraction/BranchingCluster.h"

#include "extraction/PriorityEdge.h"
#include "extraction/VectorAdjacencyMatrix.h"

#include <cstdlib>
#include <iostream>

BranchingCluster::BranchingCluster(ShortVectorList* nodes) : matrix(nullptr), nodeList(nullptr)
{
  if (nodes == nullptr)
  {
    std::cout << "BranchingCluster(ShortVectorList*) mit Parameter == 0 aufgerufen!" << std::endl;
    exit(1);
  }
  if (nodes->empty())
  {
    std::cout << "BranchingCluster(ShortVectorList*) mit leerem vector aufgerufen!" << std::endl;
    exit(1);
  }
  nodeList = nodes;
  seed = (*nodes)[0];
  matrix = new VectorAdjacencyMatrix(nodeList);
}

float BranchingCluster::computePriority(unsigned short a, unsigned short b)
{
  return computePriority((*nodeList)[a], (*nodeList)[b]);
}

float BranchingCluster::computePriority(const Vector3<short>& p, const Vector3<short>& q)
{
  const float dx = static_cast<float>(seed.x) - static_cast<float>((p.x + q.x) * 0.5);
  const float dy = static_cast<float>(seed.y) - static_cast<float>((p.y + q.y) * 0.5);
  const float dz = static_cast<float>(seed.z) - static_cast<float>((p.z + q.z) * 0.5);
  const float xy = dx * dx + dy * dy;
  return xy + dz * dz;
}

BranchingCluster::~BranchingCluster()
{
  // Edges still queued (a cluster destroyed before reduceEdges) belong to the
  // cluster that created them.
  for (EdgePriorityQueue& queue : queues)
    while (PriorityEdge* edge = queue.pop())
      delete edge;
  delete matrix;
  delete nodeList;
}

void BranchingCluster::addEdge(unsigned short a, unsigned short b, EdgeType type)
{
  if (a >= nodeList->size() || b >= nodeList->size())
  {
    std::cout << a << "  " << b << std::endl;
    std::cout << "BranchingCluster::addEdge() :: ung\xFC"
                 "ltiger Index \xFC"
                 "bergeben! "
              << std::endl;
    exit(1);
  }
  matrix->setValueAt(a, b, static_cast<int>(type));
  matrix->setValueAt(b, a, static_cast<int>(type));
  const float priority = computePriority(a, b);
  const int t = static_cast<int>(type);
  if (t >= N6_EDGE && t <= EXIT_EDGE)
  {
    queueOf(t).push(new PriorityEdge((*nodeList)[a], a, (*nodeList)[b], b, t, priority));
  }
  else if (t != OTHER_EDGE)
  {
    std::cout << "BranchingCluster::addEdge():  ung\xFC"
                 "ltiger edgeType \xFC"
                 "bergeben!"
              << std::endl;
    exit(1);
  }
}

void BranchingCluster::addEdge(const Vector3<short>& p, const Vector3<short>& q, EdgeType type)
{
  addEdge(matrix->getIndex(p), matrix->getIndex(q), type);
}

EdgeType BranchingCluster::getEdge(unsigned short a, unsigned short b)
{
  const int v = matrix->getValueAt(a, b);
  if (static_cast<unsigned int>(v) <= static_cast<unsigned int>(OTHER_EDGE))
    return static_cast<EdgeType>(v);
  std::cout << "BranchingCluster::getEdge(): Nicht unterst\xFC"
               "tzter EdgeType! Gebe OTHER_EDGE zur\xFC"
               "ck"
            << std::endl;
  return OTHER_EDGE;
}

EdgeType BranchingCluster::getEdge(const Vector3<short>& p, const Vector3<short>& q)
{
  return getEdge(matrix->getIndex(p), matrix->getIndex(q));
}

bool BranchingCluster::isRemovableEdge(unsigned short a, unsigned short b)
{
  if (a >= nodeList->size() || b >= nodeList->size())
  {
    std::cout << "BranchingCluster::isRemovableEdge() :: ung\xFC"
                 "ltiger Index \xFC"
                 "bergeben! "
              << std::endl;
    exit(1);
  }
  const int saved = matrix->getValueAt(a, b);
  matrix->setValueAt(a, b, 0);
  matrix->setValueAt(b, a, 0);
  const bool connected = matrix->isConnected();
  matrix->setValueAt(a, b, saved);
  matrix->setValueAt(b, a, saved);
  return connected;
}

bool BranchingCluster::isRemovableEdge(const Vector3<short>& p, const Vector3<short>& q)
{
  return isRemovableEdge(matrix->getIndex(p), matrix->getIndex(q));
}

void BranchingCluster::removeEdge(unsigned short a, unsigned short b)
{
  matrix->setValueAt(a, b, NO_EDGE);
  matrix->setValueAt(b, a, NO_EDGE);
}

void BranchingCluster::removeEdge(const Vector3<short>& p, const Vector3<short>& q)
{
  removeEdge(matrix->getIndex(p), matrix->getIndex(q));
}

unsigned int BranchingCluster::reduceEdges()
{
  static const int order[4] = {EXIT_EDGE, N26_EDGE, N18_EDGE, N6_EDGE};
  unsigned int count = 0;
  for (int type : order)
  {
    EdgePriorityQueue& queue = queueOf(type);
    while (PriorityEdge* edge = queue.pop())
    {
      const unsigned short a = edge->getFirstIndex();
      const unsigned short b = edge->getSecondIndex();
      if (isRemovableEdge(a, b))
      {
        removeEdge(a, b);
        ++count;
      }
      delete edge;
    }
  }
  return count;
}

ShortVectorList* BranchingCluster::getNeighbours(const Vector3<short>& voxel)
{
  ShortVectorList* neighbours = new ShortVectorList();
  const unsigned short i = matrix->getIndex(voxel);
  const unsigned short n = matrix->getSize();
  for (unsigned int j = 0; j < n; ++j)
  {
    if (getEdge(i, static_cast<unsigned short>(j)) != NO_EDGE && j != i)
      neighbours->push_back((*nodeList)[j]);
  }
  return neighbours;
}

bool BranchingCluster::contains(const Vector3<short>& voxel) { return matrix->getIndex(voxel) != 65535; }
