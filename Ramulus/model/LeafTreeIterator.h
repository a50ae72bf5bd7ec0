#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_LEAFTREEITERATOR_H
#define RAMULUS_MODEL_LEAFTREEITERATOR_H

/// \file
/// \class LeafTreeIterator
/// Visits the nodes without children in preorder, left to right, from the
/// start node to the end of the iteration root's subtree. It owns an inner
/// preorder iterator.
template <class T>
class LeafTreeIterator : public AbstractLinkedTreeIterator<T>
{
  typedef AbstractLinkedTreeIterator<T> Base;

public:
  /// Over the whole tree, from its root.
  explicit LeafTreeIterator(LinkedTree<T>* tree)
    : Base(tree, &tree->rootReference(), tree->rootReference(), nullptr),
      inner(new PreorderTreeIterator<T>(tree))
  {
    this->lookahead = advance();
  }
  /// From from's node, over from's tree and iteration root.
  explicit LeafTreeIterator(TreeIterator<T>* from)
    : Base(Base::treeOf(from), Base::rootOf(from), from->getNode(), nullptr),
      inner(new PreorderTreeIterator<T>(Base::treeOf(from), Base::rootOf(from), from->getNode()))
  {
    this->lookahead = advance();
  }
  /// A copy at the same position, with its own copy of any inner iterator.
  LeafTreeIterator(const LeafTreeIterator& other)
    : Base(other), inner(static_cast<PreorderTreeIterator<T>*>(other.inner->clone()))
  {
  }
  LeafTreeIterator& operator=(const LeafTreeIterator&) = delete;
  ~LeafTreeIterator() override { delete inner; }

  bool hasNext() override { return this->hasNextBy([this](Node<T>*) { return advance(); }); }
  T next() override { return this->nextBy([this](Node<T>*) { return advance(); }); }

  int getType() override { return LEAF_ITERATOR; }
  TreeIterator<T>* clone() override { return new LeafTreeIterator<T>(*this); }

private:
  Node<T>* advance()
  {
    if (inner == nullptr || !inner->hasNext())
      return nullptr;
    inner->next();
    while (inner->getNode()->getChild(0) != nullptr && inner->hasNext())
      inner->next();
    return inner->getNode();
  }

  PreorderTreeIterator<T>* inner;
};

#endif
