#include "TreeFixture.h"

#include <memory>

using TreeIterators = SmallTreeTest;

TEST_F(TreeIterators, WalkTheSmallTreeInEachOrder)
{
  EXPECT_EQ("r(a(c,d),b)", shape());
  EXPECT_EQ("racdb", walk(ItHandle(tree->preorderIterator())));
  EXPECT_EQ("racdb", walk(ItHandle(tree->inorderIterator())));
  EXPECT_EQ("cdabr", walk(ItHandle(tree->postorderIterator())));
  EXPECT_EQ("rabcd", walk(ItHandle(tree->levelorderIterator(-1, 9))));
  EXPECT_EQ("rab", walk(ItHandle(tree->levelorderIterator(1))));
  EXPECT_EQ("ab", walk(ItHandle(tree->levelorderIterator(1, 1))));
  EXPECT_EQ("r", walk(ItHandle(tree->levelorderIterator(0))));
  EXPECT_EQ("", walk(ItHandle(tree->levelorderIterator(-1))));
  EXPECT_EQ("cdb", walk(ItHandle(tree->leafIterator())));
  EXPECT_EQ("racdb", walk(ItHandle(tree->walkIterator())));
}

TEST_F(TreeIterators, ReportTheirTypeCodes)
{
  EXPECT_EQ(PREORDER_ITERATOR, ItHandle(tree->preorderIterator())->getType());
  EXPECT_EQ(INORDER_ITERATOR, ItHandle(tree->inorderIterator())->getType());
  EXPECT_EQ(POSTORDER_ITERATOR, ItHandle(tree->postorderIterator())->getType());
  EXPECT_EQ(LEVELORDER_ITERATOR, ItHandle(tree->levelorderIterator(3))->getType());
  EXPECT_EQ(LEAF_ITERATOR, ItHandle(tree->leafIterator())->getType());
  ItHandle r = at('r');
  EXPECT_EQ(CHILD_ITERATOR, ItHandle(r->childIterator())->getType());
  EXPECT_EQ(ROOT_ITERATOR, ItHandle(r->rootIterator())->getType());
  EXPECT_EQ(PREORDER_ITERATOR, ar<ArbitraryTreeIterator<V>>(tree->walkIterator())->getType());
  EXPECT_EQ(1, PREORDER_ITERATOR);
  EXPECT_EQ(7, LEAF_ITERATOR);
}

TEST_F(TreeIterators, ChildAndRootIteratorsWalkNeighbours)
{
  EXPECT_EQ("ab", walk(ItHandle(at('r')->childIterator())));
  EXPECT_EQ("cd", walk(ItHandle(at('a')->childIterator())));
  EXPECT_EQ("", walk(ItHandle(at('c')->childIterator())));
  EXPECT_EQ("ar", walk(ItHandle(at('c')->rootIterator())));
  EXPECT_EQ("", walk(ItHandle(at('r')->rootIterator())));
}

TEST_F(TreeIterators, StartedFromAnotherIteratorGoOnThroughTheRestOfTheTree)
{
  ItHandle a = at('a');
  EXPECT_EQ("acdb", walk(ItHandle(tree->preorderIterator(a.get()))));
  EXPECT_EQ("acdb", walk(ItHandle(tree->inorderIterator(a.get()))));
  EXPECT_EQ("cdabr", walk(ItHandle(tree->postorderIterator(a.get()))));
  EXPECT_EQ("dabr", walk(ItHandle(tree->postorderIterator(at('d').get()))));
  EXPECT_EQ("cdb", walk(ItHandle(tree->leafIterator(a.get()))));
  EXPECT_EQ("db", walk(ItHandle(tree->leafIterator(at('d').get()))));
  // The level order walk still starts at the root.
  EXPECT_EQ("rabcd", walk(ItHandle(tree->levelorderIterator(a.get(), 9))));
  EXPECT_EQ("ab", walk(ItHandle(tree->levelorderIterator(a.get(), 1, 1))));
  ItHandle level(tree->levelorderIterator(a.get(), 9));
  EXPECT_EQ('a', letter(level->getNode()->getData()));
}

