#ifndef RAMULUS_SKELETON_RECURSIVENEIGHBOURHOODCONNECTIONEVALUATOR_H
#define RAMULUS_SKELETON_RECURSIVENEIGHBOURHOODCONNECTIONEVALUATOR_H

#include "skeleton/NeighbourhoodConnectionEvaluator.h"

#include <cstdint>

// Connection of the object neighbours by a depth-first visit: starting at the
// object position with the highest index, it enters object positions over
// 26-adjacency among the 26 positions (two positions are adjacent when their
// offsets differ by at most 1 in every coordinate; the centre is left out)
// and answers true when it reaches every object position. A null pointer and
// a neighbourhood without object answer false.
//
// The visit runs on bit masks (one precomputed adjacency mask per position),
// so it neither recurses nor allocates. Stateless; not for concurrent use of
// one instance only because nothing here promises it.
class RecursiveNeighbourhoodConnectionEvaluator : public NeighbourhoodConnectionEvaluator
{
public:
  RecursiveNeighbourhoodConnectionEvaluator();
  ~RecursiveNeighbourhoodConnectionEvaluator() override;
  bool isConnected(const unsigned char* neighbourhood) override;

  // The same test on the 26 object flags as bits (bit i for N[i]).
  static bool isConnectedBits(std::uint32_t objectBits);
};

#endif
