#include "TransformFile.h"

#include "UserError.h"

#include <cmath>
#include <fstream>

void TransformFile::read(const std::string& path, double matrix[4][4])
{
  std::ifstream in(path);
  if (!in)
    throw UserError("cannot open transform file '" + path + "'");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(in >> matrix[r][c]) || !std::isfinite(matrix[r][c]))
        throw UserError("'" + path + "' must hold 16 numbers: a 4 x 4 matrix, row by row");
  std::string rest;
  if (in >> rest)
    throw UserError("'" + path + "' holds more than the 16 numbers of a 4 x 4 matrix");
}
