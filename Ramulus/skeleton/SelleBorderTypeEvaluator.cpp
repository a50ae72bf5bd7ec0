#include "skeleton/SelleBorderTypeEvaluator.h"

namespace
{

bool planeTest(const unsigned char* n, int face, const int (&others)[8])
{
  if (n[face] != 0)
    return false;
  int sum = 0;
  for (int i : others)
    sum += n[i];
  return sum < 2;
}

const int kZPlus[8] = {0, 1, 2, 3, 5, 6, 7, 8};
const int kZMinus[8] = {17, 18, 19, 20, 22, 23, 24, 25};
const int kXPlus[8] = {2, 5, 8, 11, 16, 19, 22, 25};
const int kXMinus[8] = {0, 3, 6, 9, 14, 17, 20, 23};
const int kYPlus[8] = {0, 1, 2, 9, 11, 17, 18, 19};
const int kYMinus[8] = {6, 7, 8, 14, 16, 23, 24, 25};

} // namespace

SelleBorderTypeEvaluator::SelleBorderTypeEvaluator() {}

SelleBorderTypeEvaluator::~SelleBorderTypeEvaluator() {}

bool SelleBorderTypeEvaluator::isZPlusBorder(const unsigned char* n) { return planeTest(n, 4, kZPlus); }
bool SelleBorderTypeEvaluator::isZMinusBorder(const unsigned char* n) { return planeTest(n, 21, kZMinus); }
bool SelleBorderTypeEvaluator::isXPlusBorder(const unsigned char* n) { return planeTest(n, 13, kXPlus); }
bool SelleBorderTypeEvaluator::isXMinusBorder(const unsigned char* n) { return planeTest(n, 12, kXMinus); }
bool SelleBorderTypeEvaluator::isYPlusBorder(const unsigned char* n) { return planeTest(n, 10, kYPlus); }
bool SelleBorderTypeEvaluator::isYMinusBorder(const unsigned char* n) { return planeTest(n, 15, kYMinus); }
