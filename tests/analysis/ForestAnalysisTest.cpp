// Segmentations as real data deliver them become forests: every component a
// tree, systems apart, cavities filled, roots at the inlet.
#include <analysis/ForestAnalysis.h>

#include "Volumes.h"

#include <Ramulus/Ramulus.h>

#include <gtest/gtest.h>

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