TEST_F(TreeIterators, OverASubtreeViewStayInsideTheSubtree)
{
  ItHandle a = at('a');
  ArVesselTree view(a->getSubtree());
  EXPECT_EQ(3, view->size());
  EXPECT_EQ("acd", walk(ItHandle(view->preorderIterator())));
  EXPECT_EQ("cda", walk(ItHandle(view->postorderIterator())));
  EXPECT_EQ("acd", walk(ItHandle(view->levelorderIterator(5))));
  EXPECT_EQ("cd", walk(ItHandle(view->leafIterator())));
  ItHandle c(view->preorderIterator());
  c->next();
  c->next();
  EXPECT_EQ("a", walk(ItHandle(c->rootIterator())));
  view = nullptr;
  // The view deleted nothing.
  EXPECT_EQ(5, tree->size());
}

TEST_F(TreeIterators, OnAnEmptyTreeHaveNothingToVisit)
{
  ArVesselTree empty(new LinkedTree<V>());
  for (It* raw : {empty->preorderIterator(), empty->inorderIterator(), empty->postorderIterator(),
                  empty->levelorderIterator(5), empty->leafIterator(),
                  static_cast<It*>(empty->walkIterator())})
  {
    ItHandle it(raw);
    EXPECT_FALSE(it->hasNext()) << it->getType();
    EXPECT_FALSE(it->isValid());
    EXPECT_THROW(it->next(), NoSuchElementException);
  }
}

TEST_F(TreeIterators, NextWorksWithoutHasNextAndThrowsPastTheEnd)
{
  ItHandle it(tree->preorderIterator());
  EXPECT_EQ('r', letter(it->next()));
  for (int i = 0; i < 4; ++i)
    it->next();
  EXPECT_FALSE(it->hasNext());
  EXPECT_THROW(it->next(), NoSuchElementException);
  ItHandle children(at('r')->childIterator());
  children->next();
  children->next();
  EXPECT_THROW(children->next(), NoSuchElementException);
}

TEST_F(TreeIterators, FindNodesAddedAfterTheWalkRanOut)
{
  ItHandle it = at('b');
  EXPECT_FALSE(it->hasNext());
  V e(new Vessel());
  e->setId(3);
  it->addChild(e);
  ASSERT_TRUE(it->hasNext());
  EXPECT_EQ(e, it->next());
}

TEST_F(TreeIterators, RemoveTakesTheNodeWithItsSubtree)
{
  ItHandle c = at('c');
  EXPECT_TRUE(c->remove());
  EXPECT_EQ("r(a(d),b)", shape());
  EXPECT_FALSE(c->isValid());
  EXPECT_FALSE(c->remove());

  ItHandle a = at('a');
  EXPECT_TRUE(a->remove());
  EXPECT_EQ("r(b)", shape());
  EXPECT_EQ(2, tree->size());
}

TEST_F(TreeIterators, RemovingTheRootEmptiesTheTree)
{
  ItHandle r = at('r');
  EXPECT_TRUE(r->remove());
  EXPECT_EQ(0, tree->size());
  ItHandle again(tree->preorderIterator());
  EXPECT_FALSE(again->hasNext());
}

TEST_F(TreeIterators, RemoveKeepingChildrenAppendsThemToTheParent)
{
  ItHandle a = at('a');
  EXPECT_TRUE(a->removeKeepingChildren());
  EXPECT_EQ("r(b,c,d)", shape());
  EXPECT_FALSE(a->isValid());
  EXPECT_FALSE(at('r')->removeKeepingChildren());
  EXPECT_EQ("rbcd", walk(ItHandle(tree->preorderIterator())));
}

TEST_F(TreeIterators, CountRemainingCountsThePreorderRestFromInnerNodes)
{
  EXPECT_EQ(tree->size(), at('r')->countRemaining());
  EXPECT_EQ(4, at('a')->countRemaining());
  EXPECT_EQ(0, at('c')->countRemaining());
  EXPECT_EQ(0, at('b')->countRemaining());
}

