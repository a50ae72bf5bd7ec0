#include "extraction/BranchingCluster.h"

#include "extraction/PriorityEdge.h"
#include "extraction/VectorAdjacencyMatrix.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <unordered_map>
#include <utility>
#include <vector>

BranchingCluster::BranchingCluster(ShortVectorList* nodes)
  : matrix(nullptr), nodeList(nullptr), connectedState(-1), searchStamp(0)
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
  connectedState = -1;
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
  // Without the pair the cluster is connected exactly when the pair's ends
  // are still joined and the cluster was connected (joined ends leave every
  // component as it was). When the ends are joined, the cluster's
  // connectivity is the same with and without the pair, so a full test made
  // now also answers for the cluster itself.
  bool connected = joined(a, b);
  if (connected)
  {
    if (connectedState < 0)
      connectedState = matrix->isConnected() ? 1 : 0;
    connected = connectedState == 1;
  }
  matrix->setValueAt(a, b, saved);
  matrix->setValueAt(b, a, saved);
  return connected;
}

bool BranchingCluster::joined(unsigned short a, unsigned short b)
{
  if (a == b)
    return true;
  const unsigned short n = matrix->getSize();
  if (searchMark.size() != n || searchStamp > 0xFFFFFFF0u)
  {
    searchMark.assign(n, 0);
    searchStamp = 0;
  }
  const unsigned int fromA = ++searchStamp, fromB = ++searchStamp;
  searchFromA.assign(1, a);
  searchFromB.assign(1, b);
  searchMark[a] = fromA;
  searchMark[b] = fromB;
  std::size_t nextA = 0, nextB = 0;
  while (nextA < searchFromA.size() && nextB < searchFromB.size())
  {
    for (const std::pair<unsigned short, int>& e : matrix->getRow(searchFromA[nextA++]))
    {
      if (e.second <= 0)
        continue;
      if (searchMark[e.first] == fromB)
        return true;
      if (searchMark[e.first] != fromA)
      {
        searchMark[e.first] = fromA;
        searchFromA.push_back(e.first);
      }
    }
    for (const std::pair<unsigned short, int>& e : matrix->getRow(searchFromB[nextB++]))
    {
      if (e.second <= 0)
        continue;
      if (searchMark[e.first] == fromA)
        return true;
      if (searchMark[e.first] != fromB)
      {
        searchMark[e.first] = fromB;
        searchFromB.push_back(e.first);
      }
    }
  }
  return false;
}

bool BranchingCluster::isRemovableEdge(const Vector3<short>& p, const Vector3<short>& q)
{
  return isRemovableEdge(matrix->getIndex(p), matrix->getIndex(q));
}

void BranchingCluster::removeEdge(unsigned short a, unsigned short b)
{
  matrix->setValueAt(a, b, NO_EDGE);
  matrix->setValueAt(b, a, NO_EDGE);
  connectedState = -1;
}

void BranchingCluster::removeEdge(const Vector3<short>& p, const Vector3<short>& q)
{
  removeEdge(matrix->getIndex(p), matrix->getIndex(q));
}

