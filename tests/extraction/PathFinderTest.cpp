// Path-finding half of PathFinder: neighbour queries, visited marks and the
// branching clusters grown on the way.

#include "extraction/BranchingCluster.h"
#include "extraction/PathFinder.h"
#include "extraction/SkeletonLabels.h"
#include "extraction/VisitableNeighbours.h"

#include "SkeletonFixture.h"
#include "support/ExceptionText.h"
#include "support/StreamCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using support::messageOf;

typedef Vector3<short> V;

struct Entry
{
  V voxel;
  int cyclicId;
};

std::vector<Entry> query(PathFinder& f, const V& c, int idA, int idB)
{
  std::unique_ptr<VisitableNeighbours> n(f.getUnvisitedNeighbours(c.x, c.y, c.z, idA, idB));
  std::vector<Entry> entries;
  for (unsigned i = 0; i < n->getSize(); ++i)
  {
    entries.push_back(Entry{n->getNeighbour(i), n->getCyclicId(i)});
    EXPECT_EQ(n->isCyclic(i), n->getCyclicId(i) != -1);
  }
  return entries;
}

::testing::AssertionResult sameEntries(const std::vector<Entry>& got, const std::vector<Entry>& expected)
{
  std::string g, e;
  for (const Entry& x : got)
    g += "(" + std::to_string(x.voxel.x) + "," + std::to_string(x.voxel.y) + "," + std::to_string(x.voxel.z) +
         ":" + std::to_string(x.cyclicId) + ")";
  for (const Entry& x : expected)
    e += "(" + std::to_string(x.voxel.x) + "," + std::to_string(x.voxel.y) + "," + std::to_string(x.voxel.z) +
         ":" + std::to_string(x.cyclicId) + ")";
  if (g == e)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << g << ", expected " << e;
}

// Centre B = (5, 5, 1) with exits E1 = (6, 6, 1), E2 = (4, 6, 1) and
// E3 = (5, 4, 1), each continuing as a line of three voxels.
const V B(5, 5, 1), E1(6, 6, 1), E2(4, 6, 1), E3(5, 4, 1);
void yJunction(TestSkeleton& s)
{
  s.set(B);
  for (int k = 1; k <= 3; ++k)
  {
    s.set(5 + k, 5 + k, 1);
    s.set(5 - k, 5 + k, 1);
    s.set(5, 5 - k, 1);
  }
}
} // namespace

TEST(PathFinder, OffersBothLineNeighboursSmallerIndexFirst)
{
  TestSkeleton s(8, 3, 3);
  for (int x = 1; x <= 6; ++x)
    s.set(x, 1, 1);
  PathFinder f(s.volume(), s.field(), nullptr, false);
  EXPECT_TRUE(sameEntries(query(f, V(3, 1, 1), 1, 1), {{V(2, 1, 1), -1}, {V(4, 1, 1), -1}}));
  EXPECT_TRUE(sameEntries(query(f, V(1, 1, 1), 1, 1), {{V(2, 1, 1), -1}}));
}

TEST(PathFinder, DropsVoxelsOfTheVesselAndItsParentAndReportsOthersAsCyclic)
{
  struct Case
  {
    int markedBy;
    std::vector<Entry> expected;
  };
  const std::vector<Case> cases = {
    {3, {{V(4, 1, 1), -1}}},                    // the walking vessel idA
    {2, {{V(4, 1, 1), -1}}},                    // its parent idB
    {7, {{V(2, 1, 1), 7}, {V(4, 1, 1), -1}}},   // an unrelated vessel: a cycle
  };
  for (const Case& c : cases)
  {
    TestSkeleton s(8, 3, 3);
    for (int x = 1; x <= 6; ++x)
      s.set(x, 1, 1);
    PathFinder f(s.volume(), s.field(), nullptr, false);
    f.markVisited(V(2, 1, 1), c.markedBy);
    f.markVisited(V(2, 1, 1), 3); // the first mark stays
    EXPECT_TRUE(sameEntries(query(f, V(3, 1, 1), 3, 2), c.expected)) << c.markedBy;
  }
}

