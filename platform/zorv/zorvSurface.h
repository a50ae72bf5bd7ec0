#ifndef ZORV_SURFACE_H
#define ZORV_SURFACE_H

// A surface: VTK polygon data per time step. The surface holds a reference to
// the polygon data it is given; callers that change the data afterwards
// change the surface.

#include "zorvBaseData.h"

#include <vtkSmartPointer.h>

#include <vector>

class vtkPolyData;

namespace zorv
{

class Surface : public BaseData
{
public:
  using Self = Surface;
  using Superclass = BaseData;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkNewMacro(Self);
  itkTypeMacro(Surface, BaseData);

  /// The polygon data of time step t; null when none was set.
  vtkPolyData* GetVtkPolyData(unsigned int t = 0) const;
  void SetVtkPolyData(vtkPolyData* polyData, unsigned int t = 0);

  BaseGeometry::Pointer GetGeometry(int t = 0) const override;

protected:
  Surface() = default;
  ~Surface() override;

private:
  std::vector<vtkSmartPointer<vtkPolyData>> m_PolyData;
};

} // namespace zorv

#endif
