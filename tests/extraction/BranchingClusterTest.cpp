#include "extraction/BranchingCluster.h"
#include "extraction/EdgePriorityQueue.h"
#include "extraction/PriorityEdge.h"
#include "extraction/VectorAdjacencyMatrix.h"

#include "support/StreamCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
typedef Vector3<short> V;

ShortVectorList* listOf(const std::vector<V>& voxels) { return new ShortVectorList(voxels); }

int cityBlock(const V& a, const V& b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z); }

// The eight voxels of a 2x2x2 block, seed (0, 0, 0) first.
std::vector<V> block()
{
  std::vector<V> v;
  for (short z = 0; z < 2; ++z)
    for (short y = 0; y < 2; ++y)
      for (short x = 0; x < 2; ++x)
        v.push_back(V(x, y, z));
  return v;
}

// Connected components over the pairs holding any edge (brute force).
bool connectedByEdges(BranchingCluster& c, unsigned n)
{
  std::vector<bool> seen(n, false);
  std::vector<unsigned> todo(1, 0);
  seen[0] = true;
  unsigned count = 1;
  while (!todo.empty())
  {
    unsigned v = todo.back();
    todo.pop_back();
    for (unsigned w = 0; w < n; ++w)
      if (!seen[w] && c.getEdge(static_cast<unsigned short>(v), static_cast<unsigned short>(w)) != NO_EDGE)
      {
        seen[w] = true;
        ++count;
        todo.push_back(w);
      }
  }
  return count == n;
}

// Gives tests a way to store values that addEdge refuses.
class OpenCluster : public BranchingCluster
{
public:
  using BranchingCluster::BranchingCluster;
  void store(unsigned short a, unsigned short b, int value) { matrix->setValueAt(a, b, value); }
};
} // namespace

TEST(EdgePriorityQueue, PopsTheGreatestPriorityFirstAndNullWhenEmpty)
{
  EdgePriorityQueue q;
  EXPECT_TRUE(q.isEmpty());
  EXPECT_EQ(q.pop(), nullptr);
  const float priorities[] = {2.0f, 7.5f, 0.25f, 3.0f, 7.0f};
  for (float p : priorities)
    q.push(new PriorityEdge(V(0, 0, 0), 0, V(1, 0, 0), 1, N6_EDGE, p));
  const float expected[] = {7.5f, 7.0f, 3.0f, 2.0f, 0.25f};
  for (float e : expected)
  {
    PriorityEdge* edge = q.pop();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->getPriority(), e);
    delete edge;
  }
  EXPECT_TRUE(q.isEmpty());
}

