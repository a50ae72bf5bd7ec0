#include "zorvImage.h"

#include <limits>

namespace zorv
{

bool Image::Initialize(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels,
                       std::vector<double> values)
{
  if (nx == 0 || ny == 0 || nz == 0 || channels == 0)
    return false;
  const unsigned long long count = 1ULL * nx * ny * nz * channels;
  if (count != values.size())
    return false;
  m_Size[0] = nx;
  m_Size[1] = ny;
  m_Size[2] = nz;
  m_Channels = channels;
  m_Values = std::move(values);
  Modified();
  return true;
}

bool Image::IsIndexInside(const IndexType& index) const
{
  for (int axis = 0; axis < 3; ++axis)
    if (index[axis] < 0 || index[axis] >= static_cast<IndexType::IndexValueType>(m_Size[axis]))
      return false;
  return true;
}

double Image::GetPixelValueByIndex(const IndexType& index, unsigned int t, unsigned int component) const
{
  if (t != 0 || component >= m_Channels || !IsIndexInside(index))
    return std::numeric_limits<double>::quiet_NaN();
  const unsigned long long offset =
    ((1ULL * index[2] * m_Size[1] + index[1]) * m_Size[0] + index[0]) * m_Channels + component;
  return m_Values[offset];
}

BaseGeometry::Pointer Image::GetGeometry(int) const
{
  BaseGeometry::Pointer geometry = BaseGeometry::New();
  if (m_Channels != 0)
  {
    const double bounds[6] = {0, double(m_Size[0]), 0, double(m_Size[1]), 0, double(m_Size[2])};
    geometry->SetBounds(bounds);
  }
  return geometry;
}

} // namespace zorv
