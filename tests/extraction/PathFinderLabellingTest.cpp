// Labelling half of PathFinder: labels, exit marking, start choice and the
// snapping of a given start point.

#include "extraction/PathFinder.h"
#include "extraction/SkeletonLabels.h"

#include "SkeletonFixture.h"
#include "support/ExceptionText.h"
#include "support/StreamCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using support::messageOf;

typedef Vector3<short> V;

// Labels with the distance-values form and no start point.
void label(TestSkeleton& s) { PathFinder f(s.volume(), s.map(), nullptr, false); }

} // namespace

TEST(getVectorFromIndex, NumbersTheNeighboursPlaneByPlaneRowByRow)
{
  unsigned short i = 0;
  for (int dz = 1; dz >= -1; --dz)
    for (int dy = 1; dy >= -1; --dy)
      for (int dx = -1; dx <= 1; ++dx)
      {
        if (dx == 0 && dy == 0 && dz == 0)
          continue;
        EXPECT_TRUE(getVectorFromIndex(10, -20, 30, i) == V(10 + dx, -20 + dy, 30 + dz)) << i;
        ++i;
      }
  EXPECT_TRUE(getVectorFromIndex(0, 0, 0, 25) == V(1, -1, -1));
  EXPECT_TRUE(getVectorFromIndex(0, 0, 0, 13) == V(1, 0, 0));
}

TEST(getVectorFromIndex, RejectsAnIndexAbove25OnBothStreams)
{
  StreamCapture out(std::cout);
  StreamCapture err(std::cerr);
  EXPECT_EQ(messageOf([] { getVectorFromIndex(0, 0, 0, 26); }), "getVectorFromIndex(): wrong index");
  EXPECT_EQ(out.text(), "getVectorFromIndex(): falscher Index!\n");
  EXPECT_EQ(err.text(), "getVectorFromIndex(): wrong index\n");
}

TEST(PathFinderLabelling, MakesIsolatedVoxelsAndTouchingPairsEndpoints)
{
  TestSkeleton s(8, 8, 8);
  s.set(1, 1, 1);
  s.set(5, 5, 5);
  s.set(6, 6, 6);
  label(s);
  EXPECT_EQ(s.at(1, 1, 1), ENDPOINT);
  EXPECT_EQ(s.at(5, 5, 5), ENDPOINT);
  EXPECT_EQ(s.at(6, 6, 6), ENDPOINT);
}

TEST(PathFinderLabelling, LabelsAStraightLineEndToEnd)
{
  TestSkeleton s(10, 3, 3);
  for (int x = 1; x <= 8; ++x)
    s.set(x, 1, 1);
  label(s);
  EXPECT_EQ(s.at(1, 1, 1), ENDPOINT);
  EXPECT_EQ(s.at(8, 1, 1), ENDPOINT);
  for (int x = 2; x <= 7; ++x)
    EXPECT_EQ(s.at(x, 1, 1), EDGEPOINT) << x;
  EXPECT_EQ(s.at(0, 1, 1), 0);
}

TEST(PathFinderLabelling, MarksTheLinesAroundABranchVoxelAsExits)
{
  // Centre (5, 5, 1) with arms leaving at (1, 1, 0), (-1, 1, 0) and (0, -1, 0).
  TestSkeleton s(11, 11, 3);
  s.set(5, 5, 1);
  for (int k = 1; k <= 3; ++k)
  {
    s.set(5 + k, 5 + k, 1);
    s.set(5 - k, 5 + k, 1);
    s.set(5, 5 - k, 1);
  }
  label(s);
  EXPECT_EQ(s.at(5, 5, 1), BRANCHPOINT);
  EXPECT_EQ(s.at(6, 6, 1), EXITPOINT);
  EXPECT_EQ(s.at(4, 6, 1), EXITPOINT);
  EXPECT_EQ(s.at(5, 4, 1), EXITPOINT);
  EXPECT_EQ(s.at(7, 7, 1), EDGEPOINT);
  EXPECT_EQ(s.at(8, 8, 1), ENDPOINT);
  EXPECT_EQ(s.at(5, 2, 1), ENDPOINT);

  // A line end touching the branch voxel is an exit, not an end.
  TestSkeleton t(11, 11, 3);
  t.set(5, 5, 1);
  t.set(6, 6, 1);
  t.set(4, 6, 1);
  t.set(5, 4, 1);
  label(t);
  EXPECT_EQ(t.at(6, 6, 1), EXITPOINT);
  EXPECT_EQ(t.at(5, 4, 1), EXITPOINT);
}

