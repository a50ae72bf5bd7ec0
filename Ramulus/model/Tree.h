#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_TREE_H
#define RAMULUS_MODEL_TREE_H

/// \file
/// \class Tree
/// The tree interface. A vessel tree is a rooted tree whose nodes carry one
/// ar<Vessel> each and have any number of ordered children; it is always held
/// through a handle, ar<Tree<ar<Vessel>>> (ArVesselTree, model/ArVesselTree.h).
/// Navigation and most edits go through the iterators the tree creates
/// (model/TreeIterator.h); every operation that returns an iterator returns a
/// new object owned by the caller. An operation taking an iterator "from"
/// works on that iterator's tree and root.
///
/// Virtual operations in this order (slots 0 to 28): destructor, makeRoot,
/// setRoot, contains, size, equals, isLeaf, isRoot, clear, swap,
/// preorderIterator(), preorderIterator(from), postorderIterator(),
/// postorderIterator(from), inorderIterator(), inorderIterator(from),
/// leafIterator(from), leafIterator(), levelorderIterator(fromLevel, toLevel),
/// levelorderIterator(from, fromLevel, toLevel), levelorderIterator(toLevel),
/// levelorderIterator(from, toLevel), walkIterator(), walkIterator(from),
/// write, read, addListener, removeListener, notifyListeners.

#include <iosfwd>

template <class T>
class Tree
{
public:
  virtual ~Tree() {}
  /// Re-roots the tree at the iterator's node; false for a view, without a
  /// node, or when the node already has no parent.
  virtual bool makeRoot(TreeIterator<T>* it) = 0;
  /// Only for an empty tree: creates the root node and notifies the listeners.
  virtual bool setRoot(T data) = 0;
  virtual bool contains(T data) = 0; ///< Whether a node holds `data` (compared as handles).
  virtual int size() = 0;            ///< Number of nodes.
  /// Walks both trees in preorder in step, comparing data addresses.
  virtual bool equals(Tree<T>* other) = 0;
  virtual bool isLeaf(T data) = 0; ///< Whether the node holding `data` has no children.
  virtual bool isRoot(T data) = 0; ///< Whether the root holds `data`.
  /// Deletes every node (a view thereby cuts its subtree out of its tree).
  virtual void clear() = 0;
  /// Exchanges the positions of the two iterators' nodes with their subtrees.
  virtual bool swap(TreeIterator<T>* a, TreeIterator<T>* b) = 0;
  ///@{
  /// A new iterator of the named order over the tree, or over what `from`
  /// iterates (see the iterator classes); owned by the caller.
  virtual TreeIterator<T>* preorderIterator() = 0;
  virtual TreeIterator<T>* preorderIterator(TreeIterator<T>* from) = 0;
  virtual TreeIterator<T>* postorderIterator() = 0;
  virtual TreeIterator<T>* postorderIterator(TreeIterator<T>* from) = 0;
  virtual TreeIterator<T>* inorderIterator() = 0;
  virtual TreeIterator<T>* inorderIterator(TreeIterator<T>* from) = 0;
  virtual TreeIterator<T>* leafIterator(TreeIterator<T>* from) = 0;
  virtual TreeIterator<T>* leafIterator() = 0;
  ///@}
  ///@{
  /// A new level order iterator (LevelorderTreeIterator) down to `toLevel`,
  /// leaving out the levels above `fromLevel` (none without it); owned by the
  /// caller.
  virtual TreeIterator<T>* levelorderIterator(int fromLevel, int toLevel) = 0;
  virtual TreeIterator<T>* levelorderIterator(TreeIterator<T>* from, int fromLevel, int toLevel) = 0;
  virtual TreeIterator<T>* levelorderIterator(int toLevel) = 0;
  virtual TreeIterator<T>* levelorderIterator(TreeIterator<T>* from, int toLevel) = 0;
  ///@}
  ///@{
  /// A new walk (WalkTreeIterator) at the root, or at `from`'s node with
  /// `from`'s kind; owned by the caller.
  virtual ArbitraryTreeIterator<T>* walkIterator() = 0;
  virtual ArbitraryTreeIterator<T>* walkIterator(TreeIterator<T>* from) = 0;
  ///@}
  /// The text format (model/VesselTreeIO.h).
  virtual std::ostream& write(std::ostream& os) = 0;
  virtual std::istream& read(std::istream& is) = 0; ///< Reads the text format into an empty tree.
  virtual bool addListener(TreeListener<T>* listener) = 0;    ///< Registers a listener (not owned).
  virtual bool removeListener(TreeListener<T>* listener) = 0; ///< Unregisters a listener.
  virtual void notifyListeners(TreeIterator<T>* it) = 0;      ///< Tells every listener about an edit at `it`.
};

#endif