TEST(PathFinder, GrowsTheClusterAtTheFirstExitQueryAndReusesItLater)
{
  TestSkeleton s(11, 11, 3);
  yJunction(s);
  PathFinder f(s.volume(), s.field(), nullptr, false);
  EXPECT_EQ(f.getClusterCount(), 0u);
  // From E1: its line neighbour (index 11) before the branch voxel (index 14).
  EXPECT_TRUE(sameEntries(query(f, E1, 1, 1), {{V(7, 7, 1), -1}, {B, -1}}));
  EXPECT_EQ(f.getClusterCount(), 1u);
  int id = -1;
  EXPECT_TRUE(f.getClusterIds().hit(B, &id));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(f.getClusterIds().size(), 1u); // exits are no cluster members here
  EXPECT_TRUE(sameEntries(query(f, E2, 1, 1), {{V(3, 7, 1), -1}, {B, -1}}));
  EXPECT_EQ(f.getClusterCount(), 1u);
  // Inside the region: the other exits in the cluster's node order
  // (B's neighbours by index: E2, E1, E3).
  f.markVisited(E1, 1);
  f.markVisited(B, 1);
  EXPECT_TRUE(sameEntries(query(f, B, 1, 1), {{E2, -1}, {E3, -1}}));
}

TEST(PathFinder, EntersABlobOnlyWhereTheReducedClusterJoinsTheExit)
{
  // Branch voxels B0 = (5, 5, 1) and B1 = (6, 5, 1); the end voxel X = (5, 6, 1)
  // touches both; lines leave through (4, 4, 1) and (7, 4, 1).
  TestSkeleton s(11, 11, 3);
  const V b0(5, 5, 1), b1(6, 5, 1), x(5, 6, 1);
  for (const V& v : {b0, b1, x, V(4, 4, 1), V(3, 3, 1), V(7, 4, 1), V(8, 3, 1)})
    s.set(v);
  PathFinder f(s.volume(), s.field(), nullptr, false);
  ASSERT_EQ(s.at(b0), BRANCHPOINT);
  ASSERT_EQ(s.at(b1), BRANCHPOINT);
  ASSERT_EQ(s.at(x), EXITPOINT);
  EXPECT_TRUE(sameEntries(query(f, x, 1, 1), {{b0, -1}}));
  f.markVisited(x, 1);
  f.markVisited(b0, 1);
  EXPECT_TRUE(sameEntries(query(f, b0, 1, 1), {{b1, -1}, {V(4, 4, 1), -1}}));
  EXPECT_TRUE(sameEntries(query(f, b1, 2, 1), {{V(7, 4, 1), -1}}));
}

TEST(PathFinder, TurnsABranchBlockIntoOneSpanningTreeOfFaceEdges)
{
  // A 2x2x2 block of branch voxels with one line leaving at each of two
  // opposite corners.
  TestSkeleton s(10, 10, 10);
  for (int z = 4; z <= 5; ++z)
    for (int y = 4; y <= 5; ++y)
      for (int x = 4; x <= 5; ++x)
        s.set(x, y, z);
  for (int k = 1; k <= 3; ++k)
  {
    s.set(3 - k + 1, 3 - k + 1, 3 - k + 1);
    s.set(5 + k, 5 + k, 5 + k);
  }
  PathFinder f(s.volume(), s.field(), nullptr, false);
  ASSERT_EQ(s.at(3, 3, 3), EXITPOINT);
  ASSERT_EQ(s.at(6, 6, 6), EXITPOINT);
  BranchingCluster* c = f.growBranchingCluster(V(4, 4, 4));
  EXPECT_EQ(f.getClusterCount(), 1u);
  int edges = 0, faces = 0;
  std::vector<V> nodes = {V(3, 3, 3), V(6, 6, 6)};
  for (int z = 4; z <= 5; ++z)
    for (int y = 4; y <= 5; ++y)
      for (int x = 4; x <= 5; ++x)
        nodes.push_back(V(x, y, z));
  for (size_t a = 0; a < nodes.size(); ++a)
    for (size_t b = a + 1; b < nodes.size(); ++b)
    {
      const EdgeType t = c->getEdge(nodes[a], nodes[b]);
      if (t != NO_EDGE)
        ++edges;
      if (t == N6_EDGE)
        ++faces;
    }
  EXPECT_EQ(edges, 9);  // a tree over 10 nodes
  EXPECT_EQ(faces, 7);  // the block keeps face contacts only
}

