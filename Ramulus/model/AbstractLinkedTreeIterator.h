#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_ABSTRACTLINKEDTREEITERATOR_H
#define RAMULUS_MODEL_ABSTRACTLINKEDTREEITERATOR_H

/// \file
/// The shared implementation of the linked tree iterators.

#include <memory>
#include <vector>

/// The shared implementation of the linked tree iterators: the position
/// (current node and lookahead), the iteration root (a pointer to the tree's
/// root member, so it always reads the tree's current root) and the tree
/// whose listeners are told about edits. The subclasses differ only in how
/// they find the next node (hasNext, next), in getType and in clone.
///
/// "R" below is the iteration root: the tree's root, or a view's root.
template <class T>
class AbstractLinkedTreeIterator : public TreeIterator<T>
{
public:
  ~AbstractLinkedTreeIterator() override {}

  /// Removes the node with its whole subtree. If the node has a parent, the
  /// listeners are told with a preorder iterator at the parent. The lookahead
  /// is not changed.
  bool remove() override
  {
    Node<T>* node = current;
    if (node == nullptr)
      return false;
    Node<T>* parent = node->getParent();
    if (parent != nullptr)
    {
      parent->removeChild(node);
      PreorderTreeIterator<T> at(tree, rootRef, parent);
      notify(&at);
    }
    forget(node);
    node->setParent(nullptr);
    delete node;
    current = nullptr;
    return true;
  }

  bool setChild(int index, T data) override
  {
    if (current == nullptr || index < 0)
      return false;
    current->setChild(index, new LinkedNode<T>(data, current, 3));
    notify(this);
    return true;
  }

  /// Copies the structure of other below the node, sharing other's data
  /// handles. On an empty tree the copy becomes the root (answer true);
  /// otherwise it is appended as the node's last child and the answer is
  /// false; without a node nothing happens (false). The listeners are told
  /// once for every copied source node (and once more for a new root).
  bool addTree(Tree<T>* other) override
  {
    if (other == nullptr || other->size() == 0)
      return false;
    std::unique_ptr<ArbitraryTreeIterator<T>> walk(other->walkIterator());
    Node<T>* source = walk->getNode();
    T data = source->getData();
    if (*rootRef == nullptr)
    {
      Node<T>* copy = new LinkedNode<T>(data, nullptr, 2);
      *rootRef = copy;
      copyBelow(copy, source);
      notify(this);
      return true;
    }
    if (current == nullptr)
      return false;
    // Take the source's shape before changing anything: the source may be
    // this very tree.
    std::vector<Shape> shape = shapeOf(source);
    Node<T>* copy = new LinkedNode<T>(data, current, 2);
    current->addChild(copy);
    build(copy, shape);
    return false;
  }

  bool addChild(T data) override
  {
    if (current == nullptr)
    {
      if (*rootRef != nullptr)
        return false;
      const bool made = tree->setRoot(data);
      current = *rootRef;
      return made;
    }
    current->addChild(new LinkedNode<T>(data, current, 3));
    notify(this);
    return true;
  }

  bool isValid() override { return current != nullptr; }
  T getData() override { return current->getData(); }

  Tree<T>* getSubtree() override { return new LinkedTree<T>(current, tree->owningRootReference()); }

  bool isLeaf() override { return !current->hasChildren(); }
  bool isRoot() override { return *rootRef != nullptr && current == *rootRef; }
  T setData(T data) override { return current->setData(data); }

  bool removeChild(int index) override
  {
    if (!hasChild(index))
      return false;
    Node<T>* child = current->getChild(index);
    current->removeChild(child);
    forget(child);
    child->setParent(nullptr);
    delete child;
    notify(this);
    return true;
  }

  bool hasChild(int index) override { return current != nullptr && current->getChild(index) != nullptr; }
  int getChildIndex(T data) override { return current == nullptr ? -1 : current->getChildIndex(data); }
  int getChildCount() override { return current == nullptr ? -1 : current->getChildCount(); }
  bool hasParent() override { return current != nullptr && current->hasParent(); }

