#include "zorvImage.h"

#include <limits>

namespace zorv
{

bool Image::SetSize(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels, std::size_t count)
{
  if (nx == 0 || ny == 0 || nz == 0 || channels == 0)
    return false;
  if (1ULL * nx * ny * nz * channels != count)
    return false;
  m_Size[0] = nx;
  m_Size[1] = ny;
  m_Size[2] = nz;
  m_Channels = channels;
  m_Values.clear();
  m_Values.shrink_to_fit();
  m_Bytes.clear();
  m_Bytes.shrink_to_fit();
  m_Words.clear();
  m_Words.shrink_to_fit();
  Modified();
  return true;
}

bool Image::Initialize(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels,
                       std::vector<double> values)
{
  if (!SetSize(nx, ny, nz, channels, values.size()))
    return false;
  m_Values = std::move(values);
  return true;
}

bool Image::InitializeSamples8(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels,
                               std::vector<std::uint8_t> samples)
{
  if (!SetSize(nx, ny, nz, channels, samples.size()))
    return false;
  m_Bytes = std::move(samples);
  return true;
}

bool Image::InitializeSamples16(unsigned int nx, unsigned int ny, unsigned int nz, unsigned int channels,
                                std::vector<std::uint16_t> samples)
{
  if (!SetSize(nx, ny, nz, channels, samples.size()))
    return false;
  m_Words = std::move(samples);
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
  if (!m_Bytes.empty())
    return m_Bytes[offset];
  if (!m_Words.empty())
    return m_Words[offset];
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
