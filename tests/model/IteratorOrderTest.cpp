// The visiting orders of every iterator kind on wide and deep trees, before
// and after edits, checked against walks computed here straight from the
// node structure (getChild / getParent only). The sibling lookups inside the
// iterators may be optimised; these orders must never change.
#include "CountTableFixture.h"
#include "model/ArVesselTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
typedef ar<Vessel> V;
typedef TreeIterator<V> It;
typedef ar<It> ItHandle;
typedef Node<V> N;
typedef std::vector<const Vessel*> Order;

// --- reference walks ---------------------------------------------------------

// R's subtree in preorder (a node, then its non-empty children's subtrees).
Order preorder(N* R)
{
  Order out;
  if (R == nullptr)
    return out;
  std::vector<N*> stack{R};
  while (!stack.empty())
  {
    N* n = stack.back();
    stack.pop_back();
    out.push_back(n->getData().get());
    for (int i = n->getChildCount() - 1; i >= 0; --i)
      if (N* c = n->getChild(i))
        stack.push_back(c);
  }
  return out;
}

std::vector<N*> preorderNodes(N* R)
{
  std::vector<N*> out;
  if (R == nullptr)
    return out;
  std::vector<N*> stack{R};
  while (!stack.empty())
  {
    N* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    for (int i = n->getChildCount() - 1; i >= 0; --i)
      if (N* c = n->getChild(i))
        stack.push_back(c);
  }
  return out;
}

// R's subtree in postorder (every node after its non-empty children).
Order postorder(N* R)
{
  Order out;
  if (R == nullptr)
    return out;
  std::vector<std::pair<N*, int>> stack{{R, 0}};
  while (!stack.empty())
  {
    std::pair<N*, int>& top = stack.back();
    if (top.second < top.first->getChildCount())
    {
      N* c = top.first->getChild(top.second++);
      if (c != nullptr)
        stack.push_back({c, 0});
      continue;
    }
    out.push_back(top.first->getData().get());
    stack.pop_back();
  }
  return out;
}

// The part of a whole-tree order from the given vessel on.
Order from(const Order& order, const Vessel* start)
{
  auto at = std::find(order.begin(), order.end(), start);
  return Order(at, order.end());
}

N* firstDown(N* n)
{
  for (;;)
  {
    N* next = nullptr;
    for (int i = 0; i < n->getChildCount() && next == nullptr; ++i)
      next = n->getChild(i);
    if (next == nullptr)
      return n;
    n = next;
  }
}

// Breadth first from R, levels fromLevel..toLevel; stops at the first node
// deeper than toLevel.
Order levelorder(N* R, int fromLevel, int toLevel)
{
  Order out;
  if (R == nullptr)
    return out;
  std::deque<std::pair<N*, int>> queue{{R, 0}};
  while (!queue.empty())
  {
    std::pair<N*, int> front = queue.front();
    queue.pop_front();
    for (int i = 0; i < front.first->getChildCount(); ++i)
      if (N* c = front.first->getChild(i))
        queue.push_back({c, front.second + 1});
    if (front.second > toLevel)
      break;
    if (front.second >= fromLevel)
      out.push_back(front.first->getData().get());
  }
  return out;
}

// The preorder nodes from start on whose first child entry is empty.
Order leaves(N* R, N* start)
{
  Order out;
  std::vector<N*> nodes = preorderNodes(R);
  auto at = std::find(nodes.begin(), nodes.end(), start);
  for (; at != nodes.end(); ++at)
    if ((*at)->getChild(0) == nullptr)
      out.push_back((*at)->getData().get());
  return out;
}

Order children(N* n)
{
  Order out;
  for (int i = 0; i < n->getChildCount(); ++i)
    if (N* c = n->getChild(i))
      out.push_back(c->getData().get());
  return out;
}

Order ancestors(N* n, N* R)
{
  Order out;
  if (n == R)
    return out;
  for (N* p = n->getParent(); p != nullptr; p = p->getParent())
  {
    out.push_back(p->getData().get());
    if (p == R)
      break;
  }
  return out;
}

Order walk(It* it)
{
  Order out;
  while (it->hasNext())
    out.push_back(it->next().get());
  return out;
}
Order walk(const ItHandle& it) { return walk(it.get()); }

// --- trees -------------------------------------------------------------------

class IteratorOrders : public CountTableTest
{
protected:
  void SetUp() override
  {
    CountTableTest::SetUp();
    tree = new LinkedTree<V>();
  }
  void TearDown() override
  {
    tree = nullptr;
    CountTableTest::TearDown();
  }

  V vessel()
  {
    V v(new Vessel());
    v->setId(nextId++);
    return v;
  }

  N* root() { return static_cast<LinkedTree<V>*>(tree.get())->rootReference(); }

  // A preorder iterator standing on the k-th node of the preorder walk.
  ItHandle at(std::size_t k)
  {
    ItHandle it(tree->preorderIterator());
    for (std::size_t i = 0; i <= k; ++i)
      it->next();
    return it;
  }

