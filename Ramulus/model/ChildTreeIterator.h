#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_CHILDTREEITERATOR_H
#define RAMULUS_MODEL_CHILDTREEITERATOR_H

/// \file
/// \class ChildTreeIterator
/// Visits the children of one node in order, skipping empty entries. Children
/// appended after the iteration ran out are found by a later hasNext.
template <class T>
class ChildTreeIterator : public AbstractLinkedTreeIterator<T>
{
  typedef AbstractLinkedTreeIterator<T> Base;

public:
  /// From from's node, over from's tree and iteration root.
  explicit ChildTreeIterator(TreeIterator<T>* from)
    : Base(Base::treeOf(from), Base::rootOf(from), from->getNode(), nullptr), index(0), parent(from->getNode())
  {
    this->lookahead = scan();
  }
  /// At node node of tree, with rootRef as the iteration root member.
  ChildTreeIterator(LinkedTree<T>* tree, Node<T>** rootRef, Node<T>* node)
    : Base(tree, rootRef, node, nullptr), index(0), parent(node)
  {
    this->lookahead = scan();
  }

  bool hasNext() override { return this->hasNextBy([this](Node<T>*) { return scan(); }); }
  T next() override { return this->nextBy([this](Node<T>*) { return scan(); }); }

  int getType() override { return CHILD_ITERATOR; }
  TreeIterator<T>* clone() override { return new ChildTreeIterator<T>(*this); }

private:
  /// The next non-empty child from index on; index ends just past it.
  Node<T>* scan()
  {
    if (parent == nullptr)
      return nullptr;
    while (index < parent->getChildCount())
    {
      Node<T>* child = parent->getChild(index);
      ++index;
      if (child != nullptr)
        return child;
    }
    return nullptr;
  }

  int index;      ///< next child position to examine
  Node<T>* parent; ///< the node whose children are walked
};

#endif
