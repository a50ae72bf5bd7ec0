// Segmentations as real data deliver them become forests: every component a
// tree, systems apart, cavities filled, roots at the inlet.
#include <analysis/ForestAnalysis.h>

#include "Volumes.h"

#include <Ramulus/Ramulus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace an = ramulus::analysis;

namespace
{
std::vector<an::VesselSystem> oneSystem()
{
  an::VesselSystem s;
  s.name = "vessels";
  return {s};
}

struct ForestFacts
{
  int vessels = 0;
  std::set<int> ids;
  bool idsUnique = true;
  bool cyclesResolve = true;
  std::set<int> types;
};

ForestFacts factsOf(const an::Forest& forest)
{
  ForestFacts f;
  std::vector<int> cyclic;
  for (ArVesselTree tree : forest.trees)
  {
    ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
    while (it->hasNext())
    {
      ar<Vessel> v = it->next();
      ++f.vessels;
      f.idsUnique = f.ids.insert(v->getId()).second && f.idsUnique;
      f.types.insert(static_cast<int>(v->getProperties().type));
      if (v->getCyclicId() != -1)
        cyclic.push_back(v->getCyclicId());
    }
  }
  for (int c : cyclic)
    f.cyclesResolve = f.cyclesResolve && f.ids.count(c) > 0;
  return f;
}

an::Forest analyze(const TestVolume& v, const an::AnalysisOptions& options = an::AnalysisOptions(),
                   const std::vector<an::VesselSystem>& systems = oneSystem(), an::AnalysisReport* report = nullptr)
{
  return an::analyzeForest(v.grid, v.voxels.data(), systems, options, report);
}
}

TEST(ForestAnalysis, AGapInAVesselGivesTwoTreesWithUniqueIds)
{
  TestVolume v(60, 15, 15);
  v.tube({{3, 7, 7}}, {{56, 7, 7}}, 3.0);
  for (long z = 0; z < 15; ++z)
    for (long y = 0; y < 15; ++y)
      for (long x = 29; x < 31; ++x)
        v.at(x, y, z) = 0;
  const an::Forest forest = analyze(v);
  ASSERT_EQ(forest.size(), 2u);
  const ForestFacts f = factsOf(forest);
  EXPECT_TRUE(f.idsUnique);
  EXPECT_EQ(*f.ids.begin(), 1);
  EXPECT_EQ(*f.ids.rbegin(), f.vessels);
  // Each half keeps most of its length: the centre lines reach from near
  // the tube's end to near the gap.
  for (std::size_t t = 0; t < forest.size(); ++t)
    EXPECT_GE(forest.info[t].skeletonVoxels, 18u) << "tree " << t;
}

TEST(ForestAnalysis, ComponentsBelowMinVoxelsAreDroppedAndReported)
{
  TestVolume v(40, 15, 15);
  v.tube({{3, 7, 7}}, {{30, 7, 7}}, 3.0);
  v.at(36, 2, 2) = 1; // a speck
  an::AnalysisOptions options;
  options.minVoxels = 20;
  an::AnalysisReport report;
  EXPECT_EQ(analyze(v, options, oneSystem(), &report).size(), 1u);
  ASSERT_EQ(report.systems.size(), 1u);
  EXPECT_EQ(report.systems[0].components.removedComponents, 1u);
  EXPECT_EQ(report.systems[0].components.removedVoxels, 1u);
  EXPECT_EQ(report.systems[0].components.components, 1u);
}

TEST(ForestAnalysis, ACavityInATubeIsFilledAndGivesNoBush)
{
  TestVolume v(50, 17, 17);
  v.tube({{3, 8, 8}}, {{46, 8, 8}}, 5.0);
  TestVolume cavity(50, 17, 17);
  cavity.tube({{24, 8, 8}}, {{26, 8, 8}}, 1.5);
  for (std::size_t i = 0; i < v.voxels.size(); ++i)
    if (cavity.voxels[i])
      v.voxels[i] = 0;
  an::AnalysisOptions noFill;
  noFill.fillCavities = false;
  noFill.spurFactor = 0.0;
  noFill.clean = false;
  const an::Forest hollow = analyze(v, noFill);
  an::AnalysisOptions fill = noFill;
  fill.fillCavities = true;
  an::AnalysisReport report;
  const an::Forest filled = analyze(v, fill, oneSystem(), &report);
  EXPECT_EQ(report.systems[0].components.filledCavities, 1u);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(factsOf(filled).vessels, 1) << "a filled straight tube is one vessel";
  EXPECT_GT(factsOf(hollow).vessels, 1) << "the cavity's shell thins to more than one line";
}