  // One vessel with `width` children; every 7th child has two children of its
  // own, every 50th a child entry left empty in front (setChild beyond the
  // end) and one after it.
  void buildWide(int width)
  {
    tree->setRoot(vessel());
    ItHandle top(tree->preorderIterator());
    top->next();
    for (int i = 0; i < width; ++i)
      top->addChild(vessel());
    ItHandle kids(top->childIterator());
    int i = 0;
    while (kids->hasNext())
    {
      kids->next();
      if (i % 7 == 0)
      {
        kids->addChild(vessel());
        kids->addChild(vessel());
      }
      if (i % 50 == 0)
      {
        kids->setChild(kids->getChildCount() + 1, vessel());
        kids->addChild(vessel());
      }
      ++i;
    }
    top->setChild(width + 2, vessel()); // two empty entries at the end of the wide list
  }

  // A chain `depth` long; every 10th link has a side branch of two leaves.
  void buildDeep(int depth)
  {
    tree->setRoot(vessel());
    ItHandle it(tree->preorderIterator());
    it->next();
    for (int d = 1; d < depth; ++d)
    {
      if (d % 10 == 0)
      {
        it->addChild(vessel());
        ItHandle side(it->childWalkIterator(0));
        side->addChild(vessel());
        side->addChild(vessel());
      }
      it->addChild(vessel());
      ArbitraryTreeIterator<V>* walkHere = tree->walkIterator(it.get());
      ar<ArbitraryTreeIterator<V>> w(walkHere);
      w->goChild(it->getChildCount() - 1);
      it->assign(w.get());
    }
  }

  // Random edits through iterators: removals with and without children,
  // child removals, replacements, re-rooting and swaps.
  void edit(unsigned seed, int count)
  {
    std::mt19937 rng(seed);
    for (int e = 0; e < count; ++e)
    {
      const std::size_t size = static_cast<std::size_t>(tree->size());
      if (size < 3)
        return;
      ItHandle it = at(rng() % size);
      switch (rng() % 7)
      {
      case 0:
        // Small subtrees only, so that the tree keeps its shape.
        if (it->hasParent() && preorder(it->getNode()).size() < 20)
          it->remove();
        break;
      case 1:
        it->removeKeepingChildren();
        break;
      case 2:
        if (it->getChildCount() > 0)
        {
          const int index = static_cast<int>(rng() % static_cast<unsigned>(it->getChildCount()));
          N* child = it->getNode()->getChild(index);
          if (child == nullptr || preorder(child).size() < 20)
            it->removeChild(index);
        }
        break;
      case 3:
      {
        // Replaces a child (with a small subtree) or pads the list with empty entries.
        const int index = static_cast<int>(rng() % static_cast<unsigned>(it->getChildCount() + 2));
        N* child = it->getNode()->getChild(index);
        if (child == nullptr || preorder(child).size() < 20)
          it->setChild(index, vessel());
        break;
      }
      case 4:
        it->addChild(vessel());
        break;
      case 5:
        tree->makeRoot(it.get());
        break;
      default:
      {
        // Two unrelated nodes: a leaf and a node outside the leaf's ancestors.
        ItHandle other = at(rng() % size);
        N* a = it->getNode();
        N* b = other->getNode();
        bool related = a == b;
        for (N* p = a; p != nullptr && !related; p = p->getParent())
          related = p == b;
        for (N* p = b; p != nullptr && !related; p = p->getParent())
          related = p == a;
        if (!related)
          tree->swap(it.get(), other.get());
        break;
      }
      }
    }
  }

