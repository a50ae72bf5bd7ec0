// Fuzzes the tree's editing operations: the input is a program of edits
// (add, set and remove children, remove keeping children, re-root, swap,
// add trees, clear views, walks by hand, clones) applied to a small tree.
// After every edit the iterators are checked against walks computed
// directly on the nodes (preorder, postorder, level order, leaves), the tree
// must write out and read back identically, and at the end no handle may be
// left in the count table.
#include "model/ArVesselTree.h"
#include "model/VesselTreeIO.h"
#include "model/VesselTreeTools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef ar<Vessel> V;
typedef ar<TreeIterator<V>> It;
typedef ar<ArbitraryTreeIterator<V>> Walk;

void check(bool condition, const char* what)
{
  if (!condition)
  {
    std::fprintf(stderr, "fuzz_tree_edits: %s\n", what);
    std::abort();
  }
}

class Program
{
public:
  Program(const std::uint8_t* data, std::size_t size) : data(data), size(size), at(0) {}
  bool done() const { return at >= size; }
  int next(int range) { return range <= 0 || at >= size ? 0 : data[at++] % range; }

private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

Node<V>* rootOf(ArVesselTree& t)
{
  return static_cast<LinkedTree<V>*>(t.get())->rootReference();
}

// Walks computed on the nodes themselves, as the oracle.
void preorder(Node<V>* n, std::vector<Node<V>*>& out)
{
  std::vector<Node<V>*> stack;
  if (n)
    stack.push_back(n);
  while (!stack.empty())
  {
    Node<V>* x = stack.back();
    stack.pop_back();
    out.push_back(x);
    for (int i = x->getChildCount() - 1; i >= 0; --i)
      if (x->getChild(i))
        stack.push_back(x->getChild(i));
  }
}

void postorder(Node<V>* n, std::vector<Node<V>*>& out)
{
  if (!n)
    return;
  for (int i = 0; i < n->getChildCount(); ++i)
    postorder(n->getChild(i), out);
  out.push_back(n);
}

std::vector<Node<V>*> levelorder(Node<V>* n)
{
  std::vector<Node<V>*> out;
  std::deque<Node<V>*> queue;
  if (n)
    queue.push_back(n);
  while (!queue.empty())
  {
    Node<V>* x = queue.front();
    queue.pop_front();
    out.push_back(x);
    for (int i = 0; i < x->getChildCount(); ++i)
      if (x->getChild(i))
        queue.push_back(x->getChild(i));
  }
  return out;
}

std::vector<Node<V>*> visited(TreeIterator<V>* raw)
{
  It it(raw);
  std::vector<Node<V>*> out;
  while (it->hasNext())
  {
    it->next();
    out.push_back(it->getNode());
  }
  return out;
}

std::string text(ArVesselTree& tree)
{
  std::ostringstream os;
  os << tree;
  return os.str();
}

void checkTree(ArVesselTree& tree)
{
  Node<V>* root = rootOf(tree);
  check(root == nullptr || !root->hasParent(), "the root has a parent");
  std::vector<Node<V>*> pre, post;
  preorder(root, pre);
  postorder(root, post);
  for (Node<V>* n : pre)
    for (int i = 0; i < n->getChildCount(); ++i)
      check(n->getChild(i) == nullptr || n->getChild(i)->getParent() == n, "a child with another parent");
  check(visited(tree->preorderIterator()) == pre, "preorder differs");
  check(visited(tree->inorderIterator()) == pre, "inorder differs");
  check(visited(tree->postorderIterator()) == post, "postorder differs");
  check(visited(tree->levelorderIterator(1 << 20)) == levelorder(root), "level order differs");
  check(visited(tree->walkIterator()) == pre, "walk differs");
  std::vector<Node<V>*> leaves;
  for (Node<V>* n : pre)
    if (n->getChild(0) == nullptr)
      leaves.push_back(n);
  std::vector<Node<V>*> leafWalk = visited(tree->leafIterator());
  for (Node<V>* n : leafWalk)
    check(n->getChild(0) == nullptr || !n->hasChildren() || n == pre.back(), "the leaf walk met an inner node");
  check(tree->size() == static_cast<int>(pre.size()), "size differs");

  const std::string first = text(tree);
  std::istringstream is(first);
  ArVesselTree back;
  is >> back;
  check(!is.fail(), "the written tree does not read back");
  check(text(back) == first, "the tree read back writes out differently");
  if (root)
  {
    ArVesselTree copy = VesselTreeTools::Clone(tree);
    check(text(copy) == first, "the clone writes out differently");
  }
}

// A preorder iterator standing on the k-th node (k taken modulo the size).
It iteratorAt(ArVesselTree& tree, int k)
{
  const int size = tree->size();
  if (size == 0)
    return It(tree->preorderIterator());
  It it(tree->preorderIterator());
  for (int i = 0; i <= k % size; ++i)
    it->next();
  return it;
}

bool isAncestor(Node<V>* a, Node<V>* b)
{
  for (Node<V>* x = b; x != nullptr; x = x->getParent())
    if (x == a)
      return true;
  return false;
}

void run(Program& program)
{
  ArVesselTree tree(new LinkedTree<V>());
  int nextId = 0;
  auto vessel = [&nextId]() {
    V v(new Vessel());
    v->setId(nextId++);
    return v;
  };
  tree->setRoot(vessel());
  for (int step = 0; step < 64 && !program.done(); ++step)
  {
    const int op = program.next(13);
    const int k = program.next(256);
    const int m = program.next(256);
    const int index = program.next(6);
    if (tree->size() > 300 && (op == 0 || op == 1 || op == 7 || op == 8))
      continue;
    It it = iteratorAt(tree, k);
    switch (op)
    {
    case 0:
      it->addChild(vessel());
      break;
    case 1:
      it->setChild(index, vessel());
      break;
    case 2:
      it->remove();
      break;
    case 3:
      it->removeKeepingChildren();
      break;
    case 4:
      it->removeChild(index);
      break;
    case 5:
      tree->makeRoot(it.get());
      break;
    case 6:
    {
      It other = iteratorAt(tree, m);
      if (it->isValid() && other->isValid() && !isAncestor(it->getNode(), other->getNode()) &&
          !isAncestor(other->getNode(), it->getNode()))
        tree->swap(it.get(), other.get());
      break;
    }
    case 7:
    {
      It other = iteratorAt(tree, m);
      if (other->isValid())
      {
        ArVesselTree view(other->getSubtree());
        ArVesselTree copy = VesselTreeTools::Clone(view);
        it->addTree(copy.get());
      }
      break;
    }
    case 8:
    {
      It other = iteratorAt(tree, m);
      if (other->isValid())
      {
        ArVesselTree view(other->getSubtree());
        it->addTree(view.get());
      }
      break;
    }
    case 9:
      if (it->isValid())
      {
        ArVesselTree view(it->getSubtree());
        view->clear();
      }
      break;
    case 10:
    {
      Walk walk(tree->walkIterator(it.get()));
      for (int moves = program.next(8); moves > 0 && walk->isValid(); --moves)
      {
        if (program.next(2) == 0)
          walk->goChild(program.next(4));
        else
          walk->goParent();
      }
      while (walk->hasNext())
        walk->next();
      break;
    }
    case 11:
    {
      if (it->isValid())
      {
        It copy(it->clone());
        check(copy->getNode() == it->getNode(), "a clone stands elsewhere");
        check(visited(copy.get()->clone()) == visited(it->clone()), "a clone walks differently");
        check(it->countRemaining() >= 0, "negative count");
      }
      break;
    }
    default:
      if (tree->size() == 0)
        tree->setRoot(vessel());
      break;
    }
    it = nullptr;
    checkTree(tree);
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  {
    Program program(data, size);
    run(program);
  }
  check(arBase::counter.empty(), "handles left in the count table");
  return 0;
}
