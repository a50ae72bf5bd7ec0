#ifndef RAMULUS_TESTS_MODEL_TREE_FIXTURE_H
#define RAMULUS_TESTS_MODEL_TREE_FIXTURE_H

#include "CountTableFixture.h"
#include "model/ArVesselTree.h"

#include <memory>
#include <string>
#include <vector>

typedef ar<Vessel> V;
typedef TreeIterator<V> It;
typedef ar<It> ItHandle;

// Builds the tree r(a(c, d), b): r the root with children a and b, a with
// children c and d. Vessel ids are 0 (r), 1 (a), 2 (b), 3 (c), 4 (d); tests
// speak of nodes by the letters.
class SmallTreeTest : public CountTableTest
{
protected:
  void SetUp() override
  {
    CountTableTest::SetUp();
    tree = new LinkedTree<V>();
    for (int i = 0; i < 5; ++i)
    {
      vessels.push_back(V(new Vessel()));
      vessels.back()->setId(i);
    }
    tree->setRoot(vessels[0]);
    ItHandle it(tree->preorderIterator());
    it->next();
    it->addChild(vessels[1]);
    it->addChild(vessels[2]);
    ItHandle children(it->childIterator());
    children->next();
    children->addChild(vessels[3]);
    children->addChild(vessels[4]);
  }

  void TearDown() override
  {
    tree = nullptr;
    vessels.clear();
    CountTableTest::TearDown();
  }

  // The letters of the nodes an iterator visits from here on.
  static std::string walk(It* it)
  {
    std::string seen;
    while (it->hasNext())
      seen += letter(it->next());
    return seen;
  }
  static std::string walk(const ItHandle& it) { return walk(it.get()); }

  static char letter(const V& v) { return v.get() == nullptr ? '?' : "rabcd"[v->getId()]; }

  // A preorder iterator standing on the node with the given letter.
  ItHandle at(char name)
  {
    ItHandle it(tree->preorderIterator());
    while (it->hasNext())
      if (letter(it->next()) == name)
        return it;
    return ItHandle();
  }

  // The tree written as nested letters, e.g. "r(a(c,d),b)".
  static std::string shape(Node<V>* n)
  {
    if (n == nullptr)
      return "";
    std::string s(1, letter(n->getData()));
    if (n->getChildCount() == 0)
      return s;
    s += '(';
    for (int i = 0; i < n->getChildCount(); ++i)
    {
      if (i)
        s += ',';
      s += n->getChild(i) == nullptr ? std::string("_") : shape(n->getChild(i));
    }
    return s + ')';
  }
  std::string shape() { return shape(static_cast<LinkedTree<V>*>(tree.get())->rootReference()); }

  ArVesselTree tree;
  std::vector<V> vessels;
};

#endif