TEST(EdgePriorityQueue, LetsTiesLeaveInStandardHeapOrder)
{
  // Oracle: the standard heap algorithms on the same push sequence.
  const float priorities[] = {1.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 1.0f};
  std::vector<std::pair<float, int> > oracle;
  EdgePriorityQueue q;
  for (int i = 0; i < 7; ++i)
  {
    q.push(new PriorityEdge(V(0, 0, 0), static_cast<unsigned short>(i), V(1, 0, 0), 0, N6_EDGE, priorities[i]));
    oracle.push_back(std::make_pair(priorities[i], i));
    std::push_heap(oracle.begin(), oracle.end(),
                   [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
  }
  while (!oracle.empty())
  {
    std::pop_heap(oracle.begin(), oracle.end(),
                  [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    PriorityEdge* edge = q.pop();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->getFirstIndex(), oracle.back().second);
    oracle.pop_back();
    delete edge;
  }
}

TEST(VectorAdjacencyMatrix, StartsAtZeroAndMapsVoxelsToListPositions)
{
  ShortVectorList nodes = {V(3, 4, 5), V(-1, 0, 2), V(300, -300, 7)};
  VectorAdjacencyMatrix m(&nodes);
  EXPECT_EQ(m.getSize(), 3);
  for (unsigned short r = 0; r < 3; ++r)
    for (unsigned short c = 0; c < 3; ++c)
      EXPECT_EQ(m.getValueAt(r, c), 0);
  EXPECT_EQ(m.getIndex(V(-1, 0, 2)), 1);
  EXPECT_EQ(m.getIndex(V(300, -300, 7)), 2);
  EXPECT_EQ(m.getIndex(V(9, 9, 9)), 65535);
  EXPECT_TRUE(m.getVector(2) == V(300, -300, 7));
  m.setValueAt(V(3, 4, 5), V(300, -300, 7), 4);
  EXPECT_EQ(m.getValueAt(0, 2), 4);
  EXPECT_EQ(m.getValueAt(2, 0), 0);
  m.setValueAt(3, 0, 9); // outside: ignored
  m.setValueAt(V(9, 9, 9), V(3, 4, 5), 9);
  EXPECT_EQ(m.getValueAt(0, 0), 0);
}

TEST(VectorAdjacencyMatrix, AnswersOutsideReadsWithAMessageAndTheLargestInt)
{
  ShortVectorList nodes = {V(0, 0, 0), V(1, 0, 0)};
  VectorAdjacencyMatrix m(&nodes);
  StreamCapture out(std::cout);
  EXPECT_EQ(m.getValueAt(2, 0), 2147483647);
  EXPECT_EQ(m.getValueAt(V(0, 0, 0), V(5, 5, 5)), 2147483647);
  EXPECT_EQ(out.text(), "Error in VectorAdjacencyMatrix::getValueAt(...): incorrect row or column value!\n"
                        "Error in VectorAdjacencyMatrix::getValueAt(...): incorrect row or column value!\n");
}

TEST(VectorAdjacencyMatrix, IsConnectedOverPositiveEntriesOnly)
{
  ShortVectorList none;
  EXPECT_TRUE(VectorAdjacencyMatrix(&none).isConnected());
  ShortVectorList one = {V(0, 0, 0)};
  EXPECT_TRUE(VectorAdjacencyMatrix(&one).isConnected());
  ShortVectorList two = {V(0, 0, 0), V(1, 0, 0)};
  VectorAdjacencyMatrix m(&two);
  EXPECT_FALSE(m.isConnected());
  m.setValueAt(0, 1, -1);
  m.setValueAt(1, 0, -1);
  EXPECT_FALSE(m.isConnected());
  m.setValueAt(0, 1, 5);
  m.setValueAt(1, 0, 5);
  EXPECT_TRUE(m.isConnected());
}

TEST(VectorAdjacencyMatrix, IsConnectedFollowsAChainAndFindsTheGapAgainstBruteForce)
{
  // A chain 0-1-...-n-1 whose edges run in a shuffled index order, so the
  // search has to go deep and come back up.
  const unsigned n = 300;
  ShortVectorList nodes;
  for (unsigned i = 0; i < n; ++i)
    nodes.push_back(V(static_cast<short>(i), 0, 0));
  VectorAdjacencyMatrix m(&nodes);
  std::vector<unsigned> order;
  for (unsigned i = 0; i < n; ++i)
    order.push_back((i * 7919u) % n);
  for (unsigned i = 0; i + 1 < n; ++i)
  {
    m.setValueAt(static_cast<unsigned short>(order[i]), static_cast<unsigned short>(order[i + 1]), 1);
    m.setValueAt(static_cast<unsigned short>(order[i + 1]), static_cast<unsigned short>(order[i]), 1);
  }
  EXPECT_TRUE(m.isConnected());
  m.setValueAt(static_cast<unsigned short>(order[150]), static_cast<unsigned short>(order[151]), 0);
  m.setValueAt(static_cast<unsigned short>(order[151]), static_cast<unsigned short>(order[150]), 0);
  EXPECT_FALSE(m.isConnected());
}

TEST(VectorAdjacencyMatrixDeathTest, EndsTheProcessOnAVoxelListedTwice)
{
  ShortVectorList nodes = {V(1, 2, 3), V(4, -5, 6), V(4, -5, 6)};
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      VectorAdjacencyMatrix m(&nodes);
    },
    ::testing::ExitedWithCode(1),
    "^ERror in VectorAdjacencyMatrix::VectorAdjacencyMatrix\\(ShortVectorList\\* theNodeList\\): vector "
    "\\(4,-5,6\\) could not be inserted!\n$");
}

TEST(VectorAdjacencyMatrixDeathTest, RefusesMoreNodesThanSixteenBitIndicesCanName)
{
  // 65535 is "not in the list", so 65536 voxels would wrap their indices.
  ShortVectorList nodes;
  for (int i = 0; i < 65536; ++i)
    nodes.push_back(V(static_cast<short>(i % 256), static_cast<short>(i / 256), 0));
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      VectorAdjacencyMatrix m(&nodes);
    },
    ::testing::ExitedWithCode(1),
    "^ERror in VectorAdjacencyMatrix::VectorAdjacencyMatrix\\(ShortVectorList\\* theNodeList\\): 65536 nodes, "
    "more than 65535 could not be inserted!\n$");
}

