// Cyclic ids after cleaning: a target joined into another vessel is found
// there, a target that is gone takes the cycle with it.
#include <analysis/Cycles.h>

#include <Ramulus/Ramulus.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
typedef ar<Vessel> V;

V vessel(int id, std::initializer_list<std::array<float, 3>> points, int cyclic = -1)
{
  V v(new Vessel());
  v->setId(id);
  v->setCyclicId(cyclic);
  for (const auto& p : points)
    v->add(VesselElement(Vector3<float>(p[0], p[1], p[2]), 2.0f));
  return v;
}

// Root 1 with children 2 and 3; 3 closes a cycle onto vessel `target` next
// to the point (5, 4, 0) of vessel 2.
ArVesselTree ring(int target)
{
  ArVesselTree tree(new LinkedTree<V>());
  tree->setRoot(vessel(1, {{{0, 0, 0}}, {{5, 0, 0}}}));
  ar<TreeIterator<V>> it(tree->preorderIterator());
  it->next();
  it->addChild(vessel(2, {{{5, 0, 0}}, {{5, 2, 0}}, {{5, 4, 0}}, {{5, 6, 0}}}));
  it->addChild(vessel(3, {{{5, 0, 0}}, {{7, 2, 0}}, {{6, 4, 0}}}, target));
  return tree;
}

int cyclicOf(ArVesselTree tree, int id)
{
  ar<TreeIterator<V>> it(tree->preorderIterator());
  while (it->hasNext())
  {
    V v = it->next();
    if (v->getId() == id)
      return v->getCyclicId();
  }
  return -2;
}
}

TEST(Cycles, ADanglingIdMovesToTheVesselThatHoldsTheClosingElement)
{
  ArVesselTree tree = ring(7); // 7 was joined into vessel 2
  const ramulus::analysis::CycleRepair repair = ramulus::analysis::repairCycles(tree, std::sqrt(3.0) * 1.001);
  EXPECT_EQ(repair.redirected, 1);
  EXPECT_EQ(repair.cleared, 0);
  EXPECT_EQ(cyclicOf(tree, 3), 2);
}

TEST(Cycles, ACycleWhoseTargetIsGoneIsCleared)
{
  ArVesselTree tree = ring(7);
  // Nothing within reach of vessel 3's end once vessel 2 is short.
  ar<TreeIterator<V>> it(tree->preorderIterator());
  it->next();
  V second = it->next();
  second->getElementsList().resize(2);
  const ramulus::analysis::CycleRepair repair = ramulus::analysis::repairCycles(tree, std::sqrt(3.0) * 1.001);
  EXPECT_EQ(repair.cleared, 1);
  EXPECT_EQ(cyclicOf(tree, 3), -1);
}

TEST(Cycles, IdsThatNameAVesselStayAsTheyAre)
{
  ArVesselTree tree = ring(2);
  const ramulus::analysis::CycleRepair repair = ramulus::analysis::repairCycles(tree, 1.0);
  EXPECT_EQ(repair.redirected + repair.cleared, 0);
  EXPECT_EQ(cyclicOf(tree, 3), 2);
}
