#ifndef RAMULUS_SKELETON_SELLEBORDERTYPEEVALUATOR_H
#define RAMULUS_SKELETON_SELLEBORDERTYPEEVALUATOR_H

#include "skeleton/BorderTypeEvaluator.h"

// Test d is true when the face neighbour in direction d is 0 and the values
// (as numbers, not object flags) of the other eight voxels of that face plane
// sum to less than 2. In the skeletonizer's volume (0 background, 1 border,
// 3 not yet reached) a plane passes when it holds only background and at most
// one border voxel.
//
//   test             face    other eight voxels of the plane
//   isZPlusBorder    N[4]    N[0..3], N[5..8]
//   isZMinusBorder   N[21]   N[17..20], N[22..25]
//   isXPlusBorder    N[13]   N[2], N[5], N[8], N[11], N[16], N[19], N[22], N[25]
//   isXMinusBorder   N[12]   N[0], N[3], N[6], N[9], N[14], N[17], N[20], N[23]
//   isYPlusBorder    N[10]   N[0], N[1], N[2], N[9], N[11], N[17], N[18], N[19]
//   isYMinusBorder   N[15]   N[6], N[7], N[8], N[14], N[16], N[23], N[24], N[25]
class SelleBorderTypeEvaluator : public BorderTypeEvaluator
{
public:
  SelleBorderTypeEvaluator();
  ~SelleBorderTypeEvaluator() override;
  bool isZPlusBorder(const unsigned char* neighbourhood) override;
  bool isZMinusBorder(const unsigned char* neighbourhood) override;
  bool isXPlusBorder(const unsigned char* neighbourhood) override;
  bool isXMinusBorder(const unsigned char* neighbourhood) override;
  bool isYPlusBorder(const unsigned char* neighbourhood) override;
  bool isYMinusBorder(const unsigned char* neighbourhood) override;
};

#endif
