#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_ROOTTREEITERATOR_H
#define RAMULUS_MODEL_ROOTTREEITERATOR_H

/// \file
/// \class RootTreeIterator
/// Visits the ancestors of a node upwards, the iteration root R last. Made
/// from an iterator, it starts at the parent of that iterator's node (at
/// nothing when there is no node or the node is R).
template <class T>
class RootTreeIterator : public AbstractLinkedTreeIterator<T>
{
  typedef AbstractLinkedTreeIterator<T> Base;

public:
  /// From from's node, over from's tree and iteration root.
  explicit RootTreeIterator(TreeIterator<T>* from)
    : Base(Base::treeOf(from), Base::rootOf(from), start(from), start(from))
  {
  }
  /// At node node of tree, with rootRef as the iteration root member.
  RootTreeIterator(LinkedTree<T>* tree, Node<T>** rootRef, Node<T>* node)
    : Base(tree, rootRef, parentUnlessRoot(node, *rootRef), parentUnlessRoot(node, *rootRef))
  {
  }

  bool hasNext() override { return this->hasNextBy(successor(this)); }
  T next() override { return this->nextBy(successor(this)); }
  int getType() override { return ROOT_ITERATOR; }
  TreeIterator<T>* clone() override { return new RootTreeIterator<T>(*this); }

private:
  static Node<T>* parentUnlessRoot(Node<T>* node, Node<T>* R)
  {
    if (node == nullptr || node == R)
      return nullptr;
    return node->getParent();
  }
  static Node<T>* start(TreeIterator<T>* from) { return parentUnlessRoot(from->getNode(), from->getRootReference()); }

  static auto successor(RootTreeIterator<T>* self)
  {
    return [self](Node<T>* c) -> Node<T>* {
      if (c == nullptr || c == self->iterationRoot())
        return nullptr;
      return c->getParent();
    };
  }
};

#endif