TEST_F(TreeIterators, ClonesGoOnIndependentlyFromTheSameState)
{
  for (It* raw : {tree->preorderIterator(), tree->postorderIterator(), tree->levelorderIterator(9),
                  tree->leafIterator(), static_cast<It*>(tree->walkIterator())})
  {
    ItHandle it(raw);
    ASSERT_TRUE(it->hasNext());
    it->next();
    ItHandle copy(it->clone());
    EXPECT_EQ(it->getType(), copy->getType());
    EXPECT_EQ(it->getNode(), copy->getNode());
    const std::string rest = walk(copy);
    EXPECT_EQ(rest, walk(it)) << it->getType();
  }
  ItHandle children(at('r')->childIterator());
  children->next();
  ItHandle copy(children->clone());
  EXPECT_EQ("b", walk(copy));
  EXPECT_EQ("b", walk(children));
}

TEST_F(TreeIterators, AddTreeCopiesTheStructureAndSharesTheVessels)
{
  ArVesselTree other(new LinkedTree<V>());
  V x(new Vessel()), y(new Vessel()), z(new Vessel());
  x->setId(1);
  y->setId(3);
  z->setId(4);
  other->setRoot(x);
  {
    ItHandle o(other->preorderIterator());
    o->next();
    o->addChild(y);
    o->addChild(z);
  }
  ItHandle b = at('b');
  // Appending below an existing node answers false although it copies.
  EXPECT_FALSE(b->addTree(other.get()));
  EXPECT_EQ("r(a(c,d),b(a(c,d)))", shape());
  EXPECT_TRUE(tree->contains(y));
  EXPECT_EQ(3, other->size());
  EXPECT_EQ('b', letter(b->getData()));

  ArVesselTree empty(new LinkedTree<V>());
  ItHandle e(empty->preorderIterator());
  EXPECT_TRUE(e->addTree(other.get()));
  EXPECT_TRUE(empty->equals(other.get()));
  EXPECT_FALSE(e->isValid());

  ArVesselTree nothing(new LinkedTree<V>());
  EXPECT_FALSE(b->addTree(nothing.get()));
}

TEST_F(TreeIterators, AddTreeOfItsOwnTreeCopiesTheTreeAsItWas)
{
  ItHandle b = at('b');
  b->addTree(tree.get());
  EXPECT_EQ("r(a(c,d),b(r(a(c,d),b)))", shape());
}

TEST_F(TreeIterators, EditOperationsOfTheNode)
{
  ItHandle a = at('a');
  EXPECT_EQ(2, a->getChildCount());
  EXPECT_EQ(1, a->getChildIndex(vessels[4]));
  EXPECT_EQ(-1, a->getChildIndex(vessels[2]));
  EXPECT_TRUE(a->hasChild(0));
  EXPECT_FALSE(a->hasChild(2));
  EXPECT_FALSE(a->hasChild(-1));
  EXPECT_TRUE(a->hasParent());
  EXPECT_FALSE(a->isLeaf());
  EXPECT_FALSE(a->isRoot());
  EXPECT_TRUE(at('r')->isRoot());

  V old = a->setData(vessels[2]);
  EXPECT_EQ(vessels[1], old);
  a->setData(old);

  EXPECT_TRUE(a->removeChild(0));
  EXPECT_EQ("r(a(d),b)", shape());
  EXPECT_FALSE(a->removeChild(5));

  EXPECT_TRUE(a->setChild(3, vessels[3]));
  EXPECT_EQ("r(a(d,_,_,c),b)", shape());
  EXPECT_EQ("radcb", walk(ItHandle(tree->preorderIterator())));
  EXPECT_TRUE(a->setChild(0, vessels[3]));
  EXPECT_EQ("r(a(c,_,_,c),b)", shape());
  EXPECT_FALSE(a->setChild(-1, vessels[3]));
  EXPECT_EQ(-1, ItHandle(ArVesselTree(new LinkedTree<V>())->preorderIterator())->getChildCount());
}