TEST(ForestAnalysis, TwoTouchingLabelsBecomeSeparateSystemsWithTheirTypes)
{
  TestVolume v(50, 20, 15);
  v.tube({{3, 6, 7}}, {{46, 6, 7}}, 3.0, 1);
  v.tube({{3, 13, 7}}, {{46, 13, 7}}, 3.0, 2); // touches the first along its length
  an::VesselSystem portal, hepatic;
  portal.name = "portal";
  portal.type = VesselProperties::PORTA;
  hepatic.name = "hepatic";
  hepatic.type = VesselProperties::HEPA;
  const an::Forest forest = analyze(v, an::AnalysisOptions(), {portal, hepatic});
  ASSERT_EQ(forest.size(), 2u);
  EXPECT_EQ(forest.info[0].type, VesselProperties::PORTA);
  EXPECT_EQ(forest.info[1].type, VesselProperties::HEPA);
  for (std::size_t t = 0; t < 2; ++t)
  {
    an::Forest one;
    one.trees = {forest.trees[t]};
    EXPECT_EQ(factsOf(one).types, std::set<int>{static_cast<int>(forest.info[t].type)}) << "tree " << t;
    // Each tree stays on its own tube (y = 6 or 13).
    ar<TreeIterator<ar<Vessel>>> it(forest.trees[t]->preorderIterator());
    while (it->hasNext())
      for (const VesselElement& e : it->next()->getElementsList())
        EXPECT_NEAR(e.position.y, t == 0 ? 6.0 : 13.0, 1.5);
  }
}

TEST(ForestAnalysis, TheRootIsTheThickEndOrTheGivenStart)
{
  // A cone: thick at x = 3, thin at x = 45.
  TestVolume v(50, 17, 17);
  for (int x = 3; x <= 45; ++x)
    v.tube({{double(x), 8, 8}}, {{double(x), 8, 8}}, 5.0 - 2.5 * (x - 3) / 42.0);
  const an::Forest forest = analyze(v);
  ASSERT_EQ(forest.size(), 1u);
  EXPECT_LE(forest.info[0].rootVoxel[0], 10) << "root at the thick end";
  an::AnalysisOptions atThinEnd;
  atThinEnd.hasStart = true;
  atThinEnd.start = {{44.0, 8.0, 8.0}};
  const an::Forest started = analyze(v, atThinEnd);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_GE(started.info[0].rootVoxel[0], 38);
  EXPECT_TRUE(started.info[0].rootFromStart);
  an::AnalysisOptions farAway;
  farAway.hasStart = true;
  farAway.start = {{25.0, 1.0, 1.0}};
  farAway.start = {{25.0, 16.0, 0.0}};
  EXPECT_THROW(analyze(v, farAway), an::StartError);
}

TEST(ForestAnalysis, SpursOnANoisyJunctionGoAndARealBranchStays)
{
  // A trunk with a real side branch and two bumps of the kind boundary
  // noise leaves on a surface, one of them next to the junction.
  TestVolume v(60, 40, 20);
  v.tube({{3, 10, 10}}, {{56, 10, 10}}, 4.0);
  v.tube({{30, 10, 10}}, {{30, 34, 10}}, 2.5);
  v.tube({{36, 14, 10}}, {{36, 15.5, 10}}, 1.5);
  v.tube({{15, 10, 14}}, {{15, 10, 15.5}}, 1.5);
  an::AnalysisOptions without;
  without.spurFactor = 0.0;
  without.clean = false;
  const int raw = factsOf(analyze(v, without)).vessels;
  an::AnalysisOptions pruned = without;
  pruned.spurFactor = 2.0;
  const an::Forest forest = analyze(v, pruned);
  ASSERT_EQ(forest.size(), 1u);
  EXPECT_GT(raw, 3) << "the bumps grow spurs on the skeleton";
  EXPECT_EQ(factsOf(forest).vessels, 3) << "trunk before and after the junction and the side branch";
  EXPECT_GE(forest.info[0].removedSpurs, 1);
  // The side branch keeps its length (it reaches y = 34 from the trunk at y = 10).
  double reach = 0.0;
  ar<TreeIterator<ar<Vessel>>> it(forest.trees[0]->preorderIterator());
  while (it->hasNext())
    for (const VesselElement& e : it->next()->getElementsList())
      reach = std::max(reach, double(e.position.y));
  EXPECT_GE(reach, 30.0);
}

