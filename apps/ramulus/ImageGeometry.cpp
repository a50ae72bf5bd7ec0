#include "ImageGeometry.h"

#include <cmath>
#include <sstream>

namespace
{
bool close(double a, double b)
{
  return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

template <typename A>
std::string text(const A& values)
{
  std::ostringstream out;
  for (std::size_t i = 0; i < values.size(); ++i)
    out << (i ? "," : "") << values[i];
  return out.str();
}
}

bool ImageGeometry::matches(const ImageGeometry& other, std::string* why) const
{
  auto fail = [&](const std::string& what, const std::string& mine, const std::string& theirs) {
    if (why)
      *why = what + " " + mine + " vs " + theirs;
    return false;
  };
  if (size != other.size)
    return fail("size", text(size), text(other.size));
  for (int i = 0; i < 3; ++i)
    if (!close(spacing[i], other.spacing[i]))
      return fail("spacing", text(spacing), text(other.spacing));
  for (int i = 0; i < 3; ++i)
    if (!close(origin[i], other.origin[i]))
      return fail("origin", text(origin), text(other.origin));
  for (int i = 0; i < 9; ++i)
    if (std::fabs(direction[i] - other.direction[i]) > 1e-4)
      return fail("direction", text(direction), text(other.direction));
  return true;
}
