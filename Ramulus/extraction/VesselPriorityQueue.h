#ifndef RAMULUS_EXTRACTION_VESSELPRIORITYQUEUE_H
#define RAMULUS_EXTRACTION_VESSELPRIORITYQUEUE_H

// A max-heap of PriorityVessel pointers on getPriority, kept with
// std::push_heap / std::pop_heap: an entry rises while its parent's priority
// is strictly smaller, so siblings (which share their priority) leave in
// heap order.
//
// Ownership: pop hands the entry to the caller; the destructor frees only the
// vector's storage, not the entries still queued.

#include <vector>

class PriorityVessel;

class VesselPriorityQueue
{
public:
  VesselPriorityQueue();
  virtual ~VesselPriorityQueue();

  virtual void push(PriorityVessel* vessel);
  // The entry with the greatest priority, removed; null when empty.
  virtual PriorityVessel* pop();
  virtual bool isEmpty();

private:
  std::vector<PriorityVessel*> heap;
};

#endif
