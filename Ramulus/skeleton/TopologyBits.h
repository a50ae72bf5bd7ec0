#ifndef RAMULUS_SKELETON_TOPOLOGYBITS_H
#define RAMULUS_SKELETON_TOPOLOGYBITS_H

// Bit-parallel forms of the default topology tests, for the thinning's inner
// loop (internal; the evaluator classes are the interface).
//
// Layout: a 27-bit mask over the 3 x 3 x 3 block with bit j at
// j = (1 - dz) * 9 + (1 - dy) * 3 + (dx + 1), the centre at bit 13 (always 0
// here). Neighbour i of Neighbourhood.h is bit i for i < 13 and bit i + 1
// otherwise, so the mask comes straight from the 26 values.

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Number of set bits (without a library call where the target has no
// population count instruction).
inline int count(std::uint32_t m)
{
  m = m - ((m >> 1) & 0x55555555u);
  m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
  m = (m + (m >> 4)) & 0x0F0F0F0Fu;
  return int((m * 0x01010101u) >> 24);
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

// Three bytes of a row as bits 0 to 2: `objects` for the bytes that are not
// 0, `heavy` for those of 2 and more. Byte-parallel in one 32-bit word.
inline void rowBits(const unsigned char* row, std::uint32_t& objects, std::uint32_t& heavy)
{
  const std::uint32_t v = std::uint32_t(row[0]) | (std::uint32_t(row[1]) << 8) | (std::uint32_t(row[2]) << 16);
  const std::uint32_t w = v & 0xFEFEFEu;
  // Bit 7 of each byte: the byte is not 0.
  const std::uint32_t nonZero = (((v & 0x7F7F7Fu) + 0x7F7F7Fu) | v) & 0x808080u;
  const std::uint32_t nonSmall = (((w & 0x7F7F7Fu) + 0x7F7F7Fu) | w) & 0x808080u;
  // Bits 0, 8, 16 to bits 14, 15, 16 (the other partial products land
  // elsewhere, without carries).
  objects = (((nonZero >> 7) * 0x4081u) >> 14) & 7u;
  heavy = (((nonSmall >> 7) * 0x4081u) >> 14) & 7u;
}

// The object and heavy masks (see rowBits) of the 3 x 3 x 3 block around the
// voxel at `centre` in a volume with the given row and plane strides, the
// centre cleared; the caller makes sure that all 27 bytes are inside.
inline void blockBits(const unsigned char* centre, std::ptrdiff_t row, std::ptrdiff_t plane,
                      std::uint32_t& objects, std::uint32_t& heavy)
{
  std::uint32_t o = 0, h = 0;
  int shift = 0;
  for (int dz = 1; dz >= -1; --dz)
    for (int dy = 1; dy >= -1; --dy, shift += 3)
    {
      std::uint32_t ro, rh;
      rowBits(centre + dz * plane + dy * row - 1, ro, rh);
      o |= ro << shift;
      h |= rh << shift;
    }
  objects = o & ~(1u << 13);
  heavy = h & ~(1u << 13);
}

// blockBits when the caller also guarantees one readable byte after the last
// row (each row is read as four bytes): sixteen bytes compared at once.
inline void blockBitsWide(const unsigned char* centre, std::ptrdiff_t row, std::ptrdiff_t plane,
                          std::uint32_t& objects, std::uint32_t& heavy)
{
#if defined(__SSE2__)
  const unsigned char* r0 = centre + plane + row - 1; // (dz, dy) = (1, 1)
  const auto load = [](const unsigned char* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  // Rows in block order: dz = 1, 0, -1 (plane steps down), dy = 1, 0, -1.
  const unsigned char* rows[9];
  int k = 0;
  for (int dz = 0; dz < 3; ++dz)
    for (int dy = 0; dy < 3; ++dy)
      rows[k++] = r0 - dz * plane - dy * row;
  const __m128i a = _mm_setr_epi32(load(rows[0]), load(rows[1]), load(rows[2]), load(rows[3]));
  const __m128i b = _mm_setr_epi32(load(rows[4]), load(rows[5]), load(rows[6]), load(rows[7]));
  const __m128i c = _mm_cvtsi32_si128(load(rows[8]));
  const __m128i zero = _mm_setzero_si128(), even = _mm_set1_epi8(char(0xFE));
  // Per 16-bit movemask: bit 4 r + dx for row r of the vector; keep three.
  const auto squeeze = [](std::uint32_t m) {
    return (m & 7u) | ((m >> 1) & 0x38u) | ((m >> 2) & 0x1C0u) | ((m >> 3) & 0xE00u);
  };
  const auto set = [](__m128i v, __m128i z) { return ~std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, z))) & 0xFFFFu; };
  const std::uint32_t o = squeeze(set(a, zero)) | (squeeze(set(b, zero)) << 12) | ((set(c, zero) & 7u) << 24);
  const std::uint32_t h = squeeze(set(_mm_and_si128(a, even), zero)) |
                          (squeeze(set(_mm_and_si128(b, even), zero)) << 12) |
                          ((set(_mm_and_si128(c, even), zero) & 7u) << 24);
  objects = o & ~(1u << 13);
  heavy = h & ~(1u << 13);
#else
  blockBits(centre, row, plane, objects, heavy);
#endif
}

