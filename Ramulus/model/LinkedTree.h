#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_LINKEDTREE_H
#define RAMULUS_MODEL_LINKEDTREE_H

/// \file
/// The linked tree, the one implementation of Tree.

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

/// The linked tree: a root node (null for an empty tree), a listener list and
/// a view flag.
///
/// Ownership: an owning tree (the default) deletes its root, and with it every
/// node, on destruction; the nodes release their data handles. A subtree view
/// (made by an iterator's getSubtree) shares the nodes of the tree it came
/// from: it neither deletes its root on destruction nor re-roots, and it must
/// not outlive that tree. clear() on a view deletes the viewed subtree out of
/// the tree. Listeners are stored by pointer and never owned.
///
/// Iterators keep a pointer to the tree and to its root member, so that an
/// iterator operation that creates or removes the root changes it directly.
template <class T>
class LinkedTree : public Tree<T>
{
public:
  /// An empty owning tree.
  LinkedTree() : root(nullptr), view(false), origin(nullptr) {}

  /// A view rooted at viewRoot. origin is the root member of the owning tree
  /// the node belongs to; if the view deletes that tree's root node (clear or
  /// remove on it), the owning tree is left empty rather than dangling.
  LinkedTree(Node<T>* viewRoot, Node<T>** origin_) : root(viewRoot), view(true), origin(origin_) {}

  ~LinkedTree() override
  {
    if (!view)
      delete root;
  }

  LinkedTree(const LinkedTree&) = delete;
  LinkedTree& operator=(const LinkedTree&) = delete;

  bool isView() const { return view; } ///< Whether this is a view of another tree's subtree.

  /// The root member that iterators of this tree refer to.
  Node<T>*& rootReference() { return root; }

  /// The root member of the tree that owns the nodes (this one unless a view).
  Node<T>** owningRootReference() { return view ? origin : &root; }

  /// Called when an edit deletes node: no root member may keep pointing at it.
  void forgetNode(Node<T>* node)
  {
    if (root == node)
      root = nullptr;
    if (view && origin != nullptr && *origin == node)
      *origin = nullptr;
  }

  bool makeRoot(TreeIterator<T>* it) override
  {
    if (view || it == nullptr)
      return false;
    Node<T>* n = it->getNode();
    if (n == nullptr)
      return false;
    Node<T>* p = n->getParent();
    if (p == nullptr)
      return false;
    root = n;
    n->addChild(p);
    p->removeChild(n);
    n->setParent(nullptr);
    Node<T>* g = p->getParent();
    p->setParent(n);
    while (g != nullptr)
    {
      Node<T>* next = g->getParent();
      p->addChild(g);
      g->removeChild(p);
      g->setParent(p);
      p = g;
      g = next;
    }
    return true;
  }

  bool setRoot(T data) override
  {
    if (root != nullptr)
      return false;
    root = new LinkedNode<T>(data, nullptr, 3);
    PreorderTreeIterator<T> at(this);
    notifyListeners(&at);
    return true;
  }

  bool contains(T data) override { return find(data) != nullptr; }

  int size() override
  {
    int count = 0;
    PreorderTreeIterator<T> it(this);
    while (it.hasNext())
    {
      it.next();
      ++count;
    }
    return count;
  }

  bool equals(Tree<T>* other) override
  {
    if (other == nullptr)
      return false;
    PreorderTreeIterator<T> mine(this);
    std::unique_ptr<TreeIterator<T>> theirs(other->preorderIterator());
    for (;;)
    {
      const bool a = mine.hasNext();
      const bool b = theirs->hasNext();
      if (a != b)
        return false;
      if (!a)
        return true;
      if (!(mine.next() == theirs->next()))
        return false;
    }
  }

  bool isLeaf(T data) override
  {
    if (root != nullptr && !root->hasChildren())
      return true;
    Node<T>* node = find(data);
    return node != nullptr && !node->hasChildren();
  }

  bool isRoot(T data) override
  {
    PreorderTreeIterator<T> it(this);
    return it.hasNext() && it.next() == data;
  }

  void clear() override
  {
    Node<T>* old = root;
    forgetNode(old);
    root = nullptr;
    delete old;
  }

  bool swap(TreeIterator<T>* a, TreeIterator<T>* b) override
  {
    if (a == nullptr || b == nullptr)
      return false;
    Node<T>* na = a->getNode();
    Node<T>* nb = b->getNode();
    if (na == nullptr || nb == nullptr)
      return false;
    Node<T>* pa = na->getParent();
    Node<T>* pb = nb->getParent();
    if (pa == nullptr)
    {
      if (pb == nullptr)
        return false;
      pb->replaceChild(nb, na);
      root = nb;
    }
    else if (pb != nullptr)
    {
      pa->replaceChild(na, nb);
      pb->replaceChild(nb, na);
    }
    else
    {
      pa->replaceChild(na, nb);
      root = na;
    }
    na->setParent(pb);
    nb->setParent(pa);
    return true;
  }

