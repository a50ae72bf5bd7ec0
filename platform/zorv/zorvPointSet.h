#ifndef ZORV_POINTSET_H
#define ZORV_POINTSET_H

// A set of 3-D points (doubles, millimetres) with integer ids, per time step.
// Ids need not be contiguous; GetSize counts the points present. Reading a
// point that does not exist gives (0, 0, 0).

#include "zorvBaseData.h"

#include <itkPoint.h>

#include <map>
#include <vector>

namespace zorv
{

class PointSet : public BaseData
{
public:
  using Self = PointSet;
  using Superclass = BaseData;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkNewMacro(Self);
  itkTypeMacro(PointSet, BaseData);

  using PointType = itk::Point<double, 3>;
  using PointIdentifier = int;
  using PointsContainer = std::map<PointIdentifier, PointType>;

  PointType GetPoint(PointIdentifier id, int t = 0) const;
  /// Sets (or adds) the point with this id at time step t.
  void SetPoint(PointIdentifier id, const PointType& point, int t = 0);
  /// Same as SetPoint (name used by the toolkit's readers).
  void InsertPoint(PointIdentifier id, const PointType& point, int t = 0) { SetPoint(id, point, t); }
  bool IndexExists(PointIdentifier id, int t = 0) const;
  /// Number of points at time step t (0 for a time step without points).
  int GetSize(int t = 0) const;
  /// Number of time steps that hold a container (at least 1).
  int GetTimeSteps() const { return static_cast<int>(m_Points.size()); }
  /// The points of time step t in ascending id order.
  const PointsContainer& GetPoints(int t = 0) const;
  void Clear();

  BaseGeometry::Pointer GetGeometry(int t = 0) const override;

protected:
  PointSet();
  ~PointSet() override = default;

private:
  std::vector<PointsContainer> m_Points;
};

} // namespace zorv

#endif
