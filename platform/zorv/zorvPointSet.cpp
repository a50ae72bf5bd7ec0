#include "zorvPointSet.h"

namespace zorv
{

PointSet::PointSet() : m_Points(1)
{
}

PointSet::PointType PointSet::GetPoint(PointIdentifier id, int t) const
{
  PointType result;
  result.Fill(0.0);
  if (t < 0 || t >= GetTimeSteps())
    return result;
  const auto it = m_Points[t].find(id);
  return it == m_Points[t].end() ? result : it->second;
}

void PointSet::SetPoint(PointIdentifier id, const PointType& point, int t)
{
  if (t < 0)
    return;
  if (t >= GetTimeSteps())
    m_Points.resize(static_cast<std::size_t>(t) + 1);
  m_Points[t][id] = point;
  Modified();
}

bool PointSet::IndexExists(PointIdentifier id, int t) const
{
  return t >= 0 && t < GetTimeSteps() && m_Points[t].count(id) != 0;
}

int PointSet::GetSize(int t) const
{
  return (t >= 0 && t < GetTimeSteps()) ? static_cast<int>(m_Points[t].size()) : 0;
}

const PointSet::PointsContainer& PointSet::GetPoints(int t) const
{
  static const PointsContainer empty;
  return (t >= 0 && t < GetTimeSteps()) ? m_Points[t] : empty;
}

void PointSet::Clear()
{
  m_Points.assign(1, PointsContainer());
  Modified();
}

BaseGeometry::Pointer PointSet::GetGeometry(int t) const
{
  BaseGeometry::Pointer geometry = BaseGeometry::New();
  for (const auto& entry : GetPoints(t))
    geometry->Include(entry.second[0], entry.second[1], entry.second[2]);
  return geometry;
}

} // namespace zorv
