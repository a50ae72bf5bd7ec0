// Fuzzes the vessel tree text reader. For any input it must stop without a
// crash, hang or unbounded allocation, and what it read must satisfy:
//  - the iterators agree on the number of nodes;
//  - the tree writes out, reads back without failure and writes out again
//    identically (the first write fixes the floats to six digits);
//  - a clone writes out identically;
//  - every handle is gone at the end (the count table is empty).
#include "model/ArVesselTree.h"
#include "model/VesselTreeIO.h"
#include "model/VesselTreeTools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
typedef ar<Vessel> V;
typedef ar<TreeIterator<V>> It;

void check(bool condition, const char* what)
{
  if (!condition)
  {
    std::fprintf(stderr, "fuzz_tree_reader: %s\n", what);
    std::abort();
  }
}

int count(TreeIterator<V>* raw)
{
  It it(raw);
  int n = 0;
  while (it->hasNext())
  {
    V v = it->next();
    check(v.get() != nullptr, "a node without a vessel");
    ++n;
  }
  return n;
}

std::string text(ArVesselTree& tree)
{
  std::ostringstream os;
  os << tree;
  return os.str();
}

void run(const std::string& input)
{
  std::istringstream is(input);
  ArVesselTree tree;
  is >> tree;
  check(tree.get() != nullptr, "no tree after reading");

  const int size = tree->size();
  check(count(tree->postorderIterator()) == size, "postorder count differs");
  check(count(tree->levelorderIterator(-1, 1 << 30)) == size, "level order count differs");
  check(count(tree->leafIterator()) <= size, "more leaves than nodes");
  check(count(tree->walkIterator()) == size, "walk count differs");

  // Deep nesting makes the indented text quadratic in the depth; the
  // round trip is checked on inputs of ordinary size.
  if (input.size() > 20000)
    return;
  const std::string first = text(tree);
  std::istringstream again(first);
  ArVesselTree back;
  again >> back;
  check(!again.fail(), "the written text does not read back");
  check(back->size() == size, "the text read back has another size");
  check(text(back) == first, "the text read back writes out differently");

  if (size > 0)
  {
    ArVesselTree copy = VesselTreeTools::Clone(tree);
    check(text(copy) == first, "the clone writes out differently");
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  run(std::string(reinterpret_cast<const char*>(data), size));
  check(arBase::counter.empty(), "handles left in the count table");
  return 0;
}