TEST(PathFinder, FailsOnVoxelsAndNeighboursItCannotWalk)
{
  struct Case
  {
    const char* what;
    std::function<void(TestSkeleton&)> damage;  // applied after labelling
    V at;
    std::string message;
  };
  const std::vector<Case> cases = {
    {"branch voxel before its cluster", [](TestSkeleton&) {}, B,
     "PathFinder::getUnvisitedNeighbours():  BRANCHPOINT without cluster found"},
    {"background", [](TestSkeleton&) {}, V(1, 1, 1),
     "PathFinder::getUnvisitedNeighbours():  unknown data in volume"},
    {"value above 5", [](TestSkeleton& s) { s.volume()->setVoxel(8, 8, 1, 9); }, V(8, 8, 1),
     "PathFinder::getUnvisitedNeighbours():  unknown data in volume"},
    {"unlabelled voxel", [](TestSkeleton& s) { s.volume()->setVoxel(1, 1, 1, 1); }, V(1, 1, 1),
     "PathFinder::getUnvisitedNeighbours(): unlabeled voxel found"},
    {"unlabelled beside a line voxel", [](TestSkeleton& s) { s.volume()->setVoxel(8, 7, 1, 1); }, V(7, 7, 1),
     "PathFinder::getUnvisitedNeighbours():  UNLABELED neighbour of EDGEPOINT or ENDPOINT"},
    {"branch beside a line voxel", [](TestSkeleton& s) { s.volume()->setVoxel(8, 7, 1, 5); }, V(7, 7, 1),
     "PathFinder::getUnvisitedNeighbours():  BRANCHPOINT neighbour of EDGEPOINT or ENDPOINT"},
    {"unlabelled beside an exit voxel", [](TestSkeleton& s) { s.volume()->setVoxel(7, 6, 1, 1); }, E1,
     "PathFinder::getUnvisitedNeighbours():  UNLABELED neighbour of EXITPOINT"},
  };
  for (const Case& c : cases)
  {
    TestSkeleton s(11, 11, 3);
    yJunction(s);
    PathFinder f(s.volume(), s.field(), nullptr, false);
    c.damage(s);
    StreamCapture err(std::cerr);
    EXPECT_EQ(messageOf([&] { query(f, c.at, 1, 1); }), c.message) << c.what;
    EXPECT_EQ(err.text(), c.message + "\n") << c.what;
  }
}

TEST(PathFinder, GrowsClustersOnlyFromBranchVoxels)
{
  TestSkeleton s(11, 11, 3);
  yJunction(s);
  PathFinder f(s.volume(), s.field(), nullptr, false);
  StreamCapture err(std::cerr);
  EXPECT_EQ(messageOf([&] { f.growBranchingCluster(V(7, 7, 1)); }),
            "PathFinder::growBranchingCluster():  branchPoint != BRANCHPOINT");
  EXPECT_EQ(err.text(), "PathFinder::growBranchingCluster():  branchPoint != BRANCHPOINT\n");
}

TEST(VisitableNeighbours, RejectsAnIndexBeyondItsEntriesInEveryAccessor)
{
  VisitableNeighbours n;
  n.add(V(1, 2, 3), -1);
  n.add(V(4, 5, 6), 9);
  EXPECT_EQ(n.getSize(), 2u);
  EXPECT_TRUE(n.getNeighbour(1) == V(4, 5, 6));
  EXPECT_TRUE(n.isCyclic(1));
  EXPECT_FALSE(n.isCyclic(0));
  const std::vector<std::function<void()> > accessors = {
    [&] { n.getNeighbour(2); }, [&] { n.getCyclicId(2); }, [&] { n.isCyclic(2); }};
  for (const auto& a : accessors)
  {
    StreamCapture err(std::cerr);
    EXPECT_EQ(messageOf(a), "VisitableNeighbours::isCyclic(): wrong index");
    EXPECT_EQ(err.text(), "VisitableNeighbours::isCyclic(): wrong index\n");
  }
}