  TreeIterator<T>* preorderIterator() override { return new PreorderTreeIterator<T>(this); }
  TreeIterator<T>* preorderIterator(TreeIterator<T>* from) override { return new PreorderTreeIterator<T>(from); }
  TreeIterator<T>* postorderIterator() override { return new PostorderTreeIterator<T>(this); }
  TreeIterator<T>* postorderIterator(TreeIterator<T>* from) override { return new PostorderTreeIterator<T>(from); }
  TreeIterator<T>* inorderIterator() override { return new InorderTreeIterator<T>(this); }
  TreeIterator<T>* inorderIterator(TreeIterator<T>* from) override { return new InorderTreeIterator<T>(from); }
  TreeIterator<T>* leafIterator(TreeIterator<T>* from) override { return new LeafTreeIterator<T>(from); }
  TreeIterator<T>* leafIterator() override { return new LeafTreeIterator<T>(this); }
  TreeIterator<T>* levelorderIterator(int fromLevel, int toLevel) override
  {
    return new LevelorderTreeIterator<T>(this, fromLevel, toLevel);
  }
  TreeIterator<T>* levelorderIterator(TreeIterator<T>* from, int fromLevel, int toLevel) override
  {
    return new LevelorderTreeIterator<T>(from, fromLevel, toLevel);
  }
  TreeIterator<T>* levelorderIterator(int toLevel) override { return new LevelorderTreeIterator<T>(this, -1, toLevel); }
  TreeIterator<T>* levelorderIterator(TreeIterator<T>* from, int toLevel) override
  {
    return new LevelorderTreeIterator<T>(from, -1, toLevel);
  }
  ArbitraryTreeIterator<T>* walkIterator() override { return new WalkTreeIterator<T>(this); }
  ArbitraryTreeIterator<T>* walkIterator(TreeIterator<T>* from) override { return new WalkTreeIterator<T>(from); }

  /// "QUNO-ZEB 2000 Tree", "{ ", the root's node text at depth 1 if there is
  /// a root, then "}" and a flushed end of line.
  std::ostream& write(std::ostream& os) override
  {
    os << "QUNO-ZEB 2000 Tree\n";
    os << "{ ";
    if (root != nullptr)
    {
      os << '\n';
      root->write(os, 1);
    }
    os << '\n' << '}' << std::endl;
    return os;
  }

  /// Reads a tree text into an empty tree (a tree with a root consumes
  /// nothing). The header words and punctuation are not compared. If the
  /// stream fails or ends before the root's text begins, the tree stays empty
  /// and the stream's fail state is set; if it fails inside, the nodes begun so
  /// far stay in the tree (see model/VesselTreeIO.h).
  std::istream& read(std::istream& is) override
  {
    if (root != nullptr)
      return is;
    std::string word;
    for (int i = 0; i < 3; ++i)
      is >> word;
    char brace = 0;
    is >> brace;
    if (!is)
      return is;
    is >> std::ws;
    const int next = is.peek();
    if (next == std::char_traits<char>::eof())
    {
      is.setstate(std::ios::failbit);
      return is;
    }
    if (next == '}')
    {
      is.get();
      return is;
    }
    LinkedNode<T>* node = new LinkedNode<T>(T(), nullptr, 3);
    root = node;
    node->read(is);
    is >> word;
    return is;
  }

  bool addListener(TreeListener<T>* listener) override
  {
    for (TreeListener<T>* l : listeners)
      if (l == listener)
        return false;
    listeners.push_back(listener);
    return true;
  }

  bool removeListener(TreeListener<T>* listener) override
  {
    for (std::size_t i = 0; i < listeners.size(); ++i)
    {
      if (listeners[i] == listener)
      {
        listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }

  void notifyListeners(TreeIterator<T>* it) override
  {
    // A copy: a listener may unregister itself while being told.
    std::vector<TreeListener<T>*> current = listeners;
    for (TreeListener<T>* l : current)
      l->treeChanged(it);
  }

private:
  Node<T>* find(T data)
  {
    PreorderTreeIterator<T> it(this);
    while (it.hasNext())
    {
      it.next();
      if (it.getNode()->getData() == data)
        return it.getNode();
    }
    return nullptr;
  }

  Node<T>* root;
  std::vector<TreeListener<T>*> listeners;
  bool view;
  Node<T>** origin;
};

#endif
