#include "extraction/SkeletonLabels.h"

#include <iostream>
#include <stdexcept>

Vector3<short> getVectorFromIndex(short x, short y, short z, unsigned short index)
{
  if (index > 25)
  {
    std::cout << "getVectorFromIndex(): falscher Index!" << std::endl;
    std::cerr << "getVectorFromIndex(): wrong index" << std::endl;
    throw std::runtime_error("getVectorFromIndex(): wrong index");
  }
  const int j = index < 13 ? index : index + 1; // skip the centre of the 3x3x3 cube
  const int dz = 1 - j / 9;
  const int dy = 1 - (j % 9) / 3;
  const int dx = j % 3 - 1;
  return Vector3<short>(static_cast<short>(x + dx), static_cast<short>(y + dy), static_cast<short>(z + dz));
}
