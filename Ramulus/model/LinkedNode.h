#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_LINKEDNODE_H
#define RAMULUS_MODEL_LINKEDNODE_H

#include "model/VesselTreeIO.h"

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// The linked node: a data handle (one count on it), a parent pointer (null
// for the root and for the root of a detached subtree) and an ordered child
// list that may hold empty entries after setChild beyond its end.
//
// Child positions: finding a child's index (the iterators' next-sibling step)
// scans the list, which makes a walk over a node with many children
// quadratic. Long lists therefore keep each child's index in the child
// itself (slot, valid for the list of slotOwner), rebuilt after edits that
// move entries and kept up to date by appends and removals. A lookup always
// checks the stored index against the list and falls back to the scan, and a
// node listed twice (or by two parents) is found at its first entry, exactly
// as by the scan.
//
// Ownership: a node owns its children. Deleting a node first removes it from
// its parent's child list, then deletes its children from the last to the
// first, then releases its data handle. Deletion, writing and reading walk
// the subtree with explicit stacks, so a deep tree cannot exhaust the call
// stack.
template <class T>
class LinkedNode : public Node<T>
{
public:
  LinkedNode(T data_, Node<T>* parent_, int capacity = 3) : data(data_), parent(parent_), slotOwner(nullptr), slot(0),
    slotsValid(false)
  {
    if (capacity > 0)
      children.reserve(static_cast<std::size_t>(capacity));
  }

  ~LinkedNode() override
  {
    slotsValid = false; // the loop below moves entries
    if (parent != nullptr)
      parent->removeChild(this);
    // Delete the children from the last to the first. A child with children
    // of its own first has them moved behind it in this list, so they die
    // before it, last first: the order of a recursive deletion, without the
    // recursion.
    while (!children.empty())
    {
      Node<T>* child = children.back();
      if (child == nullptr)
      {
        children.pop_back();
        continue;
      }
      LinkedNode<T>* linked = dynamic_cast<LinkedNode<T>*>(child);
      if (linked != nullptr && !linked->children.empty())
      {
        for (Node<T>* grandchild : linked->children)
          children.push_back(grandchild);
        linked->children.clear();
        linked->slotsValid = false;
        continue;
      }
      children.pop_back();
      child->setParent(nullptr);
      delete child;
    }
  }

  LinkedNode(const LinkedNode&) = delete;
  LinkedNode& operator=(const LinkedNode&) = delete;

  T getData() override { return data; }

  T setData(T newData) override
  {
    T previous = data;
    data = newData;
    return previous;
  }

  Node<T>* getChild(int index) override
  {
    if (static_cast<std::size_t>(static_cast<unsigned int>(index)) >= children.size())
      return nullptr;
    return children[static_cast<std::size_t>(index)];
  }

  Node<T>* getParent() override { return parent; }
  void setParent(Node<T>* newParent) override { parent = newParent; }
  bool hasChildren() override { return !children.empty(); }
  bool hasParent() override { return parent != nullptr; }
  int getChildCount() override { return static_cast<int>(children.size()); }

  bool removeChild(Node<T>* child) override
  {
    for (std::size_t i = 0; i < children.size(); ++i)
    {
      if (children[i] == child)
      {
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        // Entries behind i moved down by one: so do their first positions.
        if (slotsValid)
          for (std::size_t j = i; j < children.size(); ++j)
          {
            LinkedNode<T>* moved = dynamic_cast<LinkedNode<T>*>(children[j]);
            if (moved != nullptr && moved->slotOwner == this && moved->slot == j + 1)
              moved->slot = j;
          }
        return true;
      }
    }
    return false;
  }

  bool replaceChild(Node<T>* oldChild, Node<T>* newChild) override
  {
    for (std::size_t i = 0; i < children.size(); ++i)
    {
      if (children[i] == oldChild)
      {
        children[i] = newChild;
        slotsValid = false;
        return true;
      }
    }
    return false;
  }

  int getChildIndex(T childData) override
  {
    for (std::size_t i = 0; i < children.size(); ++i)
      if (children[i] != nullptr && children[i]->getData() == childData)
        return static_cast<int>(i);
    return -1;
  }

  int getChildIndex(Node<T>* child) override
  {
    if (child != nullptr && children.size() >= indexedLength)
    {
      if (!slotsValid)
        reindex();
      LinkedNode<T>* linked = dynamic_cast<LinkedNode<T>*>(child);
      if (slotsValid && linked != nullptr && linked->slotOwner == this && linked->slot < children.size() &&
          children[linked->slot] == child)
        return static_cast<int>(linked->slot);
    }
    return scanFor(child);
  }

  // Below the child count: deletes the child at index and stores node there.
  // At or beyond it: pads the list with empty entries and stores node at
  // index. A negative index is a caller error and leaves the list unchanged.
  void setChild(int index, Node<T>* node) override
  {
    if (index < 0)
      return;
    slotsValid = false;
    const std::size_t at = static_cast<std::size_t>(index);
    if (at < children.size())
    {
      Node<T>* old = children[at];
      children[at] = node; // before the deletion, which searches the list
      if (old != nullptr)
      {
        old->setParent(nullptr);
        delete old;
      }
      return;
    }
    children.resize(at, nullptr);
    children.push_back(node);
  }

