#include "CountTableFixture.h"
#include "model/LinkedNode.h"

#include <iostream>
#include <string>
#include <vector>

namespace
{
std::vector<int> destroyed;

// Node data that records its destruction.
class Witness
{
public:
  explicit Witness(int id_ = 0) : id(id_) {}
  ~Witness() { destroyed.push_back(id); }
  int id;
};
} // namespace

// The node's text operations need stream operators for its data.
std::ostream& operator<<(std::ostream& os, ar<Witness>& w)
{
  return os << w->id;
}
std::istream& operator>>(std::istream& is, ar<Witness>& w)
{
  int id = 0;
  is >> id;
  w = new Witness(id);
  return is;
}

typedef ar<Witness> W;
typedef LinkedNode<W> N;

using LinkedNodes = CountTableTest;

TEST_F(LinkedNodes, DeletesChildrenFromTheLastToTheFirstAndEachSubtreeBeforeItsNode)
{
  destroyed.clear();
  N* root = new N(W(new Witness(0)), nullptr);
  N* c[3];
  for (int i = 0; i < 3; ++i)
  {
    c[i] = new N(W(new Witness(10 + i)), root);
    root->addChild(c[i]);
  }
  for (int i = 0; i < 2; ++i)
    c[2]->addChild(new N(W(new Witness(20 + i)), c[2]));
  c[0]->addChild(new N(W(new Witness(30)), c[0]));
  delete root;
  EXPECT_EQ((std::vector<int>{21, 20, 12, 11, 30, 10, 0}), destroyed);
}

TEST_F(LinkedNodes, DeletingAChildRemovesItFromItsParent)
{
  N root(W(new Witness(0)), nullptr);
  N* a = new N(W(new Witness(1)), &root);
  N* b = new N(W(new Witness(2)), &root);
  root.addChild(a);
  root.addChild(b);
  delete a;
  ASSERT_EQ(1, root.getChildCount());
  EXPECT_EQ(b, root.getChild(0));
}

TEST_F(LinkedNodes, SetChildBeyondTheEndPadsWithEmptyEntries)
{
  N root(W(new Witness(0)), nullptr);
  root.addChild(new N(W(new Witness(1)), &root));
  root.addChild(new N(W(new Witness(2)), &root));
  N* n = new N(W(new Witness(5)), &root);
  root.setChild(4, n);
  EXPECT_EQ(5, root.getChildCount());
  EXPECT_TRUE(root.getChild(2) == nullptr);
  EXPECT_TRUE(root.getChild(3) == nullptr);
  EXPECT_EQ(n, root.getChild(4));
  EXPECT_TRUE(root.hasChildren());

  destroyed.clear();
  N* replacement = new N(W(new Witness(6)), &root);
  root.setChild(0, replacement);
  EXPECT_EQ((std::vector<int>{1}), destroyed);
  EXPECT_EQ(replacement, root.getChild(0));
  EXPECT_EQ(5, root.getChildCount());
  root.setChild(-1, nullptr); // a caller error: nothing happens
  EXPECT_EQ(5, root.getChildCount());
}

TEST_F(LinkedNodes, FindsReplacesAndRemovesChildren)
{
  N root(W(new Witness(0)), nullptr);
  W da(new Witness(1)), db(new Witness(2));
  N* a = new N(da, &root);
  N* b = new N(db, &root);
  root.addChild(a);
  root.addChild(b);
  EXPECT_EQ(1, root.getChildIndex(db));
  EXPECT_EQ(-1, root.getChildIndex(W(new Witness(9))));
  EXPECT_EQ(0, root.getChildIndex(static_cast<Node<W>*>(a)));
  EXPECT_TRUE(root.getChild(-1) == nullptr);
  EXPECT_TRUE(root.getChild(2) == nullptr);

  EXPECT_TRUE(root.replaceChild(a, b));
  EXPECT_EQ(b, root.getChild(0));
  EXPECT_EQ(b, root.getChild(1));
  EXPECT_TRUE(root.removeChild(b));
  EXPECT_EQ(1, root.getChildCount());
  EXPECT_FALSE(root.removeChild(a));
  EXPECT_EQ(&root, b->getParent()); // removeChild leaves the parent pointer
  b->setParent(nullptr);
  root.removeChild(b);
  delete a;
  delete b;

  W old = root.setData(da);
  EXPECT_EQ(0, old->id);
  EXPECT_EQ(da, root.getData());
  EXPECT_FALSE(root.hasParent());
}

TEST_F(LinkedNodes, DeletesAVeryDeepChainWithoutRecursion)
{
  destroyed.clear();
  N* root = new N(W(new Witness(0)), nullptr);
  N* tip = root;
  const int depth = 200000;
  for (int i = 1; i <= depth; ++i)
  {
    N* next = new N(W(new Witness(i)), tip);
    tip->addChild(next);
    tip = next;
  }
  delete root;
  ASSERT_EQ(static_cast<std::size_t>(depth + 1), destroyed.size());
  EXPECT_EQ(depth, destroyed.front());
  EXPECT_EQ(0, destroyed.back());
}
