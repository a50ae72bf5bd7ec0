// Vessel ends that thinning eroded get their centre-line back, and nothing
// else does: not a tube's surface, not a bump of boundary noise, not a flat
// end cut by the image border.
#include <analysis/DistanceMap.h>
#include <analysis/ForestAnalysis.h>
#include <analysis/TipRecovery.h>

#include "Volumes.h"

#include <Ramulus/Ramulus.h>

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace an = ramulus::analysis;

namespace
{
struct Voxel
{
  long x, y, z;
};

struct Recovered
{
  std::vector<an::TipPath> paths;
  std::vector<Voxel> voxels; // of every path
};

Voxel voxelOf(const an::Grid& g, std::size_t i)
{
  return {long(i % g.size[0]), long((i / g.size[0]) % g.size[1]), long(i / (g.size[0] * g.size[1]))};
}

// The recovered tips of `v` with the skeleton given as voxels on the
// straight lines between the pairs of points (voxel indices).
Recovered recover(const TestVolume& v, const std::vector<std::pair<Voxel, Voxel>>& lines)
{
  std::vector<bool> bits(v.voxels.size());
  for (std::size_t i = 0; i < bits.size(); ++i)
    bits[i] = v.voxels[i] != 0;
  const std::vector<float> distance2 = an::squaredDistanceMap(bits, v.grid);
  std::vector<std::size_t> skeleton;
  for (const auto& line : lines)
  {
    const long steps = std::max({std::labs(line.second.x - line.first.x), std::labs(line.second.y - line.first.y),
                                 std::labs(line.second.z - line.first.z)});
    for (long k = 0; k <= steps; ++k)
    {
      const double t = steps ? double(k) / double(steps) : 0.0;
      const std::size_t i = v.grid.index(std::size_t(std::lround(line.first.x + t * (line.second.x - line.first.x))),
                                         std::size_t(std::lround(line.first.y + t * (line.second.y - line.first.y))),
                                         std::size_t(std::lround(line.first.z + t * (line.second.z - line.first.z))));
      if (std::find(skeleton.begin(), skeleton.end(), i) == skeleton.end())
        skeleton.push_back(i);
    }
  }
  Recovered r;
  r.paths = an::recoverTips(v.grid, bits, distance2, skeleton, 1.0);
  for (const an::TipPath& p : r.paths)
    for (std::size_t i : p.voxels)
      r.voxels.push_back(voxelOf(v.grid, i));
  return r;
}

double farthestX(const Recovered& r)
{
  double x = -1.0;
  for (const Voxel& v : r.voxels)
    x = std::max(x, double(v.x));
  return x;
}
}

TEST(TipRecovery, AnErodedEndIsContinuedToItsCapAndNoFurther)
{
  // Capsules along x from x = 5 to x = 30 (cap centres); the skeleton stops
  // four voxels short of the right one. The end is continued from the
  // skeleton's last voxel to within a voxel of the cap's centre, inside the
  // cap, along the axis.
  for (const double radius : {1.0, 1.5, 2.5})
  {
    TestVolume v(40, 15, 15);
    v.tube({{5, 7, 7}}, {{30, 7, 7}}, radius);
    const Recovered r = recover(v, {{{5, 7, 7}, {26, 7, 7}}});
    ASSERT_EQ(r.paths.size(), 1u) << "radius " << radius;
    const Voxel a = voxelOf(v.grid, r.paths[0].attachment);
    EXPECT_EQ(a.x, 26) << "radius " << radius;
    EXPECT_GE(farthestX(r), 29.0) << "radius " << radius;
    EXPECT_LE(farthestX(r), 30.0 + radius) << "radius " << radius;
    for (const Voxel& p : r.voxels)
      EXPECT_TRUE(std::labs(p.y - 7) <= 1 && std::labs(p.z - 7) <= 1) << "radius " << radius << " x " << p.x;
  }
}