TEST(BranchingCluster, KeepsEveryEdgeOfASingleBranchVoxelWithThreeExits)
{
  BranchingCluster c(listOf({V(5, 5, 5), V(6, 6, 5), V(4, 6, 5), V(5, 4, 5)}));
  for (unsigned short e = 1; e <= 3; ++e)
    c.addEdge(0, e, EXIT_EDGE);
  EXPECT_EQ(c.reduceEdges(), 0u);
  ShortVectorList* n = c.getNeighbours(V(5, 5, 5));
  ASSERT_EQ(n->size(), 3u);
  EXPECT_TRUE((*n)[0] == V(6, 6, 5));
  EXPECT_TRUE((*n)[1] == V(4, 6, 5));
  EXPECT_TRUE((*n)[2] == V(5, 4, 5));
  delete n;
  ShortVectorList* back = c.getNeighbours(V(4, 6, 5));
  ASSERT_EQ(back->size(), 1u);
  EXPECT_TRUE((*back)[0] == V(5, 5, 5));
  delete back;
  EXPECT_TRUE(c.contains(V(5, 4, 5)));
  EXPECT_FALSE(c.contains(V(5, 3, 5)));
}

TEST(BranchingCluster, ReducesATwoByTwoByTwoBlockToSevenFaceEdges)
{
  const std::vector<V> voxels = block();
  BranchingCluster c(listOf(voxels));
  int added[4] = {0, 0, 0, 0};
  for (unsigned short a = 0; a < 8; ++a)
    for (unsigned short b = a + 1; b < 8; ++b)
    {
      const int d = cityBlock(voxels[a], voxels[b]);
      c.addEdge(a, b, static_cast<EdgeType>(d));
      ++added[d];
    }
  EXPECT_EQ(added[1], 12);
  EXPECT_EQ(added[2], 12);
  EXPECT_EQ(added[3], 4);
  EXPECT_EQ(c.reduceEdges(), 21u);
  int left = 0;
  for (unsigned short a = 0; a < 8; ++a)
    for (unsigned short b = a + 1; b < 8; ++b)
    {
      const EdgeType t = c.getEdge(a, b);
      EXPECT_EQ(t, c.getEdge(b, a));
      if (t != NO_EDGE)
      {
        EXPECT_EQ(t, N6_EDGE);
        ++left;
      }
    }
  EXPECT_EQ(left, 7);
  EXPECT_TRUE(connectedByEdges(c, 8));
  // The face edges farthest from the seed go first: the three at the seed stay.
  EXPECT_EQ(c.getEdge(V(0, 0, 0), V(1, 0, 0)), N6_EDGE);
  EXPECT_EQ(c.getEdge(V(0, 0, 0), V(0, 1, 0)), N6_EDGE);
  EXPECT_EQ(c.getEdge(V(0, 0, 0), V(0, 0, 1)), N6_EDGE);
}

