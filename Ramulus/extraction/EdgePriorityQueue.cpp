#include "extraction/EdgePriorityQueue.h"

#include "extraction/PriorityEdge.h"

#include <algorithm>

namespace
{
// "a ranks below b": the heap's ordering, so the greatest priority is on top.
bool ranksBelow(PriorityEdge* a, PriorityEdge* b) { return a->getPriority() < b->getPriority(); }
} // namespace

EdgePriorityQueue::EdgePriorityQueue() {}

EdgePriorityQueue::~EdgePriorityQueue() {}

void EdgePriorityQueue::push(PriorityEdge* edge)
{
  heap.push_back(edge);
  std::push_heap(heap.begin(), heap.end(), ranksBelow);
}

PriorityEdge* EdgePriorityQueue::pop()
{
  if (heap.empty())
    return nullptr;
  std::pop_heap(heap.begin(), heap.end(), ranksBelow);
  PriorityEdge* top = heap.back();
  heap.pop_back();
  return top;
}

bool EdgePriorityQueue::isEmpty() { return heap.empty(); }