TEST(TipRecovery, PathsDoNotDependOnTheNumberOfThreads)
{
  // A trunk whose skeleton stops short of both ends, with lost side branches
  // on either side and one on a branch that is itself lost, in a box of
  // several scan blocks: the paths (order, attachments, voxels) on 2 and on
  // all threads are those of one thread.
  TestVolume v(120, 60, 32);
  v.tube({{6, 30, 16}}, {{112, 30, 16}}, 2.0);
  for (const long x : {20L, 44L, 70L, 96L})
  {
    v.tube({{double(x), 30, 16}}, {{double(x) + 4, 48, 16}}, 1.2);
    v.tube({{double(x) + 8, 30, 16}}, {{double(x) + 8, 12, 20}}, 1.0);
  }
  v.tube({{46, 39, 16}}, {{34, 44, 16}}, 1.0);
  auto recoverWith = [&](int threads) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, std::size_t(threads));
    return recover(v, {{{10, 30, 16}, {106, 30, 16}}}).paths;
  };
  const std::vector<an::TipPath> serial = recoverWith(1);
  ASSERT_GE(serial.size(), 8u);
  for (const int threads : {2, 16})
  {
    const std::vector<an::TipPath> parallel = recoverWith(threads);
    ASSERT_EQ(parallel.size(), serial.size()) << threads << " threads";
    for (std::size_t k = 0; k < serial.size(); ++k)
    {
      EXPECT_EQ(parallel[k].attachment, serial[k].attachment) << threads << " threads, path " << k;
      EXPECT_EQ(parallel[k].voxels, serial[k].voxels) << threads << " threads, path " << k;
    }
  }
}

TEST(TipRecovery, ASkeletonVoxelOutsideTheVesselChangesNothingAwayFromIt)
{
  // The eroded left end of a capsule, with and without a skeleton voxel in
  // the background just before the tip in memory order: the same path.
  TestVolume v(40, 15, 15);
  v.tube({{5, 7, 7}}, {{30, 7, 7}}, 2.0);
  const Recovered plain = recover(v, {{{9, 7, 7}, {30, 7, 7}}});
  const Recovered stray = recover(v, {{{9, 7, 7}, {30, 7, 7}}, {{0, 7, 7}, {0, 7, 7}}});
  ASSERT_EQ(plain.paths.size(), 1u);
  ASSERT_EQ(stray.paths.size(), 1u);
  EXPECT_EQ(stray.paths[0].attachment, plain.paths[0].attachment);
  EXPECT_EQ(stray.paths[0].voxels, plain.paths[0].voxels);
}

TEST(TipRecovery, AWholeThinBranchThinningLostIsFoundFromItsParent)
{
  // A trunk of radius 1.6 with a side branch of radius 1 and length 8 that
  // the skeleton lacks: one path from the trunk to the branch's end.
  TestVolume v(40, 26, 13);
  v.tube({{4, 6, 6}}, {{36, 6, 6}}, 1.6);
  v.tube({{20, 6, 6}}, {{20, 14, 6}}, 1.0);
  const Recovered r = recover(v, {{{4, 6, 6}, {36, 6, 6}}});
  ASSERT_EQ(r.paths.size(), 1u);
  const Voxel a = voxelOf(v.grid, r.paths[0].attachment);
  EXPECT_EQ(a.y, 6);
  EXPECT_LE(std::labs(a.x - 20), 1);
  const Voxel tip = voxelOf(v.grid, r.paths[0].voxels.back());
  EXPECT_LE(std::labs(tip.x - 20), 1);
  EXPECT_GE(tip.y, 13);
  EXPECT_LE(tip.y, 15);
  // Along the branch's axis, not across its inside.
  for (const Voxel& p : r.voxels)
    EXPECT_TRUE(std::labs(p.x - 20) <= 1 && std::labs(p.z - 6) <= 1) << p.x << "," << p.y << "," << p.z;
}

TEST(TipRecovery, ALostBentBranchGetsItsAxisNotTheShortcutInside)
{
  // A trunk of radius 2 ending in a bifurcation: one child (radius 1.5) is
  // on the skeleton, the other (radius 1.5) bends sharply. The lost child's
  // centre-line leaves from the bifurcation and keeps to its own axis
  // through the bend, where the shortest way inside would cut the corner.
  TestVolume v(44, 34, 13);
  v.tube({{4, 10, 6}}, {{24, 10, 6}}, 2.0);
  v.tube({{24, 10, 6}}, {{38, 10, 6}}, 1.5);
  const std::array<double, 3> bend{{28, 22, 6}}, end{{18, 27, 6}};
  v.tube({{24, 10, 6}}, bend, 1.5);
  v.tube(bend, end, 1.5);
  const Recovered r = recover(v, {{{4, 10, 6}, {38, 10, 6}}});
  ASSERT_EQ(r.paths.size(), 1u);
  const Voxel a = voxelOf(v.grid, r.paths[0].attachment);
  EXPECT_LE(std::labs(a.x - 24), 2) << a.x;
  const Voxel tip = voxelOf(v.grid, r.paths[0].voxels.back());
  EXPECT_LE(std::hypot(tip.x - end[0], tip.y - end[1]), 2.0) << tip.x << "," << tip.y;
  auto toSegment = [](const Voxel& p, const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double t = std::max(0.0, std::min(1.0, ((p.x - a[0]) * dx + (p.y - a[1]) * dy) / (dx * dx + dy * dy)));
    return std::hypot(p.x - a[0] - t * dx, p.y - a[1] - t * dy);
  };
  double worst = 0.0;
  for (const Voxel& p : r.voxels)
    if (p.y > 13) // beyond the trunk's surface
      worst = std::max(worst, std::min(toSegment(p, {{24, 10, 6}}, bend), toSegment(p, bend, end)));
  EXPECT_LE(worst, 1.5); // a voxel diagonal of the grid line
}

