#ifndef ZORV_BASEDATA_H
#define ZORV_BASEDATA_H

// Base of every data object the workbench shows (images, surfaces, point
// sets). Data objects are reference counted through itk::SmartPointer
// (`Pointer`); a data node or the caller's pointer keeps them alive.
// Time steps count from 0; the Surface Bench uses time step 0 only.

#include "zorvBaseGeometry.h"

#include <itkObject.h>

namespace zorv
{

class BaseData : public itk::Object
{
public:
  using Self = BaseData;
  using Superclass = itk::Object;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkTypeMacro(BaseData, itk::Object);

  /// A new geometry object holding the bounds of the data at time step t
  /// (computed on each call; never null).
  virtual BaseGeometry::Pointer GetGeometry(int t = 0) const = 0;

protected:
  BaseData() = default;
  ~BaseData() override = default;
};

} // namespace zorv

#endif