TEST(BranchingCluster, KeepsOnlyTheExitEdgeNearerToTheSeed)
{
  // Branch voxels B0 (seed) and B1 in a face contact; exit E touches both.
  const V b0(0, 0, 0), b1(1, 0, 0), e(2, 1, 0);
  BranchingCluster c(listOf({b0, b1, e}));
  c.addEdge(b0, b1, N6_EDGE);
  c.addEdge(b1, e, EXIT_EDGE); // midpoint (1.5, 0.5, 0): 2.5 from the seed
  c.addEdge(b0, e, EXIT_EDGE); // midpoint (1, 0.5, 0): 1.25 from the seed
  EXPECT_FLOAT_EQ(c.computePriority(b1, e), 2.5f);
  EXPECT_FLOAT_EQ(c.computePriority(0, 2), 1.25f);
  EXPECT_EQ(c.reduceEdges(), 1u);
  EXPECT_EQ(c.getEdge(b0, e), EXIT_EDGE);
  EXPECT_EQ(c.getEdge(b1, e), NO_EDGE);
  EXPECT_EQ(c.getEdge(b0, b1), N6_EDGE);
}

TEST(BranchingCluster, CountsTheSecondCopyOfAPairAddedTwice)
{
  // A triangle whose edge contact (0, 2) is added twice: the first copy goes,
  // the second holds no edge any more, still counts as removable and is
  // counted again.
  BranchingCluster c(listOf({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)}));
  c.addEdge(0, 1, N6_EDGE);
  c.addEdge(1, 2, N6_EDGE);
  c.addEdge(0, 2, N18_EDGE);
  c.addEdge(V(1, 1, 0), V(0, 0, 0), N18_EDGE);
  EXPECT_EQ(c.reduceEdges(), 2u);
  EXPECT_EQ(c.getEdge(0, 2), NO_EDGE);
  EXPECT_EQ(c.getEdge(0, 1), N6_EDGE);
  EXPECT_EQ(c.getEdge(2, 1), N6_EDGE);
  EXPECT_TRUE(c.isRemovableEdge(0, 2));
  EXPECT_FALSE(c.isRemovableEdge(0, 1));
  EXPECT_EQ(c.getEdge(0, 1), N6_EDGE); // the test puts the edge back
}

TEST(BranchingCluster, NeverQueuesNorRemovesOtherEdges)
{
  BranchingCluster c(listOf({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)}));
  c.addEdge(0, 1, OTHER_EDGE);
  c.addEdge(1, 2, OTHER_EDGE);
  c.addEdge(0, 2, OTHER_EDGE);
  EXPECT_EQ(c.getEdge(1, 0), OTHER_EDGE);
  EXPECT_EQ(c.reduceEdges(), 0u);
  EXPECT_EQ(c.getEdge(0, 2), OTHER_EDGE);
  c.removeEdge(V(0, 0, 0), V(7, 7, 7)); // not in the cluster: nothing happens
  c.removeEdge(V(0, 0, 0), V(1, 1, 0));
  EXPECT_EQ(c.getEdge(2, 0), NO_EDGE);
}

TEST(BranchingCluster, AnswersUnknownStoredValuesWithOtherEdgeAndAMessage)
{
  OpenCluster c(listOf({V(0, 0, 0), V(1, 0, 0)}));
  c.store(0, 1, 7);
  c.store(1, 0, -1);
  const std::string message = "BranchingCluster::getEdge(): Nicht unterst\xFC"
                              "tzter EdgeType! Gebe OTHER_EDGE zur\xFC"
                              "ck\n";
  StreamCapture out(std::cout);
  EXPECT_EQ(c.getEdge(0, 1), OTHER_EDGE);
  EXPECT_EQ(c.getEdge(V(1, 0, 0), V(0, 0, 0)), OTHER_EDGE);
  EXPECT_EQ(c.getEdge(0, 5), OTHER_EDGE);
  EXPECT_EQ(out.text(), message + message +
                          "Error in VectorAdjacencyMatrix::getValueAt(...): incorrect row or column value!\n" + message);
}