TEST(PathFinderLabelling, MakesEveryVoxelOfAFullBlockABranchVoxel)
{
  TestSkeleton s(4, 4, 4);
  for (int z = 1; z <= 2; ++z)
    for (int y = 1; y <= 2; ++y)
      for (int x = 1; x <= 2; ++x)
        s.set(x, y, z);
  label(s);
  for (int z = 1; z <= 2; ++z)
    for (int y = 1; y <= 2; ++y)
      for (int x = 1; x <= 2; ++x)
        EXPECT_EQ(s.at(x, y, z), BRANCHPOINT);
}

namespace
{
// A 10-voxel line (z = 1) and a 30-voxel line (z = 5) whose largest
// distance, 3, is reached twice: at x = 5 first in breadth-first order from
// its seed (1, 5, 5), and again at x = 20.
void twoComponents(TestSkeleton& s)
{
  for (int x = 1; x <= 10; ++x)
    s.set(x, 1, 1, 9.0f);
  for (int x = 1; x <= 30; ++x)
    s.set(x, 5, 5, (x == 5 || x == 20) ? 3.0f : 1.0f);
}
} // namespace

TEST(PathFinderLabelling, StartsInTheLargestComponentAtItsFirstThickestVoxel)
{
  for (int form = 0; form < 2; ++form)
  {
    TestSkeleton s(32, 8, 8);
    twoComponents(s);
    std::unique_ptr<PathFinder> f(form == 0 ? new PathFinder(s.volume(), s.map(), nullptr, false)
                                            : new PathFinder(s.volume(), s.field(), nullptr, false));
    ASSERT_TRUE(f->hasStartPoint());
    EXPECT_TRUE(f->getStartPoint() == V(5, 5, 5));
    EXPECT_EQ(s.at(3, 1, 1), EDGEPOINT); // both components are labelled
    EXPECT_EQ(s.at(1, 5, 5), ENDPOINT);
    ASSERT_EQ(f->getComponentQueue().size(), 2u);
    EXPECT_EQ(f->getComponentQueue().front().voxelCount, 30);
  }
}

TEST(PathFinderLabelling, LabelsOnlyTheStartComponentWhenGivenAStart)
{
  TestSkeleton s(32, 8, 8);
  twoComponents(s);
  V start(3, 1, 1);
  PathFinder f(s.volume(), s.map(), &start, false);
  EXPECT_TRUE(f.getStartPoint() == V(3, 1, 1));
  EXPECT_EQ(s.at(3, 1, 1), EDGEPOINT);
  EXPECT_EQ(s.at(1, 5, 5), UNLABELED);
  EXPECT_EQ(s.at(17, 5, 5), UNLABELED);
  ASSERT_EQ(f.getComponentQueue().size(), 1u);
  EXPECT_EQ(f.getComponentQueue().front().voxelCount, 2147483647);

  // labelAllComponents labels the other component too, and the start keeps
  // its first rank.
  TestSkeleton t(32, 8, 8);
  twoComponents(t);
  PathFinder g(t.volume(), t.map(), &start, true);
  EXPECT_TRUE(g.getStartPoint() == V(3, 1, 1));
  EXPECT_EQ(t.at(17, 5, 5), EDGEPOINT);
  EXPECT_EQ(g.getComponentQueue().size(), 2u);
}

TEST(PathFinderLabelling, ReportsTheSeedWhenNoEndOrLineVoxelHasADistance)
{
  TestSkeleton s(10, 3, 3);
  for (int x = 2; x <= 6; ++x)
    s.set(x, 1, 1, 0.0f);
  PathFinder f(s.volume(), s.field(), nullptr, false);
  EXPECT_TRUE(f.getStartPoint() == V(2, 1, 1));
}

