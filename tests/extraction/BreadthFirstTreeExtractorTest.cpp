// The extractor on hand-made skeletons whose trees can be worked out by hand.

#include "extraction/BreadthFirstTreeExtractor.h"
#include "extraction/PriorityVessel.h"
#include "extraction/SkeletonLabels.h"
#include "extraction/VesselPriorityQueue.h"

#include "SkeletonFixture.h"
#include "support/StreamCapture.h"
#include "TreeSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
typedef Vector3<short> V;

enum Source
{
  RECORDS, // getTree
  FIELD    // getTreeDF
};

ar<Tree<ar<Vessel> > > extract(BreadthFirstTreeExtractor& e, TestSkeleton& s, Source source, Point3D* start = nullptr)
{
  return source == RECORDS ? e.getTree(s.volume(), s.records(), start) : e.getTreeDF(s.volume(), s.field(), start);
}

ar<Tree<ar<Vessel> > > extract(TestSkeleton& s, Source source, Point3D* start = nullptr)
{
  BreadthFirstTreeExtractor e;
  return extract(e, s, source, start);
}

::testing::AssertionResult runsThrough(const VesselSummary& v, const std::vector<V>& voxels, float sx = 1.0f,
                                       float sy = 1.0f, float sz = 1.0f)
{
  if (v.elements.size() != voxels.size())
    return ::testing::AssertionFailure() << "vessel " << v.id << " has " << v.elements.size() << " elements, not "
                                         << voxels.size();
  for (size_t i = 0; i < voxels.size(); ++i)
  {
    const Vector3<float> expected(voxels[i].x * sx, voxels[i].y * sy, voxels[i].z * sz);
    if (!(v.elements[i].position == expected))
      return ::testing::AssertionFailure()
             << "vessel " << v.id << " element " << i << " at (" << v.elements[i].position.x << ", "
             << v.elements[i].position.y << ", " << v.elements[i].position.z << "), expected (" << expected.x << ", "
             << expected.y << ", " << expected.z << ")";
    if (v.elements[i].extraValue != 0.0f)
      return ::testing::AssertionFailure() << "extra value set";
  }
  return ::testing::AssertionSuccess();
}

std::vector<V> lineX(int from, int to, int y, int z)
{
  std::vector<V> v;
  const int step = from <= to ? 1 : -1;
  for (int x = from; x != to + step; x += step)
    v.push_back(V(x, y, z));
  return v;
}

std::vector<V> join(std::vector<V> a, const std::vector<V>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Stem (1..5, 5, 1), branch voxel B = (6, 5, 1), arms leaving diagonally to
// (10, 9, 1) and (10, 1, 1). The stem's far end is the thickest voxel.
const V yBranch(6, 5, 1);
std::vector<V> yArm(int dy)
{
  std::vector<V> v;
  for (int k = 1; k <= 4; ++k)
    v.push_back(V(6 + k, 5 + dy * k, 1));
  return v;
}
void yShape(TestSkeleton& s)
{
  for (int x = 1; x <= 5; ++x)
    s.set(x, 5, 1, x == 1 ? 4.0f : 2.0f);
  s.set(yBranch, 3.0f);
  for (const V& v : join(yArm(1), yArm(-1)))
    s.set(v, 1.5f);
}

// Stem (1..4, 6, 1) attached at B = (5, 6, 1) to a diamond ring of 12 voxels.
const V ringBranch(5, 6, 1);
std::vector<V> ringFrom(const V& first, int turn)
{
  // Walks the diamond (5,6)-(8,9)-(11,6)-(8,3) starting next to B, upwards
  // (turn +1) or downwards (turn -1), ending next to B again.
  std::vector<V> corners = {V(5, 6, 1), V(8, 9, 1), V(11, 6, 1), V(8, 3, 1)};
  if (turn < 0)
    std::reverse(corners.begin() + 1, corners.end());
  std::vector<V> path;
  for (int c = 0; c < 4; ++c)
  {
    const V a = corners[c], b = corners[(c + 1) % 4];
    const int dx = b.x > a.x ? 1 : -1, dy = b.y > a.y ? 1 : -1;
    for (int k = 1; k <= 3; ++k)
      path.push_back(V(a.x + dx * k, a.y + dy * k, 1));
  }
  path.pop_back(); // B itself
  EXPECT_TRUE(path.front() == first);
  return path;
}
void ringShape(TestSkeleton& s)
{
  for (int x = 1; x <= 4; ++x)
    s.set(x, 6, 1, x == 1 ? 5.0f : 2.0f);
  s.set(ringBranch, 2.0f);
  for (const V& v : ringFrom(V(6, 7, 1), 1))
    s.set(v, 1.0f);
}
} // namespace

