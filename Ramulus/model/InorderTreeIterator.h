#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_INORDERTREEITERATOR_H
#define RAMULUS_MODEL_INORDERTREEITERATOR_H

/// \file
/// \class InorderTreeIterator
/// Visits a node, then the subtrees of its children in child order, within
/// the subtree of the iteration root R. Made from the tree it starts at the
/// root; made from an iterator it starts at that iterator's node and goes on
/// through the rest of R's subtree after the node's own subtree.
/// (The inorder order of this tree is the same as its preorder.)
template <class T>
class InorderTreeIterator : public AbstractLinkedTreeIterator<T>
{
  typedef AbstractLinkedTreeIterator<T> Base;

public:
  /// Over the whole tree, from its root.
  explicit InorderTreeIterator(LinkedTree<T>* tree)
    : Base(tree, &tree->rootReference(), tree->rootReference(), tree->rootReference())
  {
  }
  /// From from's node, over from's tree and iteration root.
  explicit InorderTreeIterator(TreeIterator<T>* from)
    : Base(Base::treeOf(from), Base::rootOf(from), from->getNode(), from->getNode())
  {
  }
  /// At node at of tree, with rootRef as the iteration root member.
  InorderTreeIterator(LinkedTree<T>* tree, Node<T>** rootRef, Node<T>* at) : Base(tree, rootRef, at, at) {}

  bool hasNext() override { return this->hasNextBy(successor(this)); }
  T next() override { return this->nextBy(successor(this)); }
  int getType() override { return INORDER_ITERATOR; }
  TreeIterator<T>* clone() override { return new InorderTreeIterator<T>(*this); }

private:
  static auto successor(InorderTreeIterator<T>* self)
  {
    return [self](Node<T>* c) { return Base::preorderSuccessor(c, self->iterationRoot()); };
  }
};

#endif