  void addChild(Node<T>* child) override
  {
    children.push_back(child);
    if (!slotsValid || child == nullptr)
      return;
    const std::size_t at = children.size() - 1;
    LinkedNode<T>* linked = dynamic_cast<LinkedNode<T>*>(child);
    if (linked == nullptr)
      slotsValid = false;
    else if (linked->slotOwner == this && linked->slot < at && children[linked->slot] == child)
      return; // listed before: its first entry stays
    else if (linked->slotOwner == nullptr)
    {
      // Never indexed by any list, so not listed here before.
      linked->slotOwner = this;
      linked->slot = at;
    }
    else
      slotsValid = false;
  }

  // The node text at depth d: 3d spaces, the data, a space, then "-" for a
  // node without children, or the children at depth d + 2 between "<" and
  // ">" lines, separated by "|" lines. Empty child entries are skipped.
  std::ostream& write(std::ostream& os, int depth) override
  {
    struct Frame
    {
      Node<T>* node;
      int depth;
      int next;
      bool wroteChild;
    };
    std::vector<Frame> open;
    if (writeHead(os, this, depth))
      open.push_back(Frame{this, depth, 0, false});
    while (!open.empty())
    {
      Frame& frame = open.back();
      Node<T>* child = nullptr;
      while (child == nullptr && frame.next < frame.node->getChildCount())
        child = frame.node->getChild(frame.next++);
      if (child == nullptr)
      {
        os << '\n';
        indent(os, 3 * (frame.depth + 1));
        os << ">\n";
        indent(os, 3 * frame.depth);
        open.pop_back();
        continue;
      }
      if (frame.wroteChild)
        os << "|\n";
      frame.wroteChild = true;
      const int childDepth = frame.depth + 2;
      if (writeHead(os, child, childDepth))
        open.push_back(Frame{child, childDepth, 0, false});
    }
    return os;
  }

  // Reads the node's data, then its children while the text says "<" ...
  // ">". Reading stops as soon as the stream fails: the nodes begun so far
  // stay in the tree (see operator>> in model/VesselTreeIO.h).
  std::istream& read(std::istream& is) override
  {
    std::vector<LinkedNode<T>*> open; // nodes whose child lists are being read
    LinkedNode<T>* node = this;
    for (;;)
    {
      is >> node->data;
      char c = 0;
      if (!(is >> c))
        return is;
      if (c == '<')
      {
        open.push_back(node);
        node = appendChild(node);
        continue;
      }
      // The node is complete: the next character of each open parent either
      // closes it (">") or starts its next child.
      for (;;)
      {
        if (open.empty())
          return is;
        char separator = 0;
        if (!(is >> separator))
          return is;
        if (separator == '>')
        {
          open.pop_back();
          continue;
        }
        node = appendChild(open.back());
        break;
      }
    }
  }

private:
  // Lists shorter than this are scanned; longer ones use the children's slots.
  static constexpr std::size_t indexedLength = 32;

  int scanFor(Node<T>* child) const
  {
    for (std::size_t i = 0; i < children.size(); ++i)
      if (children[i] == child)
        return static_cast<int>(i);
    return -1;
  }

  // Stores every child's first position in this list (walking backwards so
  // that the first entry of a node listed twice wins). A child that is not a
  // LinkedNode leaves the list unindexed.
  void reindex()
  {
    for (std::size_t i = children.size(); i-- > 0;)
    {
      if (children[i] == nullptr)
        continue;
      LinkedNode<T>* linked = dynamic_cast<LinkedNode<T>*>(children[i]);
      if (linked == nullptr)
      {
        slotsValid = false;
        return;
      }
      linked->slotOwner = this;
      linked->slot = i;
    }
    slotsValid = true;
  }

  static LinkedNode<T>* appendChild(LinkedNode<T>* parentNode)
  {
    LinkedNode<T>* child = new LinkedNode<T>(T(), parentNode, 3);
    parentNode->addChild(child);
    return child;
  }

  static void indent(std::ostream& os, int count)
  {
    for (int i = 0; i < count; ++i)
      os << ' ';
  }

  static bool hasNonEmptyChild(Node<T>* node)
  {
    for (int i = 0; i < node->getChildCount(); ++i)
      if (node->getChild(i) != nullptr)
        return true;
    return false;
  }

  // Writes the line start of a node; answers whether its child list follows.
  static bool writeHead(std::ostream& os, Node<T>* node, int depth)
  {
    indent(os, 3 * depth);
    T value = node->getData();
    os << value;
    os << ' ';
    if (!hasNonEmptyChild(node))
    {
      os << '-';
      return false;
    }
    os << '\n';
    indent(os, 3 * (depth + 1));
    os << "<\n";
    return true;
  }

  T data;
  Node<T>* parent;
  std::vector<Node<T>*> children;
  // This node's first position in the child list of slotOwner (null: never
  // indexed), and whether every child of this list holds its first position
  // here (or another list has since taken it over).
  const Node<T>* slotOwner;
  std::size_t slot;
  bool slotsValid;
};

#endif