// The same masks from 26 neighbour values.
inline void neighbourhoodBits(const unsigned char* n, std::uint32_t& objects, std::uint32_t& heavy)
{
  objects = fromNeighbourhood(n);
  std::uint32_t h = 0;
  for (int i = 0; i < 26; ++i)
    h |= std::uint32_t(n[i] >= 2) << (i < 13 ? i : i + 1);
  heavy = h;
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

// Deleting the centre changes the Euler characteristic: the sum over the
// eight octants, one by one (the plain form of changesEuler).
inline bool changesEulerByOctants(std::uint32_t objects)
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

// The four octants on the z + 1 side depend on the nine positions of that
// plane and the eight of the centre plane only; by the mirror symmetry of the
// contribution table the z - 1 side is the same function of its own plane
// and the centre plane. halfEuler()[outer | centrePlane << 9] is the sum of
// the four differences (outer: the nine bits of the outer plane, centre
// plane: its eight bits without the centre, in block order).
const signed char* halfEuler();

inline bool changesEuler(std::uint32_t objects)
{
  const signed char* half = halfEuler();
  const std::uint32_t middle = ((objects >> 9) & 0xFu) | ((objects >> 10) & 0xF0u);
  return half[(objects & 0x1FFu) | (middle << 9)] + half[((objects >> 18) & 0x1FFu) | (middle << 9)] != 0;
}

// The default simple-point test (connected, Euler characteristic kept, not
// a line end) on an object mask; the three parts are pure, so the cheapest
// goes first.
inline bool simple(std::uint32_t objects)
{
  return (objects & (objects - 1)) != 0 && !changesEuler(objects) && connected(objects);
}

// The six border-direction tests of SelleBorderTypeEvaluator on the masks
// (face neighbour background, and the other eight voxels of its plane summing
// to less than 2: no value of 2 or more and at most one object), as the
// direction code 1 y-, 2 y+, 4 x-, 8 x+, 16 z-, 32 z+.
inline int borderDirections(std::uint32_t objects, std::uint32_t heavy)
{
  // Planes in the block layout: z+ bits 0-8, z- 18-26; x- j % 3 == 0,
  // x+ j % 3 == 2; y+ (j % 9) / 3 == 0, y- (j % 9) / 3 == 2.
  constexpr std::uint32_t zPlus = 0x1FFu, zMinus = 0x1FFu << 18;
  constexpr std::uint32_t xMinus = 0x1249249u, xPlus = xMinus << 2;
  constexpr std::uint32_t yPlus = 0x01C0E07u, yMinus = yPlus << 6;
  const auto test = [objects, heavy](std::uint32_t plane, int face) {
    const std::uint32_t others = plane & ~(1u << face);
    const std::uint32_t o = objects & others;
    return ((objects >> face) & 1u) == 0 && (heavy & others) == 0 && (o & (o - 1)) == 0;
  };
  return (test(yMinus, 16) ? 1 : 0) | (test(yPlus, 10) ? 2 : 0) | (test(xMinus, 12) ? 4 : 0) |
         (test(xPlus, 14) ? 8 : 0) | (test(zMinus, 22) ? 16 : 0) | (test(zPlus, 4) ? 32 : 0);
}

} // namespace topologybits

#endif
