#ifndef RAMULUS_TESTS_POSTPROCESSING_TREEFIXTURES_H
#define RAMULUS_TESTS_POSTPROCESSING_TREEFIXTURES_H

// Small helpers for building vessel trees from a nested description and for
// reading a tree's shape back as text, shared by the post-processing tests.

#include "model/LinkedTree.h"
#include "model/Tree.h"
#include "model/TreeIterator.h"
#include "model/Vessel.h"
#include "model/ar.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace fixtures
{

typedef ar<Vessel> VesselHandle;
typedef ar<Tree<VesselHandle>> TreeHandle;
typedef ar<TreeIterator<VesselHandle>> IteratorHandle;
typedef ar<ArbitraryTreeIterator<VesselHandle>> WalkHandle;

struct Sample
{
  float x, y, z, diameter;
};

inline VesselHandle makeVessel(int id, std::initializer_list<Sample> samples, int cyclicId = -1)
{
  VesselHandle vessel(new Vessel());
  vessel->setId(id);
  vessel->setCyclicId(cyclicId);
  for (const Sample& s : samples)
  {
    VesselElement element;
    element.position = Vector3<float>(s.x, s.y, s.z);
    element.diameter = s.diameter;
    vessel->add(element);
  }
  return vessel;
}

// A node of a tree description: a vessel and the descriptions of its children.
struct Shape
{
  VesselHandle vessel;
  std::vector<Shape> children;
};

inline void addChildren(TreeIterator<VesselHandle>* at, const Shape& shape)
{
  for (std::size_t i = 0; i < shape.children.size(); ++i)
  {
    at->addChild(shape.children[i].vessel);
    WalkHandle child(at->childWalkIterator(static_cast<int>(i)));
    addChildren(child.get(), shape.children[i]);
  }
}

inline TreeHandle buildTree(const Shape& root)
{
  TreeHandle tree(new LinkedTree<VesselHandle>());
  tree->setRoot(root.vessel);
  IteratorHandle at(tree->preorderIterator());
  at->next();
  addChildren(at.get(), root);
  return tree;
}

inline Node<VesselHandle>* rootOf(TreeHandle tree)
{
  IteratorHandle it(tree->preorderIterator());
  if (!it->hasNext())
    return nullptr;
  it->next();
  return it->getNode();
}

// "id(child, child, ...)" with ids only, e.g. "1(2, 3(4))".
inline std::string ids(Node<VesselHandle>* node)
{
  if (node == nullptr)
    return "";
  std::string text = std::to_string(node->getData()->getId());
  if (node->getChildCount() > 0)
  {
    text += "(";
    for (int i = 0; i < node->getChildCount(); ++i)
      text += (i ? ", " : "") + ids(node->getChild(i));
    text += ")";
  }
  return text;
}

inline std::string ids(TreeHandle tree)
{
  return ids(rootOf(tree));
}

// Ids, cyclic ids and every element (exact floats) of every node, in preorder.
inline std::string contents(Node<VesselHandle>* node)
{
  if (node == nullptr)
    return "";
  VesselHandle v = node->getData();
  std::string text = "{" + std::to_string(v->getId()) + "~" + std::to_string(v->getCyclicId());
  char buffer[96];
  for (const VesselElement& e : v->getElementsList())
  {
    std::snprintf(buffer, sizeof buffer, " %a,%a,%a,%a", e.position.x, e.position.y, e.position.z, e.diameter);
    text += buffer;
  }
  for (int i = 0; i < node->getChildCount(); ++i)
    text += contents(node->getChild(i));
  return text + "}";
}

inline std::string contents(TreeHandle tree)
{
  return contents(rootOf(tree));
}

} // namespace fixtures

#endif
