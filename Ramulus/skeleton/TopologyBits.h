#ifndef RAMULUS_SKELETON_TOPOLOGYBITS_H
#define RAMULUS_SKELETON_TOPOLOGYBITS_H

// Bit-parallel forms of the default topology tests, for the thinning's inner
// loop (internal; the evaluator classes are the interface).
//
// Layout: a 27-bit mask over the 3 x 3 x 3 block with bit j at
// j = (1 - dz) * 9 + (1 - dy) * 3 + (dx + 1), the centre at bit 13 (always 0
// here). Neighbour i of Neighbourhood.h is bit i for i < 13 and bit i + 1
// otherwise, so the mask comes straight from the 26 values.

#include <cstdint>

namespace topologybits
{

inline std::uint32_t fromNeighbourhood(const unsigned char* n)
{
  std::uint32_t bits = 0;
  for (int i = 0; i < 13; ++i)
    bits |= std::uint32_t(n[i] != 0) << i;
  for (int i = 13; i < 26; ++i)
    bits |= std::uint32_t(n[i] != 0) << (i + 1);
  return bits;
}

// The 3 x 3 x 3 box dilation of a mask (every position with a set position
// within one step in each coordinate).
inline std::uint32_t dilate(std::uint32_t m)
{
  // Positions with x index 0 or 2 (the x index is j mod 3).
  const std::uint32_t x0 = 0x1249249u, x2 = x0 << 2;
  m |= ((m & ~x2) << 1) | ((m & ~x0) >> 1);
  // Rows: y index 0 or 2 ((j div 3) mod 3).
  const std::uint32_t y0 = 0x01C0E07u, y2 = y0 << 6;
  m |= ((m & ~y2) << 3) | ((m & ~y0) >> 3);
  m |= (m << 9) | (m >> 9);
  return m & 0x7FFFFFFu;
}

// The object positions (centre excluded) are one 26-connected set.
inline bool connected(std::uint32_t objects)
{
  if (objects == 0)
    return false;
  std::uint32_t visited = objects & (0u - objects); // lowest set position
  for (;;)
  {
    const std::uint32_t grown = dilate(visited) & objects;
    if (grown == visited)
      return visited == objects;
    visited = grown;
  }
}

// Per octant: the cell's lowest corner in the block and, indexed by the
// cell's eight corner bits (bit b at the cell offset (b mod 2,
// (b div 2) mod 2, b div 4)), T with the centre as object minus T with it as
// background. Filled from the contribution table T.
struct EulerOctants
{
  int low[8];
  signed char difference[8][256];
};
const EulerOctants& eulerOctants();

// Deleting the centre changes the Euler characteristic.
inline bool changesEuler(std::uint32_t objects)
{
  const EulerOctants& t = eulerOctants();
  int sum = 0;
  for (int o = 0; o < 8; ++o)
  {
    const std::uint32_t m = objects >> t.low[o];
    const unsigned index = (m & 3u) | ((m >> 1) & 0xCu) | ((m >> 5) & 0x30u) | ((m >> 6) & 0xC0u);
    sum += t.difference[o][index];
  }
  return sum != 0;
}

} // namespace topologybits

#endif
