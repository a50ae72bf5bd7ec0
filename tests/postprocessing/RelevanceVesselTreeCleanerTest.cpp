#include "postprocessing/RelevanceVesselTreeCleaner.h"

#include "CleanerReference.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

using namespace fixtures;

namespace
{

// A root ending at the origin with the given end diameter, a tested child
// branching off there with further elements at the given offsets, and two
// far-away children that are always relevant (below threshold 1), so that
// the root keeps at least two children and is never joined.
TreeHandle treeWithTestedChild(float endDiameter, const std::vector<Sample>& testedTail)
{
  VesselHandle tested = makeVessel(2, {{0, 0, 0, 1}});
  for (const Sample& s : testedTail)
    tested->add(VesselElement(Vector3<float>(s.x, s.y, s.z), s.diameter));
  Shape root{makeVessel(1, {{-10, 0, 0, 4}, {0, 0, 0, endDiameter}}),
             {Shape{tested, {}},
              Shape{makeVessel(8, {{0, 0, 0, 1}, {0, 50, 0, 1}}), {}},
              Shape{makeVessel(9, {{0, 0, 0, 1}, {0, 0, 50, 1}}), {}}}};
  return buildTree(root);
}

struct RelevanceCase
{
  const char* name;
  float endDiameter;
  float threshold;
  std::vector<Sample> testedTail; // elements of the tested child after its first
  bool kept;
};

class RelevanceOfOneChild : public ::testing::TestWithParam<RelevanceCase>
{
};

TEST_P(RelevanceOfOneChild, DecidesByTheDistanceToTheParentsEndAndItsRadius)
{
  const RelevanceCase& c = GetParam();
  TreeHandle tree = treeWithTestedChild(c.endDiameter, c.testedTail);
  RelevanceVesselTreeCleaner(c.threshold).cleanTree(tree);
  EXPECT_EQ(ids(tree), c.kept ? "1(2, 8, 9)" : "1(8, 9)") << c.name;
}

const float belowTwo = std::nextafter(2.0f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
  Cases, RelevanceOfOneChild,
  ::testing::Values(
    // Default threshold 0.5, parent radius 1: relevant from twice the radius on.
    RelevanceCase{"exactly at twice the radius", 2, 0.5f, {{2, 0, 0, 1}}, true},
    RelevanceCase{"just inside twice the radius", 2, 0.5f, {{belowTwo, 0, 0, 1}}, false},
    RelevanceCase{"diagonal beyond twice the radius", 2, 0.5f, {{1.5f, 1.5f, 0, 1}}, true},
    RelevanceCase{"all close but the last", 2, 0.5f, {{0.5f, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 3, 1}}, true},
    RelevanceCase{"all close", 2, 0.5f, {{0.5f, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 1.9f, 1}}, false},
    RelevanceCase{"at the branch point itself", 2, 0.5f, {{0, 0, 0, 1}}, false},
    RelevanceCase{"single element (nothing tested)", 2, 0.5f, {}, false},
    // The distance is a single-precision square root: 1.99999988^2 + 0.00065^2
    // rounds to exactly 4 in float (ratio 0.5, relevant), not in double.
    RelevanceCase{"distance rounded in single precision", 2, 0.5f, {{belowTwo, 6.5e-4f, 0, 1}}, true},
    // The ratio 1 / 2.5 is rounded to float and widened: 1 - 0.4f is below
    // 0.6f in double, while a float subtraction would give exactly 0.6f.
    RelevanceCase{"ratio in single precision, difference in double", 2, 0.6f, {{2.5f, 0, 0, 1}}, false},
    // Radius 0: every element away from the branch point is relevant up to
    // threshold 1; one at the branch point gives 0 / 0 and counts as close.
    RelevanceCase{"radius 0, threshold 1, away", 0, 1.0f, {{0.001f, 0, 0, 1}}, true},
    RelevanceCase{"radius 0, threshold 1, at the branch point", 0, 1.0f, {{0, 0, 0, 1}}, false}),
  [](const ::testing::TestParamInfo<RelevanceCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        ch = '_';
    return name;
  });

TEST(RelevanceVesselTreeCleaner, LeavesATreeWithOnlyARootUnchanged)
{
  TreeHandle tree = buildTree(Shape{makeVessel(7, {{1, 2, 3, 4}, {2, 2, 3, 4}}, 3), {}});
  const std::string before = contents(tree);
  RelevanceVesselTreeCleaner().cleanTree(tree);
  EXPECT_EQ(contents(tree), before);
}

TEST(RelevanceVesselTreeCleaner, KeepsACloseChildWhoseDescendantReachesFar)
{
  Shape root{makeVessel(1, {{0, 0, 0, 2}, {10, 0, 0, 2}}),
             {Shape{makeVessel(2, {{10, 0, 0, 1}, {10.5f, 0, 0, 1}}),
                    {Shape{makeVessel(3, {{10.5f, 0, 0, 1}, {10.5f, 0.5f, 0, 1}}), {}},
                     Shape{makeVessel(4, {{10.5f, 0, 0, 1}, {10.5f, 0, 20, 1}}), {}}}},
              Shape{makeVessel(5, {{10, 0, 0, 1}, {10, 0.5f, 0, 1}}), {}},
              Shape{makeVessel(6, {{10, 0, 0, 1}, {10, 30, 0, 1}}), {}}}};
  TreeHandle tree = buildTree(root);
  RelevanceVesselTreeCleaner().cleanTree(tree);
  // 5 is removed at the root; 3 is removed below 2 (radius 0.5 there); 2 is
  // then joined with its last child 4.
  EXPECT_EQ(ids(tree), "1(2, 6)");
  EXPECT_EQ(rootOf(tree)->getChild(0)->getData()->getSize(), 3);
}

TEST(RelevanceVesselTreeCleaner, ShrinksTheTreeToItsRootVesselWithAThresholdAbove1)
{
  Shape root{makeVessel(1, {{0, 0, 0, 2}, {10, 0, 0, 2}}),
             {Shape{makeVessel(2, {{10, 0, 0, 1}, {90, 0, 0, 1}}),
                    {Shape{makeVessel(3, {{90, 0, 0, 1}, {90, 90, 0, 1}}), {}}}},
              Shape{makeVessel(4, {{10, 0, 0, 1}, {10, 90, 0, 1}}), {}}}};
  TreeHandle tree = buildTree(root);
  RelevanceVesselTreeCleaner(2.0f).cleanTree(tree);
  EXPECT_EQ(contents(tree), contents(buildTree(Shape{makeVessel(1, {{0, 0, 0, 2}, {10, 0, 0, 2}}), {}})));
}

TEST(RelevanceVesselTreeCleaner, KeepCyclesProtectsOnlyCyclesThatLeaveTheSubtree)
{
  auto build = []() {
    // 2 closes a cycle with 9 (outside its subtree); 3 closes one with its own
    // child 4 (inside); 5 is cyclic with -2, an id that no vessel has.
    Shape root{makeVessel(1, {{0, 0, 0, 2}, {10, 0, 0, 2}}),
               {Shape{makeVessel(2, {{10, 0, 0, 1}, {10.5f, 0, 0, 1}}, 9), {}},
                Shape{makeVessel(3, {{10, 0, 0, 1}, {10, 0.5f, 0, 1}}),
                      {Shape{makeVessel(4, {{10, 0.5f, 0, 1}, {10, 0.7f, 0, 1}}, 3), {}}}},
                Shape{makeVessel(5, {{10, 0, 0, 1}, {10, 0, 0.5f, 1}}, -2), {}},
                Shape{makeVessel(9, {{10, 0, 0, 1}, {10, 0, 40, 1}}), {}},
                Shape{makeVessel(10, {{10, 0, 0, 1}, {10, 40, 0, 1}}), {}}}};
    return buildTree(root);
  };
  TreeHandle kept = build();
  RelevanceVesselTreeCleaner(0.5f, true).cleanTree(kept);
  EXPECT_EQ(ids(kept), "1(2, 5, 9, 10)");

  TreeHandle pruned = build();
  RelevanceVesselTreeCleaner(0.5f, false).cleanTree(pruned);
  EXPECT_EQ(ids(pruned), "1(9, 10)");

  // Above threshold 1 only the protected subtrees stay.
  TreeHandle protectedOnly = build();
  RelevanceVesselTreeCleaner(1.5f, true).cleanTree(protectedOnly);
  EXPECT_EQ(ids(protectedOnly), "1(2, 5)");
}

TEST(RelevanceVesselTreeCleaner, JoinsANodeLeftWithOneChildAfterRemovals)
{
  Shape root{makeVessel(1, {{0, 0, 0, 2}, {10, 0, 0, 2}}),
             {Shape{makeVessel(2, {{10, 0, 0, 1}, {10.5f, 0, 0, 1}}), {}},
              Shape{makeVessel(3, {{10, 0, 0, 1}, {10, 30, 0, 1}, {10, 31, 0, 1}}, 7), {}},
              Shape{makeVessel(4, {{10, 0, 0, 1}, {10, 0.5f, 0, 1}}), {}}}};
  TreeHandle tree = buildTree(root);
  RelevanceVesselTreeCleaner().cleanTree(tree);
  EXPECT_EQ(contents(tree),
            contents(buildTree(Shape{makeVessel(1, {{0, 0, 0, 2}, {10, 0, 0, 2}, {10, 30, 0, 1}, {10, 31, 0, 1}}, 7), {}})));
}

TEST(RelevanceVesselTreeCleaner, CanBeCopiedWithBothSettings)
{
  RelevanceVesselTreeCleaner original(2.0f, true);
  RelevanceVesselTreeCleaner copy(original);
  RelevanceVesselTreeCleaner assigned;
  assigned = original;
  for (RelevanceVesselTreeCleaner* cleaner : {&copy, &assigned})
  {
    TreeHandle tree = buildTree(Shape{makeVessel(1, {{0, 0, 0, 2}, {10, 0, 0, 2}}),
                                      {Shape{makeVessel(2, {{10, 0, 0, 1}, {90, 0, 0, 1}}, 5), {}},
                                       Shape{makeVessel(3, {{10, 0, 0, 1}, {0, 90, 0, 1}}), {}}}});
    cleaner->cleanTree(tree); // threshold 2 removes 3; keepCycles protects 2; 1 joins 2
    EXPECT_EQ(ids(tree), "1");
    EXPECT_EQ(rootOf(tree)->getData()->getCyclicId(), 5);
  }
}

TEST(RelevanceVesselTreeCleaner, JudgesASubtreeOnceBeforeItsOwnBranchesArePruned)
{
  // 3 lies 2.5 from the root's end (relevant there, so 2 stays) but only 1.5
  // from the end of 2 (radius 1), so it is removed below 2 afterwards. The
  // single preorder pass does not look at 2 again, although 2 alone would
  // now be removable.
  Shape root{makeVessel(1, {{-10, 0, 0, 2}, {0, 0, 0, 2}}),
             {Shape{makeVessel(2, {{0, 0, 0, 2}, {1, 0, 0, 2}}),
                    {Shape{makeVessel(3, {{1, 0, 0, 1}, {2.5f, 0, 0, 1}}), {}},
                     Shape{makeVessel(4, {{1, 0, 0, 1}, {1, 0.5f, 0, 1}}), {}}}},
              Shape{makeVessel(9, {{0, 0, 0, 1}, {0, 0, 50, 1}}), {}}}};
  TreeHandle tree = buildTree(root);
  RelevanceVesselTreeCleaner().cleanTree(tree);
  EXPECT_EQ(ids(tree), "1(2, 9)");
}

// --- joinVessels -------------------------------------------------------------

struct CyclicIds
{
  int root, a, b, joined;
};

class JoinOfAChain : public ::testing::TestWithParam<CyclicIds>
{
};

TEST_P(JoinOfAChain, LeavesOneVesselWithTheElementsInOrderAndTheLowestCyclicId)
{
  const CyclicIds c = GetParam();
  VesselHandle root = makeVessel(1, {{0, 0, 0, 3}, {1, 0, 0, 3}}, c.root);
  root->getProperties().segment = 4;
  root->getProperties().type = VesselProperties::HEPA;
  VesselHandle a = makeVessel(2, {{1, 0, 0, 2}, {2, 0, 0, 2}, {3, 0, 0, 2}}, c.a);
  a->getProperties().segment = 5;
  VesselHandle b = makeVessel(3, {{3, 0, 0, 1}, {3, 1, 0, 1}}, c.b);
  b->getProperties().resectionStatus = 6;
  TreeHandle tree = buildTree(Shape{root, {Shape{a, {Shape{b, {}}}}}});

  RelevanceVesselTreeCleaner().joinVessels(tree);

  ASSERT_EQ(tree->size(), 1);
  VesselHandle joined = rootOf(tree)->getData();
  EXPECT_EQ(joined.get(), root.get());
  EXPECT_EQ(contents(tree),
            contents(buildTree(Shape{makeVessel(1, {{0, 0, 0, 3}, {1, 0, 0, 3}, {2, 0, 0, 2}, {3, 0, 0, 2}, {3, 1, 0, 1}},
                                                c.joined),
                                     {}})));
  EXPECT_EQ(joined->getProperties().segment, 4);
  EXPECT_EQ(joined->getProperties().type, VesselProperties::HEPA);
  EXPECT_EQ(joined->getProperties().resectionStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(CyclicIdPrecedence, JoinOfAChain,
                         ::testing::Values(CyclicIds{-1, -1, -1, -1}, CyclicIds{5, -1, -1, 5}, CyclicIds{5, 6, -1, 6},
                                           CyclicIds{5, 6, 7, 7}, CyclicIds{-1, 6, -1, 6}, CyclicIds{5, -1, 7, 7},
                                           CyclicIds{-1, -1, -2, -2}));

TEST(RelevanceVesselTreeCleanerJoin, NeverJoinsANodeWithTwoChildrenAndMovesGrandchildrenUp)
{
  // 1 -> 2 -> 3 -> (4, 5 -> 6): the chain 1-2-3 collapses, 5 joins 6, and
  // 4 and 5 become the children of 1, in order.
  Shape root{makeVessel(1, {{0, 0, 0, 1}, {1, 0, 0, 1}}),
             {Shape{makeVessel(2, {{1, 0, 0, 1}, {2, 0, 0, 1}}),
                    {Shape{makeVessel(3, {{2, 0, 0, 1}, {3, 0, 0, 1}}),
                           {Shape{makeVessel(4, {{3, 0, 0, 1}, {3, 1, 0, 1}}), {}},
                            Shape{makeVessel(5, {{3, 0, 0, 1}, {3, 0, 1, 1}}),
                                  {Shape{makeVessel(6, {{3, 0, 1, 1}, {3, 0, 2, 1}}), {}}}}}}}}}};
  TreeHandle tree = buildTree(root);
  RelevanceVesselTreeCleaner().joinVessels(tree);
  EXPECT_EQ(ids(tree), "1(4, 5)");
  EXPECT_EQ(rootOf(tree)->getData()->getSize(), 4);
  EXPECT_EQ(rootOf(tree)->getChild(1)->getData()->getSize(), 3);
  EXPECT_EQ(rootOf(tree)->getChild(0)->getParent(), rootOf(tree));
  EXPECT_EQ(rootOf(tree)->getChild(1)->getParent(), rootOf(tree));
}

// --- against a direct recursive reference on random trees ----------------------

// A random tree: each vessel starts at its parent's end and walks a few
// short steps, so that many side branches stay near their branch point.
Shape randomShape(std::mt19937& random, int& nextId, int depth, const Vector3<float>& start, int maxId,
                  bool wellFormed)
{
  std::uniform_real_distribution<float> step(-1.5f, 1.5f);
  std::uniform_real_distribution<float> diameter(0.2f, 3.0f);
  std::uniform_int_distribution<int> elementCount(wellFormed ? 1 : 0, 4);
  std::uniform_int_distribution<int> childCount(0, depth > 0 ? 3 : 0);
  std::uniform_int_distribution<int> cyclic(-3, maxId);

  VesselHandle vessel(new Vessel());
  vessel->setId(nextId++);
  if (random() % 6 == 0)
    vessel->setCyclicId(cyclic(random));
  VesselElement e;
  e.position = start;
  e.diameter = diameter(random);
  // Now and then a vessel without elements: its children branch off at the
  // origin with radius 0 (the zero element).
  const bool empty = !wellFormed && random() % 10 == 0;
  if (empty)
    e = VesselElement();
  else
    vessel->add(e);
  for (int k = empty ? 0 : elementCount(random); k > 0; --k)
  {
    e.position = e.position + Vector3<float>(step(random), step(random), step(random));
    e.diameter = diameter(random);
    vessel->add(e);
  }
  Shape shape{vessel, {}};
  for (int c = childCount(random); c > 0; --c)
    shape.children.push_back(randomShape(random, nextId, depth - 1, e.position, maxId, wellFormed));
  return shape;
}

TEST(RelevanceVesselTreeCleaner, AgreesWithADirectRecursiveReferenceOnRandomTrees)
{
  const float thresholds[] = {0.0f, 0.3f, 0.5f, 0.9f, 1.0f, 1.2f};
  for (int round = 0; round < 60; ++round)
  {
    for (float threshold : thresholds)
    {
      for (bool keepCycles : {false, true})
      {
        // Odd rounds: trees shaped as the extractor makes them (every vessel
        // with at least two elements, starting at its parent's end); even
        // rounds also have vessels with one element or none.
        const bool wellFormed = round % 2 == 1;
        std::mt19937 shapeRandom(round);
        int nextId = 0;
        TreeHandle tree = buildTree(randomShape(shapeRandom, nextId, 5, Vector3<float>(0, 0, 0), 60, wellFormed));
        Reference expected = referenceOf(rootOf(tree));
        const int before = countOf(expected);
        prune(expected, threshold, keepCycles);
        join(expected);

        RelevanceVesselTreeCleaner(threshold, keepCycles).cleanTree(tree);

        Reference actual = referenceOf(rootOf(tree));
        ASSERT_EQ(contentsOf(actual), contentsOf(expected))
          << "round " << round << " threshold " << threshold << " keepCycles " << keepCycles;
        EXPECT_LE(tree->size(), before);
      }
    }
  }
}

} // namespace