TEST(BranchingClusterDeathTest, EndsTheProcessOnInvalidArguments)
{
  const std::string umlaut = "\xFC";
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      BranchingCluster c(nullptr);
    },
    ::testing::ExitedWithCode(1), "^BranchingCluster\\(ShortVectorList\\*\\) mit Parameter == 0 aufgerufen!\n$");
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      ShortVectorList empty; // not adopted: the constructor ends the process first
      BranchingCluster c(&empty);
    },
    ::testing::ExitedWithCode(1), "^BranchingCluster\\(ShortVectorList\\*\\) mit leerem vector aufgerufen!\n$");
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      BranchingCluster c(listOf({V(0, 0, 0), V(1, 0, 0)}));
      c.addEdge(V(0, 0, 0), V(3, 0, 0), N6_EDGE);
    },
    ::testing::ExitedWithCode(1),
    "^0  65535\nBranchingCluster::addEdge\\(\\) :: ung" + umlaut + "ltiger Index " + umlaut + "bergeben! \n$");
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      BranchingCluster c(listOf({V(0, 0, 0), V(1, 0, 0)}));
      c.addEdge(0, 1, NO_EDGE);
    },
    ::testing::ExitedWithCode(1),
    "^BranchingCluster::addEdge\\(\\):  ung" + umlaut + "ltiger edgeType " + umlaut + "bergeben!\n$");
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      BranchingCluster c(listOf({V(0, 0, 0), V(1, 0, 0)}));
      c.isRemovableEdge(2, 0);
    },
    ::testing::ExitedWithCode(1),
    "^BranchingCluster::isRemovableEdge\\(\\) :: ung" + umlaut + "ltiger Index " + umlaut + "bergeben! \n$");
}

namespace
{
// The reduction written out the plain way, as an oracle: a dense matrix, a
// full connectivity test for every offered edge, the same heaps.
struct ReferenceReduction
{
  struct Edge
  {
    float priority;
    unsigned short a, b;
  };
  std::vector<V> nodes;
  std::vector<int> m;
  std::vector<Edge> heaps[6];

  explicit ReferenceReduction(const std::vector<V>& n) : nodes(n), m(n.size() * n.size(), 0) {}
  int& at(unsigned a, unsigned b) { return m[a * nodes.size() + b]; }
  static bool below(const Edge& x, const Edge& y) { return x.priority < y.priority; }
  void add(unsigned short a, unsigned short b, int type)
  {
    at(a, b) = type;
    at(b, a) = type;
    const V& s = nodes[0];
    const float dx = static_cast<float>(s.x) - static_cast<float>((nodes[a].x + nodes[b].x) * 0.5);
    const float dy = static_cast<float>(s.y) - static_cast<float>((nodes[a].y + nodes[b].y) * 0.5);
    const float dz = static_cast<float>(s.z) - static_cast<float>((nodes[a].z + nodes[b].z) * 0.5);
    const float xy = dx * dx + dy * dy;
    if (type >= 1 && type <= 4)
    {
      heaps[type].push_back(Edge{xy + dz * dz, a, b});
      std::push_heap(heaps[type].begin(), heaps[type].end(), below);
    }
  }
  bool connected()
  {
    std::vector<bool> seen(nodes.size(), false);
    std::vector<unsigned> todo(1, 0);
    seen[0] = true;
    size_t count = 1;
    while (!todo.empty())
    {
      const unsigned v = todo.back();
      todo.pop_back();
      for (unsigned w = 0; w < nodes.size(); ++w)
        if (at(v, w) > 0 && !seen[w])
        {
          seen[w] = true;
          ++count;
          todo.push_back(w);
        }
    }
    return count == nodes.size();
  }
  unsigned reduce()
  {
    unsigned count = 0;
    for (int type : {4, 3, 2, 1})
      while (!heaps[type].empty())
      {
        std::pop_heap(heaps[type].begin(), heaps[type].end(), below);
        const Edge e = heaps[type].back();
        heaps[type].pop_back();
        const int saved = at(e.a, e.b);
        at(e.a, e.b) = at(e.b, e.a) = 0;
        const bool removable = connected();
        at(e.a, e.b) = at(e.b, e.a) = saved;
        if (removable)
        {
          at(e.a, e.b) = at(e.b, e.a) = 0;
          ++count;
        }
      }
    return count;
  }
};
} // namespace

