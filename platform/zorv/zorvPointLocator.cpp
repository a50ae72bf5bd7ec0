#include "zorvPointLocator.h"

#include <ANN/ANN.h>

#include <limits>
#include <vector>

namespace zorv
{

struct PointLocator::Tree
{
  std::vector<IdType> ids;
  ANNpointArray points = nullptr;
  ANNkd_tree* tree = nullptr;

  ~Tree()
  {
    delete tree;
    if (points)
      annDeallocPts(points);
  }
};

PointLocator::PointLocator() = default;
PointLocator::~PointLocator() = default;

void PointLocator::SetPoints(const PointSet* points)
{
  m_Tree.reset();
  if (!points || points->GetSize(0) == 0)
    return;
  auto tree = std::make_unique<Tree>();
  const int n = points->GetSize(0);
  tree->points = annAllocPts(n, 3);
  tree->ids.reserve(n);
  int k = 0;
  for (const auto& entry : points->GetPoints(0))
  {
    for (int axis = 0; axis < 3; ++axis)
      tree->points[k][axis] = entry.second[axis];
    tree->ids.push_back(entry.first);
    ++k;
  }
  tree->tree = new ANNkd_tree(tree->points, n, 3, 1, ANN_KD_SUGGEST);
  m_Tree = std::move(tree);
  Modified();
}

PointLocator::IdType PointLocator::FindClosestPoint(const PointSet::PointType& point) const
{
  IdType id;
  DistanceType distance;
  FindClosestPointAndDistance(point, &id, &distance);
  return id;
}

bool PointLocator::FindClosestPointAndDistance(const PointSet::PointType& point, IdType* id,
                                               DistanceType* distance) const
{
  if (!m_Tree)
  {
    if (id)
      *id = -1;
    if (distance)
      *distance = std::numeric_limits<DistanceType>::infinity();
    return false;
  }
  double query[3] = {point[0], point[1], point[2]};
  ANNidx index = -1;
  ANNdist squared = 0;
  m_Tree->tree->annkSearch(query, 1, &index, &squared, 0.0);
  if (id)
    *id = m_Tree->ids[index];
  if (distance)
    *distance = squared;
  return true;
}

} // namespace zorv