TEST(TipRecovery, SurfacesBumpsShortStubsAndFlatEndsAreNoTips)
{
  // Whole skeletons of tubes that give nothing to recover.
  struct Case
  {
    std::string name;
    TestVolume volume;
    std::vector<std::pair<Voxel, Voxel>> skeleton;
  };
  std::vector<Case> cases;
  {
    // Thick tubes with their axis off the grid and the skeleton a voxel off
    // the axis: the far wall is no tip.
    for (const double radius : {4.0, 6.0})
    {
      TestVolume v(50, 21, 21);
      v.tube({{-5, 10.3, 9.8}}, {{60, 10.3, 9.8}}, radius);
      cases.push_back({"thick tube r" + std::to_string(radius), v, {{{0, 10, 9}, {49, 10, 9}}}});
    }
  }
  {
    // One-voxel bumps of boundary noise on a tube of radius 3.
    TestVolume v(40, 15, 15);
    v.tube({{-5, 7, 7}}, {{45, 7, 7}}, 3.0);
    for (long x : {8, 15, 22, 29})
    {
      v.at(x, 11, 7) = 1;
      v.at(x + 3, 7, 3) = 1;
      v.at(x + 1, 4, 9) = 1;
    }
    cases.push_back({"bumps", v, {{{0, 7, 7}, {39, 7, 7}}}});
  }
  {
    // A side bulge shorter than twice the trunk's radius (a spur).
    TestVolume v(40, 20, 15);
    v.tube({{-5, 7, 7}}, {{45, 7, 7}}, 3.0);
    v.tube({{20, 7, 7}}, {{20, 12, 7}}, 1.5);
    cases.push_back({"short side bulge", v, {{{0, 7, 7}, {39, 7, 7}}}});
  }
  {
    // A tube cut flat by the image border, its skeleton three voxels short
    // of the border: the rim of the cut face is no tip.
    TestVolume v(40, 15, 15);
    v.tube({{-5, 7, 7}}, {{45, 7, 7}}, 4.0);
    cases.push_back({"flat end at the border", v, {{{3, 7, 7}, {36, 7, 7}}}});
  }
  for (const Case& c : cases)
  {
    const Recovered r = recover(c.volume, c.skeleton);
    // A flat end may get its line continued along the axis, nothing else.
    for (const Voxel& p : r.voxels)
      EXPECT_TRUE(std::labs(p.y - c.skeleton[0].first.y) <= 1 && std::labs(p.z - c.skeleton[0].first.z) <= 1 &&
                  (p.x < 3 || p.x > 36))
        << c.name << ": " << p.x << "," << p.y << "," << p.z;
  }
}

TEST(TipRecovery, AShortThinLeafThinningErodesIsKeptInTheForest)
{
  // A trunk with a thin short side branch (radius 1, reaching 6 voxels out
  // of a trunk of radius 1.6). Thinning erodes it; recovered, it survives
  // spur removal and the cleaner as a vessel of its own that reaches its end.
  TestVolume v(40, 20, 13);
  v.tube({{4, 6, 6}}, {{36, 6, 6}}, 1.6);
  v.tube({{20, 6, 6}}, {{21, 12, 6}}, 1.0);
  an::VesselSystem s;
  s.name = "vessels";
  an::AnalysisOptions options;
  options.minVoxels = 0;
  const an::Forest forest = an::analyzeForest(v.grid, v.voxels.data(), {s}, options);
  ASSERT_EQ(forest.size(), 1u);
  int vessels = 0;
  double reach = 0.0;
  ar<TreeIterator<ar<Vessel>>> it(forest.trees[0]->preorderIterator());
  while (it->hasNext())
  {
    ++vessels;
    for (const VesselElement& e : it->next()->getElementsList())
      reach = std::max(reach, double(e.position.y));
  }
  EXPECT_EQ(vessels, 3) << "trunk before and after the junction and the leaf";
  EXPECT_GE(reach, 11.0);
}