TEST_F(TreeIterators, AddChildOnAnEmptyTreeCreatesTheRoot)
{
  ArVesselTree empty(new LinkedTree<V>());
  ItHandle it(empty->preorderIterator());
  EXPECT_TRUE(it->addChild(vessels[0]));
  EXPECT_TRUE(it->isValid());
  EXPECT_TRUE(it->isRoot());
  EXPECT_TRUE(it->addChild(vessels[1]));
  EXPECT_EQ(2, empty->size());

  ItHandle none(empty->preorderIterator());
  none->next();
  none->next();
  none->remove();
  EXPECT_FALSE(none->addChild(vessels[2]));
}

TEST_F(TreeIterators, AssignTakesOverThePosition)
{
  ItHandle a = at('a');
  ItHandle other(tree->preorderIterator());
  other->assign(a.get());
  EXPECT_EQ(a->getNode(), other->getNode());
  EXPECT_EQ("cdb", walk(other));
}

TEST_F(TreeIterators, ChildWalkIteratorStartsAtTheChildWithTheSameKind)
{
  ItHandle r = at('r');
  ar<ArbitraryTreeIterator<V>> w(r->childWalkIterator(0));
  ASSERT_TRUE(w.get() != nullptr);
  EXPECT_EQ('a', letter(w->getData()));
  EXPECT_EQ(PREORDER_ITERATOR, w->getType());
  EXPECT_EQ("acdb", walk(w.get()));
  EXPECT_TRUE(r->childWalkIterator(2) == nullptr);
  ItHandle leaf(tree->leafIterator()); // standing on r before its first next
  EXPECT_THROW(
    {
      try
      {
        leaf->childWalkIterator(0);
      }
      catch (IllegalArgumentException* e)
      {
        delete e;
        throw;
      }
    },
    IllegalArgumentException*);
}

TEST_F(TreeIterators, WalksReportTheirInnerKindAndRefuseInorderAndLeaf)
{
  struct Case
  {
    It* from;
    int expected;
  };
  ItHandle a = at('a');
  ItHandle post(tree->postorderIterator());
  ItHandle level(tree->levelorderIterator(1));
  ItHandle child(a->childIterator());
  ItHandle root(a->rootIterator());
  for (Case c : {Case{a.get(), 1}, Case{post.get(), 3}, Case{level.get(), 4}, Case{child.get(), 5},
                 Case{root.get(), 6}})
  {
    ar<ArbitraryTreeIterator<V>> w(tree->walkIterator(c.from));
    EXPECT_EQ(c.expected, w->getType());
  }
  ItHandle inorder(tree->inorderIterator());
  ItHandle leaf(tree->leafIterator());
  for (It* refused : {inorder.get(), leaf.get()})
  {
    bool thrown = false;
    try
    {
      ar<ArbitraryTreeIterator<V>> w(tree->walkIterator(refused));
    }
    catch (IllegalArgumentException* e)
    {
      delete e;
      thrown = true;
    }
    EXPECT_TRUE(thrown);
  }
}

TEST_F(TreeIterators, WalksFollowTheirInnerIterator)
{
  ItHandle a = at('a');
  EXPECT_EQ("cd", walk(ItHandle(tree->walkIterator(ItHandle(a->childIterator()).get()))));
  ItHandle c = at('c');
  // The walk stands on the root iterator's node a and climbs from there.
  EXPECT_EQ("r", walk(ItHandle(tree->walkIterator(ItHandle(c->rootIterator()).get()))));
  // The level-order walk starts at the root; the limit is the level iterator's toLevel.
  EXPECT_EQ("rab", walk(ItHandle(tree->walkIterator(ItHandle(tree->levelorderIterator(1)).get()))));
  ItHandle post(tree->postorderIterator());
  post->next();
  post->next();
  post->next(); // a
  EXPECT_EQ("cdabr", walk(ItHandle(tree->walkIterator(post.get()))));
}

