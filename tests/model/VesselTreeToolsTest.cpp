#include "TreeFixture.h"
#include "model/VesselTreeTools.h"

#include <iostream>
#include <set>
#include <sstream>

using CloneTree = SmallTreeTest;

TEST_F(CloneTree, CopiesStructureOrderAndVesselsWithoutSharingThem)
{
  vessels[3]->add(VesselElement(Vector3<float>(1, 2, 3), 4.0f, 5.0f));
  vessels[2]->getProperties().segment = 6;
  vessels[1]->setCyclicId(4);
  ArVesselTree copy = VesselTreeTools::Clone(tree);
  ASSERT_TRUE(copy.get() != nullptr);
  EXPECT_EQ("r(a(c,d),b)", shape(static_cast<LinkedTree<V>*>(copy.get())->rootReference()));
  EXPECT_FALSE(static_cast<LinkedTree<V>*>(copy.get())->isView());

  std::set<Vessel*> originals;
  for (const V& v : vessels)
    originals.insert(v.get());
  ItHandle a(tree->preorderIterator()), b(copy->preorderIterator());
  while (a->hasNext() && b->hasNext())
  {
    V va = a->next(), vb = b->next();
    EXPECT_EQ(0u, originals.count(vb.get()));
    EXPECT_TRUE(*va == *vb);
    EXPECT_EQ(va->getId(), vb->getId());
    EXPECT_EQ(va->getCyclicId(), vb->getCyclicId());
  }
  EXPECT_FALSE(a->hasNext() || b->hasNext());
}

TEST_F(CloneTree, OfASubtreeViewCopiesOnlyTheSubtree)
{
  ArVesselTree view(at('a')->getSubtree());
  ArVesselTree copy = VesselTreeTools::Clone(view);
  EXPECT_EQ("a(c,d)", shape(static_cast<LinkedTree<V>*>(copy.get())->rootReference()));
}

TEST_F(CloneTree, OfAnEmptyTreeReportsAndReturnsAnEmptyHandle)
{
  ArVesselTree empty(new LinkedTree<V>());
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  ArVesselTree copy = VesselTreeTools::Clone(empty);
  ArVesselTree none = VesselTreeTools::Clone(ArVesselTree());
  std::cout.rdbuf(old);
  EXPECT_TRUE(copy.get() == nullptr);
  EXPECT_TRUE(none.get() == nullptr);
  const std::string line = "Error in VesselTreeTools::Clone( ArVesselTree tree ): tree has no root node!\n";
  EXPECT_EQ(line + line, captured.str());
}