unsigned int BranchingCluster::reduceEdges()
{
  // The edges are offered queue by queue (EXIT_EDGE, N26_EDGE, N18_EDGE,
  // N6_EDGE), greatest priority first, and each goes when the cluster stays
  // connected without it. That order is fixed before anything is removed, so
  // the outcome is computed from it directly instead of with a connectivity
  // test per edge:
  // - a cluster that is not connected stays so without any edge: nothing is
  //   removed and nothing counted;
  // - otherwise an edge that is a bridge when first offered stays one (edges
  //   are only ever removed), and one that is not goes at that offer. This
  //   "delete unless it disconnects" pass keeps exactly the spanning tree
  //   that joining the pairs in the reverse order of their first offer gives
  //   (union-find), with the pairs that are never offered (OTHER_EDGE) joined
  //   first, since they always stay;
  // - every offer of a pair without an edge counts as a removal (the cluster
  //   is connected throughout).
  static const int order[4] = {EXIT_EDGE, N26_EDGE, N18_EDGE, N6_EDGE};
  std::vector<std::pair<unsigned short, unsigned short> > offers;
  for (int type : order)
  {
    EdgePriorityQueue& queue = queueOf(type);
    while (PriorityEdge* edge = queue.pop())
    {
      offers.push_back(std::make_pair(edge->getFirstIndex(), edge->getSecondIndex()));
      delete edge;
    }
  }
  if (offers.empty() || !matrix->isConnected())
    return 0;
  connectedState = 1;

  const unsigned short n = matrix->getSize();
  auto pairKey = [](unsigned short a, unsigned short b) {
    return a < b ? (static_cast<std::uint32_t>(a) << 16) | b : (static_cast<std::uint32_t>(b) << 16) | a;
  };
  // First offer of every pair that holds an edge now.
  std::unordered_map<std::uint32_t, std::size_t> firstOffer;
  firstOffer.reserve(offers.size());
  for (std::size_t i = 0; i < offers.size(); ++i)
    if (matrix->getValueAt(offers[i].first, offers[i].second) > 0)
      firstOffer.insert(std::make_pair(pairKey(offers[i].first, offers[i].second), i));

  std::vector<unsigned short> parent(n);
  for (unsigned int v = 0; v < n; ++v)
    parent[v] = static_cast<unsigned short>(v);
  auto root = [&parent](unsigned short v) {
    while (parent[v] != v)
    {
      parent[v] = parent[parent[v]];
      v = parent[v];
    }
    return v;
  };
  // Pairs that are never offered always stay.
  for (unsigned int v = 0; v < n; ++v)
    for (const std::pair<unsigned short, int>& e : matrix->getRow(static_cast<unsigned short>(v)))
      if (e.second > 0 && firstOffer.find(pairKey(static_cast<unsigned short>(v), e.first)) == firstOffer.end())
        parent[root(static_cast<unsigned short>(v))] = root(e.first);
  // Offered pairs in the reverse order of their first offer: a pair that
  // joins two parts stays, any other goes at its first offer.
  std::vector<bool> goes(offers.size(), false);
  for (std::size_t i = offers.size(); i-- > 0;)
  {
    const std::unordered_map<std::uint32_t, std::size_t>::const_iterator first =
      firstOffer.find(pairKey(offers[i].first, offers[i].second));
    if (first == firstOffer.end() || first->second != i)
      continue;
    const unsigned short ra = root(offers[i].first), rb = root(offers[i].second);
    if (ra == rb)
      goes[i] = true;
    else
      parent[ra] = rb;
  }

  unsigned int count = 0;
  for (std::size_t i = 0; i < offers.size(); ++i)
  {
    const unsigned short a = offers[i].first, b = offers[i].second;
    if (goes[i] || matrix->getValueAt(a, b) <= 0)
    {
      removeEdge(a, b);
      connectedState = 1;
      ++count;
    }
  }
  return count;
}

ShortVectorList* BranchingCluster::getNeighbours(const Vector3<short>& voxel)
{
  ShortVectorList* neighbours = new ShortVectorList();
  const unsigned short i = matrix->getIndex(voxel);
  const unsigned short n = matrix->getSize();
  if (i >= n)
  {
    // Not a node: every pair reads as outside the matrix.
    for (unsigned int j = 0; j < n; ++j)
      if (getEdge(i, static_cast<unsigned short>(j)) != NO_EDGE && j != i)
        neighbours->push_back((*nodeList)[j]);
    return neighbours;
  }
  // Only the stored (non-zero) entries of the row can hold an edge; they are
  // asked in ascending node order.
  std::vector<unsigned short> candidates;
  for (const std::pair<unsigned short, int>& e : matrix->getRow(i))
    if (e.first != i)
      candidates.push_back(e.first);
  std::sort(candidates.begin(), candidates.end());
  for (unsigned short j : candidates)
    if (getEdge(i, j) != NO_EDGE)
      neighbours->push_back((*nodeList)[j]);
  return neighbours;
}

bool BranchingCluster::contains(const Vector3<short>& voxel) { return matrix->getIndex(voxel) != 65535; }
