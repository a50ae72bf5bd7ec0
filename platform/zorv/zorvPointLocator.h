#ifndef ZORV_POINTLOCATOR_H
#define ZORV_POINTLOCATOR_H

// Nearest-point queries over the points of a point set (time step 0), with a
// kd-tree (exact search, error bound 0).
//
// Distance value: the locator reports the SQUARED Euclidean distance between
// the query and the nearest point, as kd-tree locators do; a limit of 100 on
// that value therefore means 10 mm.
//
// The locator copies the coordinates in SetPoints; later changes of the point
// set are not seen. Among points at the same distance, any one may be found.

#include "zorvPointSet.h"

#include <memory>

namespace zorv
{

class PointLocator : public itk::Object
{
public:
  using Self = PointLocator;
  using Superclass = itk::Object;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkNewMacro(Self);
  itkTypeMacro(PointLocator, itk::Object);

  using IdType = PointSet::PointIdentifier;
  using DistanceType = double;

  /// Builds the search tree over the points of `points` at time step 0
  /// (null: no points).
  void SetPoints(const PointSet* points);

  /// Id (in the point set) of the nearest point, or -1 when there are no
  /// points.
  IdType FindClosestPoint(const PointSet::PointType& point) const;

  /// Nearest point and its squared distance. With no points: id -1,
  /// distance +infinity, result false.
  bool FindClosestPointAndDistance(const PointSet::PointType& point, IdType* id, DistanceType* distance) const;

protected:
  PointLocator();
  ~PointLocator() override;

private:
  struct Tree;
  std::unique_ptr<Tree> m_Tree;
};

} // namespace zorv

#endif