TEST(BranchingCluster, ReducesRandomBlobsExactlyLikeTheDenseReference)
{
  std::mt19937 random(20261224);
  for (int round = 0; round < 80; ++round)
  {
    // A random blob in a 6x6x6 box; about a fifth of its voxels are exits.
    std::vector<V> nodes;
    std::vector<bool> exit;
    const double fill = 0.25 + 0.05 * (round % 8);
    for (short z = 0; z < 6; ++z)
      for (short y = 0; y < 6; ++y)
        for (short x = 0; x < 6; ++x)
          if (std::uniform_real_distribution<double>(0, 1)(random) < fill)
          {
            nodes.push_back(V(x, y, z));
            exit.push_back(std::uniform_real_distribution<double>(0, 1)(random) < 0.2);
          }
    if (nodes.empty())
      continue;
    std::shuffle(nodes.begin() + 1, nodes.end(), random);
    exit[0] = false;
    BranchingCluster cluster(new ShortVectorList(nodes));
    ReferenceReduction reference(nodes);
    // Every adjacency from both sides, as the path finder adds them.
    for (unsigned short a = 0; a < nodes.size(); ++a)
      for (unsigned short b = 0; b < nodes.size(); ++b)
      {
        const int d = cityBlock(nodes[a], nodes[b]);
        const bool touching = a != b && std::abs(nodes[a].x - nodes[b].x) <= 1 &&
                              std::abs(nodes[a].y - nodes[b].y) <= 1 && std::abs(nodes[a].z - nodes[b].z) <= 1;
        if (!touching || (exit[a] && exit[b]))
          continue;
        // Now and then a pair is never queued (OTHER_EDGE) or added again
        // with another type (two queued copies, the matrix holds the last).
        int type = (exit[a] || exit[b]) ? EXIT_EDGE : d;
        if (round % 3 == 1 && (a * 7 + b) % 11 == 0)
          type = OTHER_EDGE;
        cluster.addEdge(a, b, static_cast<EdgeType>(type));
        reference.add(a, b, type);
        if (round % 4 == 2 && (a + b) % 5 == 0)
        {
          cluster.addEdge(a, b, N18_EDGE);
          reference.add(a, b, N18_EDGE);
        }
      }
    // isRemovableEdge on its own, for some pairs, against the full test.
    for (int probe = 0; probe < 20; ++probe)
    {
      const unsigned short a = static_cast<unsigned short>(random() % nodes.size());
      const unsigned short b = static_cast<unsigned short>(random() % nodes.size());
      const int saved = reference.at(a, b);
      reference.at(a, b) = reference.at(b, a) = 0;
      const bool expected = reference.connected();
      reference.at(a, b) = reference.at(b, a) = saved;
      ASSERT_EQ(cluster.isRemovableEdge(a, b), expected) << "round " << round;
    }
    ASSERT_EQ(cluster.reduceEdges(), reference.reduce()) << "round " << round;
    for (unsigned short a = 0; a < nodes.size(); ++a)
      for (unsigned short b = 0; b < nodes.size(); ++b)
        ASSERT_EQ(static_cast<int>(cluster.getEdge(a, b)), reference.at(a, b)) << "round " << round;
  }
}
