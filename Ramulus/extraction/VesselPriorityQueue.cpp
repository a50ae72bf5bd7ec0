#include "extraction/VesselPriorityQueue.h"

#include "extraction/PriorityVessel.h"

#include <algorithm>

namespace
{
bool ranksBelow(PriorityVessel* a, PriorityVessel* b) { return a->getPriority() < b->getPriority(); }
} // namespace

VesselPriorityQueue::VesselPriorityQueue() {}

VesselPriorityQueue::~VesselPriorityQueue() {}

void VesselPriorityQueue::push(PriorityVessel* vessel)
{
  heap.push_back(vessel);
  std::push_heap(heap.begin(), heap.end(), ranksBelow);
}

PriorityVessel* VesselPriorityQueue::pop()
{
  if (heap.empty())
    return nullptr;
  std::pop_heap(heap.begin(), heap.end(), ranksBelow);
  PriorityVessel* top = heap.back();
  heap.pop_back();
  return top;
}

bool VesselPriorityQueue::isEmpty() { return heap.empty(); }
