#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_TREEITERATOR_H
#define RAMULUS_MODEL_TREEITERATOR_H

/// \file
/// \class TreeIterator
/// Tree iterators: the interface every walk over a vessel tree goes through.
///
/// Iterators are made by the tree (Tree::preorderIterator and kin) and by
/// other iterators; every iterator returned by an operation is owned by the
/// caller, who normally wraps it in an ar<TreeIterator<T>> at once (a walk is
/// held as ar<ArbitraryTreeIterator<T>>). An iterator is valid as long as its
/// tree and the nodes it points to exist; a subtree view must not outlive the
/// tree it came from.
///
/// The lookahead (the node the next next() moves to) is computed when next()
/// moves; edits made after that are not seen by it. A caller that removes
/// nodes during a walk restarts from a clone of a trailing iterator.
///
/// Operations documented as needing a node do not check for one.
///
/// Virtual operations after those of Iterator, in this order (slots 4 to 28):
/// setChild, addTree, addChild, isValid, getData, getSubtree, isLeaf, isRoot,
/// getType, setData, removeChild, hasChild, getChildIndex, getChildCount,
/// hasParent, removeKeepingChildren, childIterator, rootIterator,
/// childWalkIterator, countRemaining, clone, getNode, getRootReference,
/// getTree, assign.

/// The kinds of tree iterator, as getType reports them.
enum TreeIteratorType
{
  PREORDER_ITERATOR = 1,   ///< PreorderTreeIterator
  INORDER_ITERATOR = 2,    ///< InorderTreeIterator
  POSTORDER_ITERATOR = 3,  ///< PostorderTreeIterator
  LEVELORDER_ITERATOR = 4, ///< LevelorderTreeIterator
  CHILD_ITERATOR = 5,      ///< ChildTreeIterator
  ROOT_ITERATOR = 6,       ///< RootTreeIterator
  LEAF_ITERATOR = 7        ///< LeafTreeIterator
};

template <class T>
class TreeIterator : public Iterator<T>
{
public:
  /// Replaces the child at index with a new node for data (deleting the old
  /// child), or extends the child list with empty entries up to index.
  virtual bool setChild(int index, T data) = 0;
  /// Copies the structure of another tree below the node (sharing its data).
  virtual bool addTree(Tree<T>* tree) = 0;
  /// Appends a new last child for data; on an empty tree creates the root.
  virtual bool addChild(T data) = 0;
  virtual bool isValid() = 0;                     ///< Whether the iterator is at a node
  virtual T getData() = 0;                        ///< needs a node
  virtual Tree<T>* getSubtree() = 0;              ///< new view, owned by the caller
  virtual bool isLeaf() = 0;                      ///< needs a node
  virtual bool isRoot() = 0;                      ///< Whether the node is the iteration root
  virtual int getType() = 0;                      ///< a TreeIteratorType code
  virtual T setData(T data) = 0;                  ///< needs a node
  virtual bool removeChild(int index) = 0;        ///< Deletes the child at index with its subtree
  virtual bool hasChild(int index) = 0;           ///< Whether there is a child at index
  virtual int getChildIndex(T data) = 0;          ///< Index of the child holding data, or -1
  virtual int getChildCount() = 0;                ///< Entries of the child list; -1 without a node
  virtual bool hasParent() = 0;                   ///< Whether the node has a parent
  virtual bool removeKeepingChildren() = 0;       ///< Removes the node; its children move to its parent
  virtual TreeIterator<T>* childIterator() = 0;   ///< owned by the caller
  virtual TreeIterator<T>* rootIterator() = 0;    ///< owned by the caller
  virtual ArbitraryTreeIterator<T>* childWalkIterator(int index) = 0; ///< A walk at the child at index, or null; owned by the caller
  virtual int countRemaining() = 0;               ///< needs a node
  virtual TreeIterator<T>* clone() = 0;           ///< owned by the caller
  virtual Node<T>* getNode() = 0;                 ///< The current node, or null
  virtual Node<T>*& getRootReference() = 0;       ///< The iteration root member
  virtual Tree<T>* getTree() = 0;                 ///< The tree iterated
  virtual void assign(TreeIterator<T>* other) = 0; ///< Takes over other's position, root and tree
};

#endif
