#include "zorvSurface.h"

#include <vtkPolyData.h>

namespace zorv
{

Surface::~Surface() = default;

vtkPolyData* Surface::GetVtkPolyData(unsigned int t) const
{
  return t < m_PolyData.size() ? m_PolyData[t].GetPointer() : nullptr;
}

void Surface::SetVtkPolyData(vtkPolyData* polyData, unsigned int t)
{
  if (t >= m_PolyData.size())
    m_PolyData.resize(static_cast<std::size_t>(t) + 1);
  m_PolyData[t] = polyData;
  Modified();
}

BaseGeometry::Pointer Surface::GetGeometry(int t) const
{
  BaseGeometry::Pointer geometry = BaseGeometry::New();
  vtkPolyData* data = t >= 0 ? GetVtkPolyData(static_cast<unsigned int>(t)) : nullptr;
  if (data && data->GetNumberOfPoints() > 0)
  {
    double bounds[6];
    data->GetBounds(bounds);
    geometry->SetBounds(bounds);
  }
  return geometry;
}

} // namespace zorv
