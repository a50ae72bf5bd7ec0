#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_WALKTREEITERATOR_H
#define RAMULUS_MODEL_WALKTREEITERATOR_H

/// \file
/// \class WalkTreeIterator
/// A second cursor that can be moved by hand to a child (goChild) or to the
/// parent (goParent), while next() follows an owned inner iterator of another
/// kind: preorder (1), postorder (3), level order (4, limited to the level
/// limit), child (5) or root (6). Any other kind -- inorder (2), leaf (7), or
/// none -- throws a new IllegalArgumentException from the constructor.
///
/// It is handed out and must be held through its ArbitraryTreeIterator base
/// (ar<ArbitraryTreeIterator<T>>, or ar<TreeIterator<T>> converted from that
/// base), so that every handle counts it under the same address. getType
/// reports the inner iterator's code. goChild and goParent without a node
/// throw NoSuchElementException.
template <class T>
class WalkTreeIterator : public AbstractLinkedTreeIterator<T>, public ArbitraryTreeIterator<T>
{
  typedef AbstractLinkedTreeIterator<T> Base;

public:
  /// At the root, walking in preorder.
  explicit WalkTreeIterator(LinkedTree<T>* tree)
    : Base(tree, &tree->rootReference(), tree->rootReference(), nullptr), inner(nullptr), levelLimit(0)
  {
    inner = makeInner(PREORDER_ITERATOR);
  }

  /// At from's node, walking with an inner iterator of from's kind (a level
  /// order iterator passes on its toLevel as the level limit).
  explicit WalkTreeIterator(TreeIterator<T>* from)
    : Base(Base::treeOf(from), Base::rootOf(from), from->getNode(), nullptr), inner(nullptr), levelLimit(0)
  {
    const int code = from->getType();
    if (code == LEVELORDER_ITERATOR)
    {
      if (LevelorderTreeIterator<T>* level = dynamic_cast<LevelorderTreeIterator<T>*>(from))
        levelLimit = level->getToLevel();
      else if (WalkTreeIterator<T>* walk = dynamic_cast<WalkTreeIterator<T>*>(from))
        levelLimit = walk->levelLimit;
    }
    inner = makeInner(code);
  }

  /// At node, with the given level limit and inner kind.
  WalkTreeIterator(LinkedTree<T>* tree, Node<T>** rootRef, Node<T>* node, int levelLimit_, int code)
    : Base(tree, rootRef, node, nullptr), inner(nullptr), levelLimit(levelLimit_)
  {
    inner = makeInner(code);
  }

  /// A copy at the same position, with its own copy of the inner iterator.
  WalkTreeIterator(const WalkTreeIterator& other)
    : Base(other),
      ArbitraryTreeIterator<T>(),
      inner(other.inner != nullptr ? other.inner->clone() : nullptr),
      levelLimit(other.levelLimit)
  {
  }
  WalkTreeIterator& operator=(const WalkTreeIterator&) = delete;

  ~WalkTreeIterator() override { delete inner; }

  bool hasNext() override { return this->hasNextBy([this](Node<T>*) { return innerNext(); }); }
  T next() override { return this->nextBy([this](Node<T>*) { return innerNext(); }); }

  bool goChild(int index) override
  {
    if (this->current == nullptr)
      throw NoSuchElementException();
    Node<T>* child = this->current->getChild(index);
    if (child == nullptr)
      return false;
    this->current = child;
    this->lookahead = innerNext();
    return true;
  }

  bool goParent() override
  {
    if (this->current == nullptr)
      throw NoSuchElementException();
    Node<T>* parent = this->current->getParent();
    if (parent == nullptr)
      return false;
    this->current = parent;
    const int code = getType();
    if (code == LEVELORDER_ITERATOR || code == CHILD_ITERATOR || code == ROOT_ITERATOR)
      replaceInner(code);
    this->lookahead = innerNext();
    return true;
  }

  bool addChild(T data) override
  {
    const bool startsTree = this->current == nullptr && this->iterationRoot() == nullptr;
    const bool made = Base::addChild(data);
    if (startsTree && this->current != nullptr)
      replaceInner(getType());
    return made;
  }

  int getType() override { return inner != nullptr ? inner->getType() : 0; }

  TreeIterator<T>* clone() override
  {
    ArbitraryTreeIterator<T>* copy = new WalkTreeIterator<T>(*this);
    return copy;
  }

  int getLevelLimit() const { return levelLimit; } ///< The level limit of a level order inner iterator.

  /// The remaining operations behave as in the base.
  bool remove() override { return Base::remove(); }
  bool setChild(int index, T data) override { return Base::setChild(index, data); }
  bool addTree(Tree<T>* other) override { return Base::addTree(other); }
  bool isValid() override { return Base::isValid(); }
  T getData() override { return Base::getData(); }
  Tree<T>* getSubtree() override { return Base::getSubtree(); }
  bool isLeaf() override { return Base::isLeaf(); }
  bool isRoot() override { return Base::isRoot(); }
  T setData(T data) override { return Base::setData(data); }
  bool removeChild(int index) override { return Base::removeChild(index); }
  bool hasChild(int index) override { return Base::hasChild(index); }
  int getChildIndex(T data) override { return Base::getChildIndex(data); }
  int getChildCount() override { return Base::getChildCount(); }
  bool hasParent() override { return Base::hasParent(); }
  bool removeKeepingChildren() override { return Base::removeKeepingChildren(); }
  TreeIterator<T>* childIterator() override { return Base::childIterator(); }
  TreeIterator<T>* rootIterator() override { return Base::rootIterator(); }
  ArbitraryTreeIterator<T>* childWalkIterator(int index) override { return Base::childWalkIterator(index); }
  int countRemaining() override { return Base::countRemaining(); }
  Node<T>* getNode() override { return Base::getNode(); }
  Node<T>*& getRootReference() override { return Base::getRootReference(); }
  Tree<T>* getTree() override { return Base::getTree(); }
  void assign(TreeIterator<T>* other) override { Base::assign(other); }

private:
  /// An inner iterator of the given kind made from the walk's position.
  TreeIterator<T>* makeInner(int code)
  {
    LinkedTree<T>* t = this->tree;
    Node<T>** r = this->rootRef;
    Node<T>* at = this->current;
    switch (code)
    {
    case PREORDER_ITERATOR:
      return new PreorderTreeIterator<T>(t, r, at);
    case POSTORDER_ITERATOR:
      return new PostorderTreeIterator<T>(t, r, Base::first(at));
    case LEVELORDER_ITERATOR:
      return new LevelorderTreeIterator<T>(t, r, at, -1, levelLimit);
    case CHILD_ITERATOR:
      return new ChildTreeIterator<T>(t, r, at);
    case ROOT_ITERATOR:
      return new RootTreeIterator<T>(t, r, at);
    default:
      throw new IllegalArgumentException();
    }
  }

  void replaceInner(int code)
  {
    delete inner;
    inner = nullptr;
    inner = makeInner(code);
  }

  /// Advances the inner iterator and answers its node, or null at its end.
  Node<T>* innerNext()
  {
    if (inner == nullptr || !inner->hasNext())
      return nullptr;
    inner->next();
    return inner->getNode();
  }

  TreeIterator<T>* inner;
  int levelLimit;
};

#endif
