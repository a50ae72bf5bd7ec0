#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_NODE_H
#define RAMULUS_MODEL_NODE_H

/// \file
/// The node interface of a tree.

#include <iosfwd>

/// One node of a tree: a data handle, a parent and ordered children.
/// Virtual operations in this order (slots 0 to 16): destructor, getData,
/// setData, getChild, getParent, setParent, hasChildren, hasParent,
/// getChildCount, removeChild, replaceChild, getChildIndex(data),
/// getChildIndex(node), setChild, addChild, write, read.
template <class T>
class Node
{
public:
  virtual ~Node() {}
  virtual T getData() = 0;                                 ///< The data handle.
  virtual T setData(T data) = 0;                           ///< Replaces the data handle.
  virtual Node<T>* getChild(int index) = 0;                ///< The child at index, or null.
  virtual Node<T>* getParent() = 0;                        ///< The parent, or null.
  virtual void setParent(Node<T>* parent) = 0;             ///< Sets the parent link only.
  virtual bool hasChildren() = 0;                          ///< Whether a child entry is set.
  virtual bool hasParent() = 0;                            ///< Whether there is a parent.
  virtual int getChildCount() = 0;                         ///< Entries of the child list.
  virtual bool removeChild(Node<T>* child) = 0;            ///< Takes child out of the list (not deleted).
  virtual bool replaceChild(Node<T>* oldChild, Node<T>* newChild) = 0; ///< Puts newChild in oldChild's entry.
  virtual int getChildIndex(T data) = 0;                   ///< Index of the child holding data, or -1.
  virtual int getChildIndex(Node<T>* child) = 0;           ///< Index of child, or -1.
  virtual void setChild(int index, Node<T>* node) = 0;     ///< Stores node at index (see LinkedNode).
  virtual void addChild(Node<T>* child) = 0;               ///< Appends child to the list.
  /// Text output of the node and its subtree at the given depth.
  virtual std::ostream& write(std::ostream& os, int depth) = 0;
  /// Text input of a node and its subtree.
  virtual std::istream& read(std::istream& is) = 0;
};

#endif