TEST(BreadthFirstTreeExtractor, TurnsALineIntoOneVesselFromItsThickestEnd)
{
  for (Source source : {RECORDS, FIELD})
  {
    TestSkeleton s(12, 3, 3);
    for (int x = 1; x <= 10; ++x)
      s.set(x, 1, 1, 0.5f + 0.25f * x);
    const std::vector<VesselSummary> t = summarize(extract(s, source));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].id, 1);
    EXPECT_EQ(t[0].cyclicId, -1);
    EXPECT_TRUE(runsThrough(t[0], lineX(10, 1, 1, 1)));
    for (size_t i = 0; i < t[0].elements.size(); ++i)
    {
      const double d = 0.5f + 0.25f * (10 - static_cast<int>(i));
      EXPECT_FLOAT_EQ(t[0].elements[i].diameter, static_cast<float>((d - 0.5) * 2.0)) << i;
    }
    // The volume is left labelled.
    EXPECT_EQ(s.at(1, 1, 1), ENDPOINT);
    EXPECT_EQ(s.at(5, 1, 1), EDGEPOINT);
  }
}

TEST(BreadthFirstTreeExtractor, ScalesPositionsAndTakesHalfADifferentVoxelSizeOffPerForm)
{
  // A diagonal line (k, k, k) with voxel sizes 2, 1 and 0.5: getTree takes half
  // the smallest size (0.25) off each distance, getTreeDF half the x size (1).
  for (Source source : {RECORDS, FIELD})
  {
    TestSkeleton s(8, 8, 8);
    std::vector<V> expected;
    for (int k = 6; k >= 1; --k)
    {
      s.set(k, k, k, 1.0f + k);
      expected.push_back(V(k, k, k));
    }
    s.volume()->setVoxelSizeX(2.0f);
    s.volume()->setVoxelSizeY(1.0f);
    s.volume()->setVoxelSizeZ(0.5f);
    const std::vector<VesselSummary> t = summarize(extract(s, source));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(runsThrough(t[0], expected, 2.0f, 1.0f, 0.5f));
    const double half = source == RECORDS ? 0.25 : 1.0;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_FLOAT_EQ(t[0].elements[i].diameter, static_cast<float>((1.0 + expected[i].x - half) * 2.0));
  }
}

TEST(BreadthFirstTreeExtractor, SplitsAYIntoTwoChildrenThatRepeatTheBranchVoxel)
{
  for (Source source : {RECORDS, FIELD})
  {
    TestSkeleton s(12, 11, 3);
    yShape(s);
    const std::vector<VesselSummary> t = summarize(extract(s, source));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].id, 1);
    EXPECT_TRUE(runsThrough(t[0], join(lineX(1, 5, 5, 1), {yBranch})));
    EXPECT_EQ(t[0].children, (std::vector<int>{2, 3}));
    const VesselSummary* up = findVessel(t, 2);
    const VesselSummary* down = findVessel(t, 3);
    ASSERT_TRUE(up && down);
    // The cluster lists B's neighbours by index: the arm at y + 1 first.
    EXPECT_TRUE(runsThrough(*up, join({yBranch}, yArm(1))));
    EXPECT_TRUE(runsThrough(*down, join({yBranch}, yArm(-1))));
    EXPECT_FLOAT_EQ(up->elements[0].diameter, 5.0f); // 2 * (3 - 0.5)
    EXPECT_EQ(up->cyclicId, -1);
    EXPECT_EQ(down->cyclicId, -1);
  }
}

TEST(BreadthFirstTreeExtractor, ClosesARingWithTwoChildrenPointingAtEachOther)
{
  TestSkeleton s(13, 11, 3);
  ringShape(s);
  const std::vector<VesselSummary> t = summarize(extract(s, RECORDS));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_TRUE(runsThrough(t[0], join(lineX(1, 4, 6, 1), {ringBranch})));
  EXPECT_EQ(t[0].cyclicId, -1);
  const VesselSummary* first = findVessel(t, 2);
  const VesselSummary* second = findVessel(t, 3);
  ASSERT_TRUE(first && second);
  // Vessel 2 goes all the way round up to the voxel before vessel 3's first.
  std::vector<V> round = ringFrom(V(6, 7, 1), 1);
  round.pop_back();
  EXPECT_TRUE(runsThrough(*first, join({ringBranch}, round)));
  EXPECT_EQ(first->cyclicId, 3);
  EXPECT_TRUE(runsThrough(*second, {ringBranch, V(6, 5, 1)}));
  EXPECT_EQ(second->cyclicId, 2);
}