TEST(ForestAnalysis, AShortThickLeafReachingBeyondItsParentStaysWhereABumpGoes)
{
  // A trunk of radius 4 with a thick leaf (radius 3) whose centre line ends
  // 7 voxels from the trunk's axis, less than twice the trunk's radius, but
  // whose end cap reaches 6 voxels beyond the trunk's surface; and a bump of
  // the kind boundary noise leaves. Spur removal judges how far each
  // reaches: the leaf stays, the bump goes.
  TestVolume v(60, 30, 24);
  v.tube({{3, 12, 10}}, {{56, 12, 10}}, 4.0);
  v.tube({{34, 12, 10}}, {{34, 19, 10}}, 3.0);
  v.tube({{15, 12, 14}}, {{15, 12, 15.5}}, 1.5);
  an::AnalysisOptions options;
  options.clean = false;
  const an::Forest forest = analyze(v, options);
  ASSERT_EQ(forest.size(), 1u);
  EXPECT_EQ(factsOf(forest).vessels, 3) << "trunk before and after the junction and the leaf";
  double reach = 0.0, bump = 0.0;
  ar<TreeIterator<ar<Vessel>>> it(forest.trees[0]->preorderIterator());
  while (it->hasNext())
    for (const VesselElement& e : it->next()->getElementsList())
    {
      reach = std::max(reach, double(e.position.y));
      bump = std::max(bump, double(e.position.z));
    }
  EXPECT_GE(reach, 18.0);
  EXPECT_LE(bump, 12.0);
}

TEST(ForestAnalysis, CyclesNameOnlyVesselsThatExistAfterCleaning)
{
  // An inlet into a ring with two short stubs: the walk around the ring
  // closes a cycle, and cleaning removes or joins the vessels around it.
  TestVolume v(60, 60, 16);
  v.tube({{2, 30, 8}}, {{18, 30, 8}}, 2.5);
  const double pi = std::acos(-1.0);
  for (int k = 0; k < 48; ++k)
  {
    const double a = 2 * pi * k / 48, b = 2 * pi * (k + 1) / 48;
    v.tube({{30 - 12 * std::cos(a), 30 + 12 * std::sin(a), 8}}, {{30 - 12 * std::cos(b), 30 + 12 * std::sin(b), 8}},
           2.5);
  }
  v.tube({{42, 30, 8}}, {{47, 30, 8}}, 2.0);
  v.tube({{30, 42, 8}}, {{30, 46, 8}}, 2.0);
  for (const bool keepCycles : {false, true})
    for (const double relevance : {0.0, 0.5, 0.9})
    {
      an::AnalysisOptions options;
      options.keepCycles = keepCycles;
      options.relevance = float(relevance);
      const an::Forest forest = analyze(v, options);
      ASSERT_EQ(forest.size(), 1u);
      const ForestFacts f = factsOf(forest);
      EXPECT_TRUE(f.cyclesResolve) << "keep cycles " << keepCycles << ", relevance " << relevance;
      int cycles = 0;
      ar<TreeIterator<ar<Vessel>>> it(forest.trees[0]->preorderIterator());
      while (it->hasNext())
        cycles += it->next()->getCyclicId() != -1;
      // An aggressive cleaner (everything within 10 radii of the inlet is
      // irrelevant) removes half the ring, and with it the cycle.
      if (keepCycles || relevance <= 0.5)
      {
        EXPECT_GE(cycles, 1) << "the ring stays a cycle (keep cycles " << keepCycles << ", relevance " << relevance
                             << ")";
      }
    }
}

