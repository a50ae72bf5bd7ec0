#include "TreeFixture.h"

#include <sstream>

using LinkedTreeOps = SmallTreeTest;

TEST_F(LinkedTreeOps, SetRootOnlyOnAnEmptyTree)
{
  EXPECT_FALSE(tree->setRoot(vessels[1]));
  EXPECT_EQ(5, tree->size());
  ArVesselTree empty(new LinkedTree<V>());
  EXPECT_EQ(0, empty->size());
  EXPECT_TRUE(empty->setRoot(vessels[1]));
  EXPECT_EQ(1, empty->size());
  EXPECT_TRUE(empty->isRoot(vessels[1]));
}

TEST_F(LinkedTreeOps, AnswersWholeTreeQueries)
{
  EXPECT_TRUE(tree->contains(vessels[4]));
  V stranger(new Vessel());
  EXPECT_FALSE(tree->contains(stranger));
  EXPECT_TRUE(tree->isRoot(vessels[0]));
  EXPECT_FALSE(tree->isRoot(vessels[1]));
  EXPECT_TRUE(tree->isLeaf(vessels[3]));
  EXPECT_FALSE(tree->isLeaf(vessels[1]));
  EXPECT_FALSE(tree->isLeaf(stranger));
  EXPECT_TRUE(tree->equals(tree.get()));
}

TEST_F(LinkedTreeOps, AOneNodeTreeCallsEveryVesselALeaf)
{
  ArVesselTree one(new LinkedTree<V>());
  one->setRoot(vessels[0]);
  V stranger(new Vessel());
  EXPECT_TRUE(one->isLeaf(stranger));
  ArVesselTree empty(new LinkedTree<V>());
  EXPECT_FALSE(empty->isLeaf(stranger));
  EXPECT_FALSE(empty->isRoot(stranger));
}

TEST_F(LinkedTreeOps, EqualsComparesVesselAddressesNotContent)
{
  ArVesselTree a(new LinkedTree<V>()), b(new LinkedTree<V>()), c(new LinkedTree<V>());
  EXPECT_TRUE(a->equals(b.get()));
  a->setRoot(V(new Vessel()));
  b->setRoot(V(new Vessel()));
  EXPECT_FALSE(a->equals(b.get()));
  c->setRoot(ItHandle(a->preorderIterator())->getData());
  EXPECT_TRUE(a->equals(c.get()));
  ItHandle(c->preorderIterator())->addChild(V(new Vessel()));
  EXPECT_FALSE(a->equals(c.get()));
  EXPECT_FALSE(c->equals(a.get()));
}

TEST_F(LinkedTreeOps, MakeRootReversesThePathToTheOldRoot)
{
  ArVesselTree chain(new LinkedTree<V>());
  chain->setRoot(vessels[0]);
  ItHandle it(chain->preorderIterator());
  it->next();
  it->addChild(vessels[1]);
  // The lookahead was taken before the edit; hasNext finds the new child.
  ASSERT_TRUE(it->hasNext());
  it->next();
  it->addChild(vessels[2]);
  ASSERT_TRUE(it->hasNext());
  it->next();
  EXPECT_EQ('b', letter(it->getData()));
  EXPECT_TRUE(chain->makeRoot(it.get()));
  EXPECT_EQ("b(a(r))", shape(static_cast<LinkedTree<V>*>(chain.get())->rootReference()));
  EXPECT_FALSE(chain->makeRoot(it.get()));

  ItHandle a = at('a');
  EXPECT_TRUE(tree->makeRoot(a.get()));
  EXPECT_EQ("a(c,d,r(b))", shape());
  ArVesselTree view(at('c')->getSubtree());
  EXPECT_FALSE(view->makeRoot(at('c').get()));
}

TEST_F(LinkedTreeOps, SwapExchangesSiblingsOnlyWhenTheSecondStandsFirst)
{
  ItHandle a = at('a'), b = at('b');
  EXPECT_TRUE(tree->swap(b.get(), a.get()));
  EXPECT_EQ("r(b,a(c,d))", shape());
  ItHandle c = at('c'), d = at('d');
  EXPECT_TRUE(tree->swap(c.get(), d.get()));
  EXPECT_EQ("r(b,a(c,d))", shape());
}

TEST_F(LinkedTreeOps, SwapMovesSubtreesBetweenParents)
{
  ItHandle c = at('c'), b = at('b');
  EXPECT_TRUE(tree->swap(c.get(), b.get()));
  EXPECT_EQ("r(a(b,d),c)", shape());
  ItHandle none(tree->preorderIterator());
  none->next();
  ItHandle r2(tree->preorderIterator());
  r2->next();
  EXPECT_FALSE(tree->swap(none.get(), r2.get())); // two parentless nodes
}

TEST_F(LinkedTreeOps, ClearDeletesEveryNodeAndAViewClearCutsItsSubtree)
{
  ArVesselTree view(at('a')->getSubtree());
  view->clear();
  EXPECT_EQ(0, view->size());
  EXPECT_EQ("r(b)", shape());
  tree->clear();
  EXPECT_EQ(0, tree->size());
  EXPECT_EQ(1, vessels[0].get() != nullptr ? arBase::counter[vessels[0].get()] : 0);
}

TEST_F(LinkedTreeOps, DeletingTheTreeReleasesEveryVessel)
{
  for (const V& v : vessels)
    EXPECT_EQ(2, arBase::counter[v.get()]);
  tree = nullptr;
  for (const V& v : vessels)
    EXPECT_EQ(1, arBase::counter[v.get()]);
}

TEST_F(LinkedTreeOps, WritesTheEmptyTreeAsFourItems)
{
  ArVesselTree empty(new LinkedTree<V>());
  std::ostringstream os;
  empty->write(os);
  EXPECT_EQ("QUNO-ZEB 2000 Tree\n{ \n}\n", os.str());
}