  /// Removes the node but keeps its children: they are appended, in order, to
  /// the end of the parent's child list. The node is freed at once, with its
  /// data handle.
  bool removeKeepingChildren() override
  {
    Node<T>* node = current;
    if (node == nullptr || !node->hasParent())
      return false;
    Node<T>* parent = node->getParent();
    parent->removeChild(node);
    for (int i = 0; i < node->getChildCount(); ++i)
    {
      Node<T>* child = node->getChild(i);
      if (child != nullptr)
      {
        parent->addChild(child);
        child->setParent(parent);
      }
    }
    while (node->getChildCount() > 0)
      node->removeChild(node->getChild(0));
    forget(node);
    node->setParent(nullptr);
    delete node;
    current = nullptr;
    notify(this);
    return true;
  }

  TreeIterator<T>* childIterator() override { return new ChildTreeIterator<T>(this); }
  TreeIterator<T>* rootIterator() override { return new RootTreeIterator<T>(this); }

  ArbitraryTreeIterator<T>* childWalkIterator(int index) override
  {
    if (current == nullptr)
      return nullptr;
    Node<T>* child = current->getChild(index);
    if (child == nullptr)
      return nullptr;
    return new WalkTreeIterator<T>(tree, rootRef, child, 0, this->getType());
  }

  /// 0 for a node without children; otherwise the number of nodes a preorder
  /// iterator started at the node visits (the node, its subtree and every node
  /// after it in the preorder of R's subtree).
  int countRemaining() override
  {
    if (!current->hasChildren())
      return 0;
    PreorderTreeIterator<T> it(tree, rootRef, current);
    int count = 0;
    while (it.hasNext())
    {
      it.next();
      ++count;
    }
    return count;
  }

  Node<T>* getNode() override { return current; }
  Node<T>*& getRootReference() override { return *rootRef; }
  Tree<T>* getTree() override { return tree; }

  void assign(TreeIterator<T>* other) override
  {
    current = other->getNode();
    AbstractLinkedTreeIterator<T>* linked = dynamic_cast<AbstractLinkedTreeIterator<T>*>(other);
    lookahead = linked != nullptr ? linked->lookahead : nullptr;
    rootRef = &other->getRootReference();
    tree = dynamic_cast<LinkedTree<T>*>(other->getTree());
  }

protected:
  /// At current_ of tree_, with rootRef_ as the iteration root member and
  /// lookahead_ as the next node.
  AbstractLinkedTreeIterator(LinkedTree<T>* tree_, Node<T>** rootRef_, Node<T>* current_, Node<T>* lookahead_)
    : current(current_), lookahead(lookahead_), rootRef(rootRef_), tree(tree_)
  {
  }
  AbstractLinkedTreeIterator(const AbstractLinkedTreeIterator&) = default; ///< Member-wise copy.
  AbstractLinkedTreeIterator& operator=(const AbstractLinkedTreeIterator&) = default; ///< Member-wise assignment.

  static LinkedTree<T>* treeOf(TreeIterator<T>* it) { return dynamic_cast<LinkedTree<T>*>(it->getTree()); } ///< it's linked tree.
  static Node<T>** rootOf(TreeIterator<T>* it) { return &it->getRootReference(); } ///< it's iteration root member.

  Node<T>* iterationRoot() const { return *rootRef; } ///< R, read from the root member.

  /// Tells the tree's listeners about an edit at it.
  void notify(TreeIterator<T>* it)
  {
    if (tree != nullptr)
      tree->notifyListeners(it);
  }

  // --- successor rules shared by the subclasses -----------------------------

  /// The first non-empty entry of n's child list, or null.
  static Node<T>* firstChild(Node<T>* n)
  {
    for (int i = 0; i < n->getChildCount(); ++i)
      if (Node<T>* c = n->getChild(i))
        return c;
    return nullptr;
  }