TEST(BreadthFirstTreeExtractor, WalksBothWaysFromAStartInTheMiddleOfALine)
{
  for (Source source : {RECORDS, FIELD})
  {
    TestSkeleton s(11, 3, 3);
    for (int x = 1; x <= 9; ++x)
      s.set(x, 1, 1, 1.0f + x);
    Point3D start(5, 1, 1);
    const std::vector<VesselSummary> t = summarize(extract(s, source, &start));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_TRUE(runsThrough(t[0], {V(5, 1, 1)}));
    EXPECT_EQ(t[0].children, (std::vector<int>{2, 3}));
    EXPECT_TRUE(runsThrough(*findVessel(t, 2), lineX(5, 1, 1, 1)));
    EXPECT_TRUE(runsThrough(*findVessel(t, 3), lineX(5, 9, 1, 1)));
  }
}

TEST(BreadthFirstTreeExtractor, GrowsTheTreeInOneComponentOnly)
{
  struct Case
  {
    bool withStart;
    std::vector<V> expected;
  };
  const std::vector<Case> cases = {
    {false, lineX(30, 1, 5, 5)}, // the larger line, from its thick end
    {true, lineX(1, 10, 1, 1)},  // the start's line, snapped onto its end
  };
  for (const Case& c : cases)
  {
    TestSkeleton s(32, 8, 8);
    for (int x = 1; x <= 10; ++x)
      s.set(x, 1, 1, 9.0f);
    for (int x = 1; x <= 30; ++x)
      s.set(x, 5, 5, 1.0f + 0.1f * x);
    Point3D start(0, 0, 0);
    const std::vector<VesselSummary> t = summarize(extract(s, RECORDS, c.withStart ? &start : nullptr));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(runsThrough(t[0], c.expected)) << c.withStart;
    EXPECT_EQ(s.at(15, 5, 5), c.withStart ? UNLABELED : EDGEPOINT);
  }
}

TEST(BreadthFirstTreeExtractor, NumbersEveryTreeFromOneAgain)
{
  BreadthFirstTreeExtractor e;
  for (int call = 0; call < 2; ++call)
  {
    TestSkeleton s(12, 11, 3);
    yShape(s);
    const std::vector<VesselSummary> t = summarize(extract(e, s, call == 0 ? RECORDS : FIELD));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].id, 1);
    EXPECT_EQ(t[1].id, 2);
    EXPECT_EQ(t[2].id, 3);
  }
  BreadthFirstTreeExtractor copy(e);
  TestSkeleton s(12, 11, 3);
  yShape(s);
  EXPECT_EQ(summarize(extract(copy, s, RECORDS)).size(), 3u);
}

TEST(BreadthFirstTreeExtractor, FollowsAVeryLongSerpentineWithoutRecursion)
{
  // Rows along x at even y, joined at alternate ends through a voxel one
  // beyond the row: a single line of about 180000 voxels.
  const int n = 600, rows = 300;
  TestSkeleton s(n + 2, 2 * rows, 1);
  size_t voxels = 0;
  for (int r = 0; r < rows; ++r)
  {
    for (int x = 1; x <= n; ++x, ++voxels)
      s.set(x, 2 * r, 0, r == 0 && x == 1 ? 2.0f : 1.0f);
    if (r + 1 < rows)
    {
      s.set(r % 2 == 0 ? n + 1 : 0, 2 * r + 1, 0);
      ++voxels;
    }
  }
  const std::vector<VesselSummary> t = summarize(extract(s, FIELD));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].elements.size(), voxels);
  EXPECT_TRUE(t[0].elements.front().position == Vector3<float>(1, 0, 0));
}

TEST(BreadthFirstTreeExtractor, BuildsADeepTreeAlongAComb)
{
  // A line with a two-voxel tooth at every fourth voxel: every tooth ends the
  // vessel that reached it, so the tree is thousands of generations deep.
  const int teeth = 3000, length = 4 * teeth + 1;
  TestSkeleton s(length + 2, 5, 1);
  std::set<std::tuple<int, int, int> > voxels;
  for (int x = 1; x <= length; ++x)
  {
    s.set(x, 1, 0, x == 1 ? 2.0f : 1.0f);
    voxels.insert(std::make_tuple(x, 1, 0));
  }
  for (int k = 0; k < teeth; ++k)
    for (int y = 2; y <= 3; ++y)
    {
      s.set(4 * k + 3, y, 0);
      voxels.insert(std::make_tuple(4 * k + 3, y, 0));
    }
  const std::vector<VesselSummary> t = summarize(extract(s, RECORDS));
  EXPECT_GE(t.size(), static_cast<size_t>(2 * teeth + 1));
  std::map<std::tuple<int, int, int>, int> taken;
  std::map<int, int> parentOf;
  for (const VesselSummary& v : t)
  {
    parentOf[v.id] = v.parentId;
    for (size_t i = v.id == 1 ? 0 : 1; i < v.elements.size(); ++i)
    {
      const Vector3<float>& p = v.elements[i].position;
      ++taken[std::make_tuple(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z))];
    }
  }
  EXPECT_EQ(taken.size(), voxels.size());
  for (const auto& entry : taken)
    EXPECT_EQ(entry.second, 1);
  int depth = 0;
  for (int id = t.back().id; id != -1; id = parentOf[id])
    ++depth;
  EXPECT_GE(depth, teeth);
}

