#include "skeleton/LobregtEulerCharacteristicEvaluator.h"

#include "skeleton/Neighbourhood.h"
#include "skeleton/TopologyBits.h"

#include <vector>

namespace
{

struct EulerTables
{
  std::int32_t contribution[256];
  // Per octant, the neighbour index of corner b (1 to 7); corner 0 is the
  // centre.
  int corner[8][8];
  // Contribution with the centre as object minus with it as background,
  // indexed by the seven neighbour corners (bit b - 1 for corner b).
  int difference[128];

  EulerTables()
  {
    for (int c = 0; c < 256; ++c)
    {
      const auto background = [c](int corner) { return !(c & (1 << corner)); };
      int b = 0, e = 0, f = 0;
      for (int k = 0; k < 8; ++k)
        b += background(k);
      // Edges: corner pairs that differ in exactly one coordinate bit.
      for (int k = 0; k < 8; ++k)
        for (int bit = 1; bit < 8; bit <<= 1)
          if (!(k & bit) && background(k) && background(k | bit))
            ++e;
      // Faces: the four corners with one coordinate bit fixed to 0 or 1.
      for (int bit = 1; bit < 8; bit <<= 1)
        for (int value = 0; value <= 1; ++value)
        {
          bool all = true;
          for (int k = 0; k < 8; ++k)
            if (((k & bit) != 0) == (value == 1) && !background(k))
              all = false;
          f += all;
        }
      const int allBackground = (b == 8);
      contribution[c] = b - 2 * e + 4 * f - 8 * allBackground;
    }
    int o = 0;
    for (int sz = -1; sz <= 1; sz += 2)
      for (int sy = -1; sy <= 1; sy += 2)
        for (int sx = -1; sx <= 1; sx += 2, ++o)
          for (int k = 1; k < 8; ++k)
            corner[o][k] = neighbourhood::indexOf((k & 1) * sx, ((k >> 1) & 1) * sy, ((k >> 2) & 1) * sz);
    for (int m = 0; m < 128; ++m)
      difference[m] = contribution[(m << 1) | 1] - contribution[m << 1];
  }
};

const EulerTables& tables()
{
  static const EulerTables t;
  return t;
}

} // namespace

LobregtEulerCharacteristicEvaluator::LobregtEulerCharacteristicEvaluator() {}

LobregtEulerCharacteristicEvaluator::~LobregtEulerCharacteristicEvaluator() {}

const std::int32_t* LobregtEulerCharacteristicEvaluator::contributionTable() { return tables().contribution; }

int LobregtEulerCharacteristicEvaluator::octantContribution(int* c0, int* c1, int* c2, int* c3, int* c4, int* c5,
                                                            int* c6, int* c7)
{
  const int index = (*c0 != 0) | (*c1 != 0) << 1 | (*c2 != 0) << 2 | (*c3 != 0) << 3 | (*c4 != 0) << 4 |
                    (*c5 != 0) << 5 | (*c6 != 0) << 6 | (*c7 != 0) << 7;
  return tables().contribution[index];
}

bool LobregtEulerCharacteristicEvaluator::changesEulerCharacteristic(const unsigned char* n)
{
  return changesEulerCharacteristicBits(neighbourhood::objectBits(n));
}

bool LobregtEulerCharacteristicEvaluator::changesEulerCharacteristicBits(std::uint32_t objects)
{
  const EulerTables& t = tables();
  int sum = 0;
  for (int o = 0; o < 8; ++o)
  {
    int m = 0;
    for (int k = 1; k < 8; ++k)
      m |= int((objects >> t.corner[o][k]) & 1u) << (k - 1);
    sum += t.difference[m];
  }
  return sum != 0;
}

const topologybits::EulerOctants& topologybits::eulerOctants()
{
  static const EulerOctants octants = []() {
    EulerOctants t;
    const std::int32_t* T = tables().contribution;
    int o = 0;
    // The cell of octant (sx, sy, sz) spans block indices {a, a+1} with
    // a = 0 for the negative side, 1 for the positive side of each axis; in
    // the block layout x runs with dx, y and z against dy and dz.
    for (int sz = -1; sz <= 1; sz += 2)
      for (int sy = -1; sy <= 1; sy += 2)
        for (int sx = -1; sx <= 1; sx += 2, ++o)
        {
          const int ax = sx < 0 ? 0 : 1;     // block x index of the cell's low corner
          const int ay = sy < 0 ? 1 : 0;     // block y index (1 - dy)
          const int az = sz < 0 ? 1 : 0;     // block z index (1 - dz)
          t.low[o] = ax + 3 * ay + 9 * az;
          // The centre (block 1, 1, 1) as a corner bit of this cell.
          const int centre = (1 - ax) | ((1 - ay) << 1) | ((1 - az) << 2);
          for (int c = 0; c < 256; ++c)
            t.difference[o][c] = static_cast<signed char>(T[c | (1 << centre)] - T[c & ~(1 << centre)]);
        }
    return t;
  }();
  return octants;
}

const signed char* topologybits::halfEuler()
{
  static const std::vector<signed char> half = []() {
    std::vector<signed char> t(std::size_t(1) << 17);
    const EulerOctants& octants = eulerOctants();
    for (std::uint32_t index = 0; index < t.size(); ++index)
    {
      const std::uint32_t middle = index >> 9;
      // The z + 1 plane and the centre plane of a block, the centre cleared.
      const std::uint32_t objects = (index & 0x1FFu) | ((middle & 0xFu) << 9) | ((middle >> 4) << 14);
      int sum = 0;
      // Octants 4 to 7 have sz = +1 (their cells span the z + 1 plane).
      for (int o = 4; o < 8; ++o)
      {
        const std::uint32_t m = objects >> octants.low[o];
        const unsigned i = (m & 3u) | ((m >> 1) & 0xCu) | ((m >> 5) & 0x30u) | ((m >> 6) & 0xC0u);
        sum += octants.difference[o][i];
      }
      t[index] = static_cast<signed char>(sum);
    }
    return t;
  }();
  return half.data();
}