  // Every iterator kind, started from the tree and from sampled nodes,
  // against the reference walks.
  void expectOrders(std::size_t stride)
  {
    N* R = root();
    const Order pre = preorder(R);
    const Order post = postorder(R);
    ASSERT_EQ(static_cast<std::size_t>(tree->size()), pre.size());
    EXPECT_EQ(walk(ItHandle(tree->preorderIterator())), pre);
    EXPECT_EQ(walk(ItHandle(tree->inorderIterator())), pre);
    EXPECT_EQ(walk(ItHandle(tree->postorderIterator())), post);
    EXPECT_EQ(walk(ItHandle(tree->leafIterator())), leaves(R, R));
    EXPECT_EQ(walk(ar<ArbitraryTreeIterator<V>>(tree->walkIterator()).get()), pre);
    for (int toLevel : {-1, 0, 1, 2, 1000000})
      EXPECT_EQ(walk(ItHandle(tree->levelorderIterator(toLevel))), levelorder(R, -1, toLevel)) << toLevel;
    EXPECT_EQ(walk(ItHandle(tree->levelorderIterator(1, 3))), levelorder(R, 1, 3));
    EXPECT_EQ(static_cast<std::size_t>(ItHandle(tree->preorderIterator())->countRemaining()),
              R->hasChildren() ? pre.size() : 0u);

    const std::vector<N*> nodes = preorderNodes(R);
    ItHandle cursor(tree->preorderIterator());
    for (std::size_t k = 0; k < nodes.size(); ++k)
    {
      cursor->next();
      if (k % stride != 0 && k + 1 != nodes.size())
        continue;
      N* n = nodes[k];
      const Vessel* v = n->getData().get();
      SCOPED_TRACE("node " + std::to_string(k));
      EXPECT_EQ(walk(ItHandle(tree->preorderIterator(cursor.get()))), from(pre, v));
      EXPECT_EQ(walk(ItHandle(tree->inorderIterator(cursor.get()))), from(pre, v));
      EXPECT_EQ(walk(ItHandle(tree->postorderIterator(cursor.get()))), from(post, firstDown(n)->getData().get()));
      EXPECT_EQ(walk(ItHandle(tree->leafIterator(cursor.get()))), leaves(R, n));
      EXPECT_EQ(walk(ItHandle(tree->levelorderIterator(cursor.get(), 2))), levelorder(R, -1, 2));
      EXPECT_EQ(walk(ItHandle(cursor->childIterator())), children(n));
      EXPECT_EQ(walk(ItHandle(cursor->rootIterator())), ancestors(n, R));
      EXPECT_EQ(walk(ar<ArbitraryTreeIterator<V>>(tree->walkIterator(cursor.get())).get()), from(pre, v));
      const int remaining = ItHandle(cursor->clone())->countRemaining();
      EXPECT_EQ(static_cast<std::size_t>(remaining), n->hasChildren() ? from(pre, v).size() : 0u);

      // The same walks inside the node's subtree view stay inside it.
      std::unique_ptr<Tree<V>> view(cursor->getSubtree());
      EXPECT_EQ(walk(ItHandle(view->preorderIterator())), preorder(n));
      EXPECT_EQ(walk(ItHandle(view->postorderIterator())), postorder(n));
      EXPECT_EQ(walk(ItHandle(view->leafIterator())), leaves(n, n));
    }
  }

  ArVesselTree tree;
  int nextId = 0;
};

TEST_F(IteratorOrders, OnAWideTree)
{
  buildWide(3000);
  expectOrders(97);
}

TEST_F(IteratorOrders, OnADeepTree)
{
  buildDeep(3000);
  expectOrders(89);
}

TEST_F(IteratorOrders, AfterRandomEditsOfAWideTree)
{
  buildWide(600);
  for (unsigned round = 0; round < 6; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    edit(round, 40);
    ASSERT_GT(tree->size(), 600);
    expectOrders(37);
  }
}

TEST_F(IteratorOrders, AfterRandomEditsOfADeepTree)
{
  buildDeep(400);
  for (unsigned round = 0; round < 6; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    edit(100 + round, 40);
    ASSERT_GT(tree->size(), 400);
    expectOrders(23);
  }
}

// The index of a child in its parent's list is that of its first entry,
// whatever was done to the list before; checked against a scan of the list
// through getChild. Lists long enough for any index structure a node keeps.
TEST(LinkedNodeChildIndex, IsTheFirstEntryAfterAnyEdits)
{
  std::mt19937 rng(7);
  LinkedNode<V>* parent = new LinkedNode<V>(V(new Vessel()), nullptr);
  LinkedNode<V>* other = new LinkedNode<V>(V(new Vessel()), nullptr);
  std::vector<N*> pool;
  for (int i = 0; i < 300; ++i)
    pool.push_back(new LinkedNode<V>(V(new Vessel()), nullptr));
  auto scan = [](N* p, N* c) {
    for (int i = 0; i < p->getChildCount(); ++i)
      if (p->getChild(i) == c)
        return i;
    return -1;
  };
  auto pick = [&]() { return pool[rng() % pool.size()]; };
  for (int step = 0; step < 20000; ++step)
  {
    switch (rng() % 8)
    {
    case 0:
    case 1:
    case 2:
      parent->addChild(pick()); // duplicates allowed
      break;
    case 3:
      parent->removeChild(pick());
      break;
    case 4:
      parent->replaceChild(pick(), pick());
      break;
    case 5:
      other->addChild(pick()); // the same node listed by two parents
      if (rng() % 2)
        other->removeChild(pick());
      break;
    case 6:
      if (rng() % 16 == 0)
      {
        // setChild beyond the end pads with empty entries (no deletion).
        parent->setChild(parent->getChildCount() + static_cast<int>(rng() % 3), pick());
      }
      break;
    default:
      parent->replaceChild(pick(), nullptr);
      break;
    }
    N* probe = pick();
    ASSERT_EQ(parent->getChildIndex(probe), scan(parent, probe)) << "step " << step;
    ASSERT_EQ(parent->getChildIndex(static_cast<N*>(nullptr)), scan(parent, nullptr)) << "step " << step;
    ASSERT_EQ(other->getChildIndex(probe), scan(other, probe)) << "step " << step;
  }
  // The lists do not own these nodes' lifetimes here: clear them, then free
  // everything separately.
  while (parent->getChildCount() > 0)
    parent->removeChild(parent->getChild(0));
  while (other->getChildCount() > 0)
    other->removeChild(other->getChild(0));
  delete parent;
  delete other;
  for (N* n : pool)
    delete n;
}
} // namespace