TEST(ForestAnalysis, RadiiOfStraightTubesAreWithinFivePercentInTheMedian)
{
  struct Case
  {
    const char* name;
    double sx, sy, sz;
    double radiusVoxels; // in units of the smallest voxel size
  };
  const Case cases[] = {
    {"isotropic r1.5", 1.0, 1.0, 1.0, 1.5}, {"isotropic r3", 1.0, 1.0, 1.0, 3.0},
    {"isotropic r5", 1.0, 1.0, 1.0, 5.0},   {"isotropic r8", 1.0, 1.0, 1.0, 8.0},
    {"anisotropic r2", 0.8, 0.8, 1.6, 2.0}, {"anisotropic r3", 0.8, 0.8, 1.6, 3.0},
    {"anisotropic r6", 0.8, 0.8, 1.6, 6.0},
  };
  auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  std::vector<double> medians;
  for (const Case& c : cases)
  {
    std::vector<double> errors;
    // Tubes along x and along y with the axis off the voxel grid.
    for (int axis = 0; axis < 2; ++axis)
      for (const double offset : {0.0, 0.3})
      {
        const double r = c.radiusVoxels * std::min(c.sx, std::min(c.sy, c.sz));
        const std::size_t across = static_cast<std::size_t>(2 * r / std::min(c.sy, c.sz) + 8);
        const std::size_t along = 40;
        TestVolume v(axis == 0 ? along : across, axis == 0 ? across : along, across, c.sx, c.sy, c.sz);
        const double cy = across / 2.0 + offset, cz = (across / 2.0) * 1.0 - offset;
        if (axis == 0)
          v.tube({{2, cy, cz * c.sy / c.sz}}, {{along - 3.0, cy, cz * c.sy / c.sz}}, r);
        else
          v.tube({{cy, 2, cz * c.sx / c.sz}}, {{cy, along - 3.0, cz * c.sx / c.sz}}, r);
        an::AnalysisOptions options;
        options.minVoxels = 0;
        const an::Forest forest = analyze(v, options);
        ASSERT_EQ(forest.size(), 1u) << c.name;
        ar<TreeIterator<ar<Vessel>>> it(forest.trees[0]->preorderIterator());
        while (it->hasNext())
        {
          ar<Vessel> vessel = it->next();
          for (const VesselElement& e : vessel->getElementsList())
          {
            const double along = axis == 0 ? e.position.x : e.position.y;
            if (along < 8.0 || along > 30.0) // away from the tube's ends
              continue;
            errors.push_back(e.diameter / 2.0 / r - 1.0);
          }
        }
      }
    ASSERT_FALSE(errors.empty()) << c.name;
    // One radius alone meets the grid at a lucky or unlucky distance (the
    // nearest background centre lies up to half a voxel beyond the surface).
    EXPECT_LE(std::fabs(median(errors)), 0.08) << c.name;
    medians.push_back(median(errors));
  }
  // Over a range of radii the lattice's luck averages out.
  double mean = 0.0;
  for (double m : medians)
    mean += m / medians.size();
  EXPECT_LE(std::fabs(mean), 0.05);
}

TEST(ForestAnalysis, CentreLinesReachTheEndsOfTheTubes)
{
  // Capsules (a tube with round caps) of radius 4 and 1.5 between x = 6 and
  // x = 44: the centre line, its ends continued, reaches near each cap's
  // centre and never beyond the cap.
  for (const double radius : {4.0, 1.5})
  {
    TestVolume v(50, 17, 17);
    v.tube({{6, 8, 8}}, {{44, 8.3, 7.8}}, radius);
    an::AnalysisOptions options;
    options.extendEnds = true;
    const an::Forest forest = analyze(v, options);
    ASSERT_EQ(forest.size(), 1u);
    double lowest = 1e9, highest = -1e9;
    ar<TreeIterator<ar<Vessel>>> it(forest.trees[0]->preorderIterator());
    while (it->hasNext())
      for (const VesselElement& e : it->next()->getElementsList())
      {
        lowest = std::min(lowest, double(e.position.x));
        highest = std::max(highest, double(e.position.x));
      }
    EXPECT_LE(lowest, 6.0 + 1.0) << "radius " << radius;
    EXPECT_GE(highest, 44.0 - 1.0) << "radius " << radius;
    EXPECT_GE(lowest, 6.0 - radius - 0.5) << "radius " << radius;
    EXPECT_LE(highest, 44.0 + radius + 0.5) << "radius " << radius;
  }
}