  /// The first non-empty entry after c in its parent's list; c has a parent.
  static Node<T>* nextSibling(Node<T>* c)
  {
    Node<T>* parent = c->getParent();
    const int count = parent->getChildCount();
    for (int i = parent->getChildIndex(c) + 1; i < count; ++i)
      if (Node<T>* s = parent->getChild(i))
        return s;
    return nullptr;
  }

  /// Follows first non-empty children down to a node without any.
  static Node<T>* first(Node<T>* n)
  {
    if (n == nullptr)
      return nullptr;
    while (Node<T>* c = firstChild(n))
      n = c;
    return n;
  }

  /// Preorder (and inorder) successor within R's subtree.
  static Node<T>* preorderSuccessor(Node<T>* c, Node<T>* R)
  {
    if (c == nullptr)
      return nullptr;
    if (Node<T>* child = firstChild(c))
      return child;
    if (!c->hasParent() || c == R)
      return nullptr;
    Node<T>* x = c;
    for (;;)
    {
      if (Node<T>* s = nextSibling(x))
        return s;
      x = x->getParent();
      if (!x->hasParent() || x == R)
        return nullptr;
    }
  }

  /// The lookahead rule of every linked tree iterator: successor(current)
  /// gives the node after current (an iterator that keeps a walk state of its
  /// own, such as a child position or a queue, ignores the argument).
  template <class Successor>
  bool hasNextBy(Successor successor)
  {
    if (lookahead == nullptr)
      lookahead = successor(current);
    return lookahead != nullptr;
  }

  /// Moves to the lookahead and computes the next one with successor;
  /// NoSuchElementException at the end.
  template <class Successor>
  T nextBy(Successor successor)
  {
    if (lookahead == nullptr)
      throw NoSuchElementException();
    current = lookahead;
    lookahead = successor(current);
    return current->getData();
  }

  Node<T>* current;    ///< the node the iterator is at, or null
  Node<T>* lookahead;  ///< the node next() moves to, or null
  Node<T>** rootRef;   ///< the iteration root member (R is *rootRef)
  LinkedTree<T>* tree; ///< the tree whose listeners are told

private:
  void forget(Node<T>* node)
  {
    if (*rootRef == node)
      *rootRef = nullptr;
    if (tree != nullptr)
      tree->forgetNode(node);
  }

  struct Shape
  {
    Node<T>* source;
    int parent; ///< index into the shape list; -1 for the top node
  };

  /// The nodes of source's subtree in preorder (empty entries skipped).
  static std::vector<Shape> shapeOf(Node<T>* source)
  {
    std::vector<Shape> shape;
    shape.push_back(Shape{source, -1});
    std::vector<std::pair<int, int>> stack; ///< (shape index, next child)
    stack.push_back(std::make_pair(0, 0));
    while (!stack.empty())
    {
      std::pair<int, int>& top = stack.back();
      Node<T>* node = shape[static_cast<std::size_t>(top.first)].source;
      if (top.second >= node->getChildCount())
      {
        stack.pop_back();
        continue;
      }
      Node<T>* child = node->getChild(top.second++);
      if (child == nullptr)
        continue;
      const int parentIndex = top.first;
      shape.push_back(Shape{child, parentIndex});
      stack.push_back(std::make_pair(static_cast<int>(shape.size()) - 1, 0));
    }
    return shape;
  }

  /// Creates the copies of shape[1..] below top (the copy of shape[0]); the
  /// listeners are told once for every source node, as a copy of each node's
  /// children completes.
  void build(Node<T>* top, const std::vector<Shape>& shape)
  {
    std::vector<Node<T>*> copies(shape.size(), nullptr);
    copies[0] = top;
    for (std::size_t i = 1; i < shape.size(); ++i)
    {
      Node<T>* parent = copies[static_cast<std::size_t>(shape[i].parent)];
      copies[i] = new LinkedNode<T>(shape[i].source->getData(), parent, 2);
      parent->addChild(copies[i]);
    }
    for (std::size_t i = 0; i < shape.size(); ++i)
      notify(this);
  }

  void copyBelow(Node<T>* top, Node<T>* source) { build(top, shapeOf(source)); }
};

#endif
