#ifndef RAMULUS_SKELETON_ORDEREDSEEK_H
#define RAMULUS_SKELETON_ORDEREDSEEK_H

// The forward search of the thinning's ordered walks (internal): over a
// sequence sorted by a number, orderAt(i) for i < size, the first position
// at or after `position` whose number is not below `wanted`. Walks that ask
// ascending numbers mostly move a few places, so a few steps are taken one by
// one, then doubling steps and a binary search bound the cost of long moves.

#include <algorithm>
#include <cstddef>
#include <cstdint>

template <class OrderAt>
inline std::size_t seekOrdered(OrderAt orderAt, std::size_t size, std::size_t position, std::uint64_t wanted)
{
  for (int k = 0; k < 8 && position < size && orderAt(position) < wanted; ++k)
    ++position;
  if (position < size && orderAt(position) < wanted)
  {
    std::size_t below = position, step = 8;
    while (below + step < size && orderAt(below + step) < wanted)
    {
      below += step;
      step *= 2;
    }
    std::size_t above = std::min(below + step, size); // the first not below lies in (below, above]
    while (above - below > 1)
    {
      const std::size_t middle = below + (above - below) / 2;
      if (orderAt(middle) < wanted)
        below = middle;
      else
        above = middle;
    }
    position = above;
  }
  return position;
}

#endif
