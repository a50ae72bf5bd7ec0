#include "TreePlacement.h"

#include "TreeFile.h"
#include "UserError.h"

#include <cmath>
#include <fstream>

bool Affine::isIdentity() const
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != (r == c ? 1.0 : 0.0))
        return false;
  return true;
}

Affine TreePlacement::readTransform(const std::string& path)
{
  Affine a;
  std::ifstream in(path);
  if (!in)
    throw UserError("cannot open transform file '" + path + "'");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(in >> a.m[r][c]) || !std::isfinite(a.m[r][c]))
        throw UserError("'" + path + "' must hold 16 numbers: a 4 x 4 matrix, row by row");
  std::string rest;
  if (in >> rest)
    throw UserError("'" + path + "' holds more than the 16 numbers of a 4 x 4 matrix");
  return a;
}

ImageGeometry TreePlacement::sourceGeometry(const std::string& treePath, const ImageGeometry& target, bool sameGrid,
                                            const std::string& sameGridOption)
{
  ImageGeometry source;
  if (TreeFile::readGeometry(TreeFile::geometryPath(treePath), source))
    return source;
  if (sameGrid)
    return target;
  throw UserError("the tree '" + treePath + "' has no geometry file ('" + TreeFile::geometryPath(treePath) +
                  "'), so its positions cannot be placed in physical space; give " + sameGridOption +
                  " if the image is in the very grid of the segmentation the tree came from");
}

namespace
{
// Inverse of a 3 x 3 row-major matrix; false when it is singular.
bool invert(const std::array<double, 9>& a, double inv[3][3])
{
  const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8], c02 = a[3] * a[7] - a[4] * a[6];
  const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  if (!(std::fabs(det) > 1e-12))
    return false;
  inv[0][0] = c00 / det;
  inv[0][1] = (a[2] * a[7] - a[1] * a[8]) / det;
  inv[0][2] = (a[1] * a[5] - a[2] * a[4]) / det;
  inv[1][0] = c01 / det;
  inv[1][1] = (a[0] * a[8] - a[2] * a[6]) / det;
  inv[1][2] = (a[2] * a[3] - a[0] * a[5]) / det;
  inv[2][0] = c02 / det;
  inv[2][1] = (a[1] * a[6] - a[0] * a[7]) / det;
  inv[2][2] = (a[0] * a[4] - a[1] * a[3]) / det;
  return true;
}

Affine multiply(const Affine& a, const Affine& b)
{
  Affine p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
    {
      p.m[r][c] = 0.0;
      for (int k = 0; k < 4; ++k)
        p.m[r][c] += a.m[r][k] * b.m[k][c];
    }
  return p;
}
}

Affine TreePlacement::treeToTarget(const ImageGeometry& source, const ImageGeometry& target, const Affine* registration)
{
  if (!registration && source.matches(target))
    return Affine();
  Affine toPhysical, fromPhysical;
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      toPhysical.m[r][c] = source.direction[3 * r + c];
    toPhysical.m[r][3] = source.origin[r];
  }
  double inv[3][3];
  if (!invert(target.direction, inv))
    throw UserError("the image's direction matrix is singular; it has no physical placement");
  for (int r = 0; r < 3; ++r)
  {
    fromPhysical.m[r][3] = 0.0;
    for (int c = 0; c < 3; ++c)
    {
      fromPhysical.m[r][c] = inv[r][c];
      fromPhysical.m[r][3] -= inv[r][c] * target.origin[c];
    }
  }
  const Affine physical = registration ? multiply(*registration, toPhysical) : toPhysical;
  return multiply(fromPhysical, physical);
}

bool TreePlacement::voxelAt(const ImageGeometry& target, const std::array<double, 3>& position, std::size_t& index)
{
  std::size_t v[3];
  for (int a = 0; a < 3; ++a)
  {
    const double i = std::round(position[a] / target.spacing[a]);
    if (!(i >= 0.0 && i < static_cast<double>(target.size[a])))
      return false;
    v[a] = static_cast<std::size_t>(i);
  }
  index = (v[2] * target.size[1] + v[1]) * target.size[0] + v[0];
  return true;
}
