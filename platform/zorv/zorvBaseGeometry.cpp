#include "zorvBaseGeometry.h"

#include <algorithm>

namespace zorv
{

void BaseGeometry::SetBounds(const double bounds[6])
{
  std::copy(bounds, bounds + 6, m_Bounds);
  m_Empty = false;
  Modified();
}

void BaseGeometry::GetBounds(double bounds[6]) const
{
  std::copy(m_Bounds, m_Bounds + 6, bounds);
}

void BaseGeometry::Include(double x, double y, double z)
{
  const double p[3] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis)
  {
    if (m_Empty)
    {
      m_Bounds[2 * axis] = m_Bounds[2 * axis + 1] = p[axis];
    }
    else
    {
      m_Bounds[2 * axis] = std::min(m_Bounds[2 * axis], p[axis]);
      m_Bounds[2 * axis + 1] = std::max(m_Bounds[2 * axis + 1], p[axis]);
    }
  }
  m_Empty = false;
}

void BaseGeometry::GetCenter(double center[3]) const
{
  for (int axis = 0; axis < 3; ++axis)
    center[axis] = 0.5 * (m_Bounds[2 * axis] + m_Bounds[2 * axis + 1]);
}

} // namespace zorv