TEST(VesselPriorityQueue, PopsTheThickestFirstAndTiesInStandardHeapOrder)
{
  const float priorities[] = {1.0f, 3.0f, 3.0f, 2.0f, 3.0f, 1.0f};
  std::vector<std::pair<float, int> > oracle;
  auto less = [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; };
  VesselPriorityQueue q;
  EXPECT_TRUE(q.isEmpty());
  EXPECT_EQ(q.pop(), nullptr);
  for (int i = 0; i < 6; ++i)
  {
    q.push(new PriorityVessel(ar<Tree<ar<Vessel> > >(), priorities[i], i, 0));
    oracle.push_back(std::make_pair(priorities[i], i));
    std::push_heap(oracle.begin(), oracle.end(), less);
  }
  while (!oracle.empty())
  {
    std::pop_heap(oracle.begin(), oracle.end(), less);
    PriorityVessel* v = q.pop();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getVesselId(), oracle.back().second);
    oracle.pop_back();
    delete v;
  }
  EXPECT_TRUE(q.isEmpty());
}

TEST(BreadthFirstTreeExtractor, LetsPathFinderFailuresThroughWithAStartInAnEmptyVolume)
{
  TestSkeleton s(5, 5, 5);
  Point3D start(2, 2, 2);
  StreamCapture out(std::cout);
  BreadthFirstTreeExtractor e;
  try
  {
    e.getTree(s.volume(), s.records(), &start);
    ADD_FAILURE() << "no exception";
  }
  catch (const std::runtime_error& error)
  {
    EXPECT_STREQ(error.what(), "Error in PathFinder::getNextEdgeVoxel(): no next neigbour found");
  }
  EXPECT_EQ(out.text(), "Error in PathFinder::getNextEdgeVoxel(): no next neigbour found\n");
}

TEST(BreadthFirstTreeExtractorDeathTest, EndsTheProcessOnMissingInputs)
{
  TestSkeleton s(5, 5, 5);
  s.set(1, 1, 1);
  TestSkeleton empty(5, 5, 5);
  struct Case
  {
    std::function<void()> run;
    std::string message;
  };
  BreadthFirstTreeExtractor e;
  const std::vector<Case> cases = {
    {[&] { e.getTree(nullptr, s.records(), nullptr); },
     "Error in BreadthFirstTreeExtractor::getTree\\(\\): Parameter theSkelVol == NULL"},
    {[&] { e.getTree(s.volume(), nullptr, nullptr); },
     "Error in BreadthFirstTreeExtractor::getTree\\(\\): Parameter skeletalVoxels == NULL"},
    {[&] { e.getTreeDF(nullptr, nullptr, nullptr); },
     "Error in BreadthFirstTreeExtractor::getTreeDF\\(\\): Parameter theSkelVol == NULL"},
    {[&] { e.getTreeDF(s.volume(), nullptr, nullptr); },
     "Error in BreadthFirstTreeExtractor::getTreeDF\\(\\): Parameter distanceField == NULL"},
    {[&] { e.getTree(empty.volume(), empty.records(), nullptr); },
     "Fehler in BreadthFirstTreeExtractor::getTree\\(\\): Kein Endpunkt im Volumen vorhanden!"},
    {[&] { e.getTreeDF(empty.volume(), empty.field(), nullptr); },
     "Fehler in BreadthFirstTreeExtractor::getTreeDF\\(\\): Kein Endpunkt im Volumen vorhanden!"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        c.run();
      },
      ::testing::ExitedWithCode(1), "^" + c.message + "\n$");
}

TEST(BreadthFirstTreeExtractorDeathTest, EndsTheProcessOnABranchVoxelWithoutDistanceRecord)
{
  // Branch voxels are never asked for their distance while labelling, only
  // when the walk makes them a branching element.
  TestSkeleton s(12, 11, 3);
  yShape(s);
  std::list<DistancePoint3D*> records;
  for (DistancePoint3D* p : *s.records())
    if (!(p->getX() == yBranch.x && p->getY() == yBranch.y))
      records.push_back(p);
  BreadthFirstTreeExtractor e;
  EXPECT_EXIT(
    {
      std::cout.rdbuf(std::cerr.rdbuf());
      e.getTree(s.volume(), &records, nullptr);
    },
    ::testing::ExitedWithCode(1), "^BreadthFirstTreeExtractor::getDiameter\\(\\): fehlender Distanzwert\n$");
}
