// Walks over a vessel with many children: the root of a tree with N leaf
// children (N = 1k to 1M), each child its own vessel. Measured: a whole
// preorder, postorder and leaf walk through the tree's iterators, and, as
// the reference, a preorder walk whose next-sibling step scans the parent's
// child list from the start (the cost of a walk before child positions were
// kept in the nodes; quadratic, so run up to 64k children only).
// Goal: the iterator walks are linear in N (time per node about constant).

#include "model/ArVesselTree.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{
typedef ar<Vessel> V;
typedef ar<TreeIterator<V>> ItHandle;

// One tree per size, built on first use and kept for all repetitions.
Tree<V>* wideTree(int children)
{
  static std::map<int, std::unique_ptr<Tree<V>>> trees;
  std::unique_ptr<Tree<V>>& tree = trees[children];
  if (!tree)
  {
    tree.reset(new LinkedTree<V>());
    tree->setRoot(V(new Vessel()));
    ItHandle it(tree->preorderIterator());
    it->next();
    for (int i = 0; i < children; ++i)
    {
      V v(new Vessel());
      v->setId(i);
      it->addChild(v);
    }
  }
  return tree.get();
}

template <class Make>
void walk(benchmark::State& state, Make make)
{
  Tree<V>* tree = wideTree(static_cast<int>(state.range(0)));
  long visited = 0;
  for (auto _ : state)
  {
    ItHandle it(make(tree));
    long n = 0;
    while (it->hasNext())
    {
      benchmark::DoNotOptimize(it->next().get());
      ++n;
    }
    visited = n;
  }
  state.counters["nodes"] = static_cast<double>(visited);
  state.counters["ns_per_node"] = benchmark::Counter(
    static_cast<double>(visited) * static_cast<double>(state.iterations()),
    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(state.range(0));
}

void BM_Preorder(benchmark::State& state)
{
  walk(state, [](Tree<V>* t) { return t->preorderIterator(); });
}
void BM_Postorder(benchmark::State& state)
{
  walk(state, [](Tree<V>* t) { return t->postorderIterator(); });
}
void BM_Leaf(benchmark::State& state)
{
  walk(state, [](Tree<V>* t) { return t->leafIterator(); });
}

// Preorder by the rule a node, then its children's subtrees, with the next
// sibling found by scanning the parent's list for the node, then for the
// first non-empty entry after it.
void BM_PreorderScanningSiblings(benchmark::State& state)
{
  Tree<V>* tree = wideTree(static_cast<int>(state.range(0)));
  Node<V>* root = static_cast<LinkedTree<V>*>(tree)->rootReference();
  long visited = 0;
  for (auto _ : state)
  {
    long n = 0;
    Node<V>* c = root;
    while (c != nullptr)
    {
      benchmark::DoNotOptimize(c->getData().get());
      ++n;
      Node<V>* next = nullptr;
      for (int i = 0; i < c->getChildCount() && next == nullptr; ++i)
        next = c->getChild(i);
      for (Node<V>* x = c; next == nullptr && x != root; x = x->getParent())
      {
        Node<V>* parent = x->getParent();
        int at = 0;
        while (parent->getChild(at) != x)
          ++at;
        for (int i = at + 1; i < parent->getChildCount() && next == nullptr; ++i)
          next = parent->getChild(i);
      }
      c = next;
    }
    visited = n;
  }
  state.counters["nodes"] = static_cast<double>(visited);
  state.counters["ns_per_node"] = benchmark::Counter(
    static_cast<double>(visited) * static_cast<double>(state.iterations()),
    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(state.range(0));
}
} // namespace

BENCHMARK(BM_Preorder)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Postorder)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Leaf)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PreorderScanningSiblings)
  ->RangeMultiplier(4)
  ->Range(1 << 10, 1 << 16)
  ->Unit(benchmark::kMillisecond)
  ->Complexity();

BENCHMARK_MAIN();
