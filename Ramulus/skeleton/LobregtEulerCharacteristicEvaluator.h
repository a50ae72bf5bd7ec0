#ifndef RAMULUS_SKELETON_LOBREGTEULERCHARACTERISTICEVALUATOR_H
#define RAMULUS_SKELETON_LOBREGTEULERCHARACTERISTICEVALUATOR_H

#include "skeleton/EulerCharacteristicEvaluator.h"

#include <cstdint>

// Euler invariance of a deletion, computed from the contributions of the
// eight 2 x 2 x 2 octants around the centre, after
//   S. Lobregt, P. W. Verbeek, F. C. A. Groen: "Three-dimensional
//   skeletonization: principle and algorithm", IEEE Transactions on Pattern
//   Analysis and Machine Intelligence 2(1), 1980, pp. 75-77,
// the local Euler test also used by the thinning of
//   T.-C. Lee, R. L. Kashyap, C.-N. Chu: "Building skeleton models via 3-D
//   medial surface/axis thinning algorithms", CVGIP: Graphical Models and
//   Image Processing 56(6), 1994, pp. 462-478.
//
// Contribution table. For the 256 configurations c of a cell's eight corners
// (bit b of c set when corner b is object; corner b at (b mod 2,
// (b div 2) mod 2, b div 4)), T(c) = b - 2e + 4f - 8k, counted over the
// background corners: b background corners, e edges with both corners
// background, f faces with all four corners background, k = 1 when all eight
// are background. Values lie from -6 to 4; T is invariant under the 48
// symmetries of the cube, so the axis assignment of the octants does not
// matter.
//
// changesEulerCharacteristic: for each octant (the centre and its seven
// neighbours at (a sx, b sy, c sz), a, b, c in {0, 1}, for the eight sign
// triples) T with the centre as object minus T with the centre as
// background; true when the eight differences do not sum to 0. The
// differences are precomputed per configuration of the seven neighbours.
class LobregtEulerCharacteristicEvaluator : public EulerCharacteristicEvaluator
{
public:
  LobregtEulerCharacteristicEvaluator();
  ~LobregtEulerCharacteristicEvaluator() override;
  bool changesEulerCharacteristic(const unsigned char* neighbourhood) override;
  // T of the cell whose corners are given (non-zero = object); the first
  // argument is bit 0, the eighth bit 7.
  virtual int octantContribution(int* c0, int* c1, int* c2, int* c3, int* c4, int* c5, int* c6, int* c7);

  // The table T, indexed by the corner bits.
  static const std::int32_t* contributionTable();
  // The same test on the 26 object flags as bits (bit i for N[i]).
  static bool changesEulerCharacteristicBits(std::uint32_t objectBits);
};

#endif