TEST(PathFinderLabelling, SnapsAStartPointInTheFaceOrderOfGrowingCubes)
{
  struct Case
  {
    const char* what;
    std::vector<V> voxels;
    V expected;
  };
  const std::vector<Case> cases = {
    {"a start on a line voxel stays", {V(5, 5, 5), V(6, 5, 5), V(7, 5, 5)}, V(5, 5, 5)},
    {"face z+1 before z-1", {V(5, 5, 6), V(5, 5, 7), V(4, 5, 4), V(4, 5, 3)}, V(5, 5, 6)},
    {"face z-1 before y+1", {V(4, 5, 4), V(4, 5, 3), V(6, 6, 5), V(7, 7, 5)}, V(4, 5, 4)},
    {"face y+1 before x+1", {V(6, 5, 5), V(6, 6, 5), V(7, 7, 5)}, V(6, 6, 5)},
    {"x outer, y inner in a z face", {V(5, 4, 6), V(5, 4, 7), V(4, 6, 6), V(4, 6, 7)}, V(4, 6, 6)},
    {"branch voxels are passed over", {V(5, 5, 6), V(4, 6, 7), V(6, 6, 7), V(5, 4, 7), V(6, 5, 5)}, V(6, 5, 5)},
  };
  for (const Case& c : cases)
  {
    TestSkeleton s(12, 12, 12);
    for (const V& v : c.voxels)
      s.set(v);
    V start(5, 5, 5);
    PathFinder f(s.volume(), s.map(), &start, false);
    EXPECT_TRUE(f.getStartPoint() == c.expected)
      << c.what << ": got " << f.getStartPoint().x << "," << f.getStartPoint().y << "," << f.getStartPoint().z;
  }
}

TEST(PathFinderLabelling, FailsToSnapInAnEmptyVolumeButAcceptsNoStart)
{
  TestSkeleton s(6, 5, 4);
  V start(2, 2, 2);
  StreamCapture out(std::cout);
  EXPECT_EQ(messageOf([&] { PathFinder f(s.volume(), s.field(), &start, false); }),
            "Error in PathFinder::getNextEdgeVoxel(): no next neigbour found");
  EXPECT_EQ(out.text(), "Error in PathFinder::getNextEdgeVoxel(): no next neigbour found\n");
  PathFinder f(s.volume(), s.field(), nullptr, false);
  EXPECT_FALSE(f.hasStartPoint());
}

TEST(PathFinderLabelling, RejectsMissingInputsWithAMessageOnStdErr)
{
  TestSkeleton s(4, 4, 4);
  s.set(1, 1, 1);
  struct Case
  {
    std::function<void()> run;
    std::string message;
  };
  const std::vector<Case> cases = {
    {[&] { PathFinder f(nullptr, s.field(), nullptr, false); }, "PathFinder::PathFinder(): volume == NULL"},
    {[&] { PathFinder f(nullptr, s.map(), nullptr, false); }, "PathFinder::PathFinder(): volume == NULL"},
    {[&] { PathFinder f(s.volume(), static_cast<VolumeAccessor<float>*>(nullptr), nullptr, false); },
     "PathFinder::PathFinder(): distanceField == NULL"},
    {[&] { PathFinder f(s.volume(), static_cast<BorderVoxelHashMap*>(nullptr), nullptr, false); },
     "PathFinder::PathFinder(): distanceValues == NULL"},
    {[&] {
       PathFinder f(s.volume(), s.field(), nullptr, false);
       f.labelSkeleton(nullptr);
     },
     "SkeletonGraphExtractor::labelSkeleton():  Parameter skelVol = NULL"},
  };
  for (const Case& c : cases)
  {
    StreamCapture err(std::cerr);
    EXPECT_EQ(messageOf(c.run), c.message);
    EXPECT_EQ(err.text(), c.message + "\n");
  }
}

TEST(PathFinderLabelling, FailsOnASkeletonVoxelWithoutDistanceRecord)
{
  TestSkeleton s(6, 3, 3);
  s.set(1, 1, 1);
  s.set(2, 1, 1);
  BorderVoxelHashMap* records = s.map();
  s.volume()->setVoxel(3, 1, 1, 1); // a skeleton voxel the records do not know
  StreamCapture err(std::cerr);
  EXPECT_EQ(messageOf([&] { PathFinder f(s.volume(), records, nullptr, false); }),
            "PathFinder::getDistanceValue(): missing distance value");
  EXPECT_EQ(err.text(), "PathFinder::getDistanceValue(): missing distance value\n");
}

TEST(PathFinderLabelling, LabelsNothingInAnAccessorWithoutImage)
{
  // Extent 0 in every direction: no voxel to seed a component from, with or
  // without a request to label every component.
  VolumeAccessor<unsigned char> none;
  VolumeAccessor<float> distances;
  for (const bool labelAll : {false, true})
  {
    PathFinder f(&none, &distances, nullptr, labelAll);
    EXPECT_FALSE(f.hasStartPoint()) << labelAll;
    EXPECT_TRUE(f.getComponentQueue().empty()) << labelAll;
    EXPECT_EQ(f.getClusterCount(), 0u) << labelAll;
  }
}
