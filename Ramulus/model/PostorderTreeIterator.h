#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_POSTORDERTREEITERATOR_H
#define RAMULUS_MODEL_POSTORDERTREEITERATOR_H

/// \file
/// \class PostorderTreeIterator
/// Visits every node after its children, children in order, the iteration
/// root R last. It starts at first(n): the node reached from n by following
/// first children down (n the root, or the node of the iterator it was made
/// from). On an empty tree it is valid and empty.
template <class T>
class PostorderTreeIterator : public AbstractLinkedTreeIterator<T>
{
  typedef AbstractLinkedTreeIterator<T> Base;

public:
  /// Over the whole tree, from its root.
  explicit PostorderTreeIterator(LinkedTree<T>* tree)
    : Base(tree, &tree->rootReference(), Base::first(tree->rootReference()), Base::first(tree->rootReference()))
  {
  }
  /// From from's node, over from's tree and iteration root.
  explicit PostorderTreeIterator(TreeIterator<T>* from)
    : Base(Base::treeOf(from), Base::rootOf(from), Base::first(from->getNode()), Base::first(from->getNode()))
  {
  }
  /// At node at of tree, with rootRef as the iteration root member.
  PostorderTreeIterator(LinkedTree<T>* tree, Node<T>** rootRef, Node<T>* at) : Base(tree, rootRef, at, at) {}

  bool hasNext() override { return this->hasNextBy(successor(this)); }
  T next() override { return this->nextBy(successor(this)); }
  int getType() override { return POSTORDER_ITERATOR; }
  TreeIterator<T>* clone() override { return new PostorderTreeIterator<T>(*this); }

private:
  static auto successor(PostorderTreeIterator<T>* self)
  {
    return [self](Node<T>* c) -> Node<T>* {
      if (c == nullptr || c == self->iterationRoot())
        return nullptr;
      if (!c->hasParent())
        return nullptr;
      if (Node<T>* s = Base::nextSibling(c))
        return Base::first(s);
      return c->getParent();
    };
  }
};

#endif