TEST_F(TreeIterators, AFreshWalkNeedsHasNextBeforeItsFirstNext)
{
  ar<ArbitraryTreeIterator<V>> w(tree->walkIterator());
  EXPECT_EQ('r', letter(w->getData()));
  EXPECT_THROW(w->next(), NoSuchElementException);
  EXPECT_TRUE(w->hasNext());
  EXPECT_EQ('r', letter(w->next()));
}

TEST_F(TreeIterators, WalksMoveByHandToChildrenAndParents)
{
  ar<ArbitraryTreeIterator<V>> w(tree->walkIterator());
  EXPECT_TRUE(w->goChild(0));
  EXPECT_EQ('a', letter(w->getData()));
  EXPECT_FALSE(w->goChild(7));
  EXPECT_TRUE(w->goChild(1));
  EXPECT_EQ('d', letter(w->getData()));
  EXPECT_TRUE(w->goParent());
  EXPECT_TRUE(w->goParent());
  EXPECT_EQ('r', letter(w->getData()));
  EXPECT_FALSE(w->goParent());
  EXPECT_TRUE(w->remove());
  EXPECT_THROW(w->goChild(0), NoSuchElementException);
  EXPECT_THROW(w->goParent(), NoSuchElementException);
}

TEST_F(TreeIterators, AChildWalkRestartsItsInnerIteratorWhenGoingUp)
{
  ar<ArbitraryTreeIterator<V>> w(tree->walkIterator(ItHandle(at('a')->childIterator()).get()));
  EXPECT_TRUE(w->goParent());
  EXPECT_EQ('r', letter(w->getData()));
  // The new inner child iterator walks r's children.
  EXPECT_EQ("ab", walk(w.get()));
}

TEST_F(TreeIterators, AWalkOnAnEmptyTreeStartsItsInnerIteratorAtTheNewRoot)
{
  ArVesselTree empty(new LinkedTree<V>());
  ar<ArbitraryTreeIterator<V>> w(empty->walkIterator());
  EXPECT_TRUE(w->addChild(vessels[0]));
  EXPECT_TRUE(w->addChild(vessels[1]));
  EXPECT_EQ("ra", walk(w.get()));
}

namespace
{
struct CountingListener : TreeListener<V>
{
  void treeChanged(TreeIterator<V>* it) override
  {
    ++calls;
    lastValid = it->isValid();
  }
  int calls = 0;
  bool lastValid = false;
};
} // namespace

TEST_F(TreeIterators, EditsNotifyTheListeners)
{
  CountingListener listener;
  EXPECT_TRUE(tree->addListener(&listener));
  EXPECT_FALSE(tree->addListener(&listener));
  ItHandle b = at('b');
  b->addChild(V(new Vessel()));
  EXPECT_EQ(1, listener.calls);
  b->setChild(0, V(new Vessel()));
  EXPECT_EQ(2, listener.calls);
  b->removeChild(0);
  EXPECT_EQ(3, listener.calls);
  at('c')->remove();
  EXPECT_EQ(4, listener.calls);
  EXPECT_TRUE(listener.lastValid); // told with an iterator at the parent
  at('a')->removeKeepingChildren();
  EXPECT_EQ(5, listener.calls);
  EXPECT_TRUE(tree->removeListener(&listener));
  EXPECT_FALSE(tree->removeListener(&listener));
  b->addChild(V(new Vessel()));
  EXPECT_EQ(5, listener.calls);
}

TEST_F(TreeIterators, RemovingAViewsRootLeavesNeitherTreeDangling)
{
  ItHandle r = at('r');
  ArVesselTree view(r->getSubtree());
  ItHandle top(view->preorderIterator());
  top->next();
  EXPECT_TRUE(top->remove());
  EXPECT_EQ(0, view->size());
  EXPECT_EQ(0, tree->size());
}
