#include "analysis/Cycles.h"

#include "model/TreeIterator.h"

#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace ramulus
{
namespace analysis
{
CycleRepair repairCycles(ArVesselTree tree, double reach)
{
  CycleRepair repair;
  if (!tree.get() || tree->size() == 0)
    return repair;
  std::vector<ar<Vessel>> vessels;
  std::set<int> ids;
  {
    std::unique_ptr<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
    while (it->hasNext())
    {
      vessels.push_back(it->next());
      ids.insert(vessels.back()->getId());
    }
  }
  for (ar<Vessel>& v : vessels)
  {
    if (v->getCyclicId() == -1 || ids.count(v->getCyclicId()) || v->getSize() == 0)
      continue;
    const Vector3<float> end = v->getElementsList().back().position;
    double best = std::numeric_limits<double>::infinity();
    int bestId = -1;
    for (ar<Vessel>& other : vessels)
    {
      if (other.get() == v.get())
        continue;
      for (const VesselElement& e : other->getElementsList())
      {
        const double dx = e.position.x - end.x, dy = e.position.y - end.y, dz = e.position.z - end.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best)
        {
          best = d2;
          bestId = other->getId();
        }
      }
    }
    if (bestId != -1 && best <= reach * reach)
    {
      v->setCyclicId(bestId);
      ++repair.redirected;
    }
    else
    {
      v->setCyclicId(-1);
      ++repair.cleared;
    }
  }
  return repair;
}
}
}
