#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_NODE_H
#define RAMULUS_MODEL_NODE_H

#include <iosfwd>

// One node of a tree: a data handle, a parent and ordered children.
// Virtual operations in this order (slots 0 to 16): destructor, getData,
// setData, getChild, getParent, setParent, hasChildren, hasParent,
// getChildCount, removeChild, replaceChild, getChildIndex(data),
// getChildIndex(node), setChild, addChild, write, read.
template <class T>
class Node
{
public:
  virtual ~Node() {}
  virtual T getData() = 0;
  virtual T setData(T data) = 0;
  virtual Node<T>* getChild(int index) = 0;
  virtual Node<T>* getParent() = 0;
  virtual void setParent(Node<T>* parent) = 0;
  virtual bool hasChildren() = 0;
  virtual bool hasParent() = 0;
  virtual int getChildCount() = 0;
  virtual bool removeChild(Node<T>* child) = 0;
  virtual bool replaceChild(Node<T>* oldChild, Node<T>* newChild) = 0;
  virtual int getChildIndex(T data) = 0;
  virtual int getChildIndex(Node<T>* child) = 0;
  virtual void setChild(int index, Node<T>* node) = 0;
  virtual void addChild(Node<T>* child) = 0;
  // Text output of the node and its subtree at the given depth.
  virtual std::ostream& write(std::ostream& os, int depth) = 0;
  // Text input of a node and its subtree.
  virtual std::istream& read(std::istream& is) = 0;
};

#endif
