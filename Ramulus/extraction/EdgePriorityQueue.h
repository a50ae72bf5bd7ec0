#ifndef RAMULUS_EXTRACTION_EDGEPRIORITYQUEUE_H
#define RAMULUS_EXTRACTION_EDGEPRIORITYQUEUE_H

// A max-heap of PriorityEdge pointers on getPriority, kept with
// std::push_heap / std::pop_heap: an entry rises while its parent's priority
// is strictly smaller, so edges of equal priority leave in heap order (which
// depends on the push order), not in insertion order.
//
// Ownership: the queue does not own the edges it holds. pop hands the edge to
// the caller; the destructor frees only the vector's storage.

#include <vector>

class PriorityEdge;

class EdgePriorityQueue
{
public:
  EdgePriorityQueue();
  virtual ~EdgePriorityQueue();

  virtual void push(PriorityEdge* edge);
  // The edge with the greatest priority, removed from the heap; null when the
  // queue is empty.
  virtual PriorityEdge* pop();
  virtual bool isEmpty();

private:
  std::vector<PriorityEdge*> heap;
};

#endif
