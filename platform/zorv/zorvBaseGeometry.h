#ifndef ZORV_BASEGEOMETRY_H
#define ZORV_BASEGEOMETRY_H

// The geometry of a data object: its axis-aligned bounding box in world
// coordinates (millimetres). The render views re-centre on it. An empty
// geometry (no points) has IsEmpty() true and bounds of zero.

#include <itkObject.h>
#include <itkObjectFactory.h>

namespace zorv
{

class BaseGeometry : public itk::Object
{
public:
  using Self = BaseGeometry;
  using Superclass = itk::Object;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkNewMacro(Self);
  itkTypeMacro(BaseGeometry, itk::Object);

  /// Bounds as xmin, xmax, ymin, ymax, zmin, zmax.
  void SetBounds(const double bounds[6]);
  void GetBounds(double bounds[6]) const;
  /// Grows the box to hold the point (x, y, z).
  void Include(double x, double y, double z);
  bool IsEmpty() const { return m_Empty; }
  void GetCenter(double center[3]) const;

protected:
  BaseGeometry() = default;
  ~BaseGeometry() override = default;

private:
  bool m_Empty = true;
  double m_Bounds[6] = {0, 0, 0, 0, 0, 0};
};

} // namespace zorv

#endif
