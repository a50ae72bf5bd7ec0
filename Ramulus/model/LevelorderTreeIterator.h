#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_LEVELORDERTREEITERATOR_H
#define RAMULUS_MODEL_LEVELORDERTREEITERATOR_H

/// \file
/// The level order tree iterator.

#include <deque>

/// Visits the nodes level by level, each level left to right, from the
/// iteration root R (depth 0) down to toLevel, leaving out the levels above
/// fromLevel. The walk always starts at R, also when the iterator is made from
/// an iterator on another node (only its current node is taken over). With
/// toLevel 0 only R is visited; with toLevel below 0 nothing.
template <class T>
class LevelorderTreeIterator : public AbstractLinkedTreeIterator<T>
{
  typedef AbstractLinkedTreeIterator<T> Base;

public:
  /// Over the whole tree, from its root.
  LevelorderTreeIterator(LinkedTree<T>* tree, int fromLevel_, int toLevel_)
    : Base(tree, &tree->rootReference(), tree->rootReference(), nullptr), fromLevel(fromLevel_), toLevel(toLevel_)
  {
    start();
  }
  /// Over from's tree and iteration root; the walk still starts at R (see
  /// the class description).
  LevelorderTreeIterator(TreeIterator<T>* from, int fromLevel_, int toLevel_)
    : Base(Base::treeOf(from), Base::rootOf(from), from->getNode(), nullptr), fromLevel(fromLevel_), toLevel(toLevel_)
  {
    start();
  }
  /// At node at of tree, with rootRef as the iteration root member.
  LevelorderTreeIterator(LinkedTree<T>* tree, Node<T>** rootRef, Node<T>* at, int fromLevel_, int toLevel_)
    : Base(tree, rootRef, at, nullptr), fromLevel(fromLevel_), toLevel(toLevel_)
  {
    start();
  }

  bool hasNext() override { return this->hasNextBy([this](Node<T>*) { return advance(); }); }
  T next() override { return this->nextBy([this](Node<T>*) { return advance(); }); }

  int getType() override { return LEVELORDER_ITERATOR; }
  TreeIterator<T>* clone() override { return new LevelorderTreeIterator<T>(*this); }

  int getFromLevel() const { return fromLevel; } ///< Levels above this one are left out.
  int getToLevel() const { return toLevel; }     ///< The deepest level visited.

private:
  void start()
  {
    if (Node<T>* R = this->iterationRoot())
      queue.push_back(R);
    this->lookahead = advance();
  }

  Node<T>* advance()
  {
    Node<T>* R = this->iterationRoot();
    while (!queue.empty())
    {
      Node<T>* n = queue.front();
      queue.pop_front();
      for (int i = 0; i < n->getChildCount(); ++i)
        if (Node<T>* c = n->getChild(i))
          queue.push_back(c);
      int depth = 0;
      for (Node<T>* x = n; x != R && x->hasParent(); x = x->getParent())
        ++depth;
      if (depth > toLevel)
        return nullptr;
      if (depth < fromLevel)
        continue;
      return n;
    }
    return nullptr;
  }

  int fromLevel;
  int toLevel;
  std::deque<Node<T>*> queue;
};

#endif
