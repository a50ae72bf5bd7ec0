#include "model/VesselTreeTools.h"

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

VesselTreeTools& VesselTreeTools::operator=(const VesselTreeTools&)
{
  return *this;
}

ArVesselTree VesselTreeTools::Clone(ArVesselTree tree)
{
  typedef ar<Vessel> V;
  std::unique_ptr<TreeIterator<V>> source(tree.get() != nullptr ? tree->preorderIterator() : nullptr);
  if (source == nullptr || !source->hasNext())
  {
    std::cout << "Error in VesselTreeTools::Clone( ArVesselTree tree ): tree has no root node!" << std::endl;
    return ArVesselTree();
  }
  source->next();
  Node<V>* sourceRoot = source->getNode();

  LinkedTree<V>* copy = new LinkedTree<V>();
  ArVesselTree result(copy);
  copy->setRoot(V(new Vessel(*sourceRoot->getData())));

  // (source node, its copy), children copied in order.
  std::vector<std::pair<Node<V>*, Node<V>*>> pending;
  pending.push_back(std::make_pair(sourceRoot, copy->rootReference()));
  while (!pending.empty())
  {
    std::pair<Node<V>*, Node<V>*> job = pending.back();
    pending.pop_back();
    for (int i = 0; i < job.first->getChildCount(); ++i)
    {
      Node<V>* child = job.first->getChild(i);
      if (child == nullptr)
        continue;
      Node<V>* childCopy = new LinkedNode<V>(V(new Vessel(*child->getData())), job.second, 2);
      job.second->addChild(childCopy);
      pending.push_back(std::make_pair(child, childCopy));
    }
  }
  return result;
}
