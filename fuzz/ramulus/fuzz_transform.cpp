// Fuzzes the transform file reader: a UserError or 16 finite numbers.
#include "InputFile.h"
#include "TreePlacement.h"
#include "UserError.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  InputFile file(data, size, ".txt");
  Affine matrix;
  try
  {
    matrix = TreePlacement::readTransform(file.path());
  }
  catch (const UserError&)
  {
    return 0;
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(matrix.m[r][c]))
        std::abort();
  return 0;
}
