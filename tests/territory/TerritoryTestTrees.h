#ifndef RAMULUS_TESTS_TERRITORY_TERRITORYTESTTREES_H
#define RAMULUS_TESTS_TERRITORY_TERRITORYTESTTREES_H

// Small vessel trees for the territory tests, described as a table of
// vessels: each row names its parent row (-1 for the root, which must be row
// 0; parents come before their children) and lists its element positions.

#include "model/ArVesselTree.h"

#include <vector>

struct VesselSpec
{
  int parent;
  int id;
  VesselProperties::NType type;
  int segment;
  int resectionStatus;
  std::vector<Vector3<float>> positions;
  float diameter = 1.0f;
  float extraValue = 0.0f;
};

// The tree of the table; rows become children of their parents in row order.
inline ArVesselTree makeVesselTree(const std::vector<VesselSpec>& rows)
{
  ArVesselTree tree(new LinkedTree<ar<Vessel>>());
  std::vector<ar<ArbitraryTreeIterator<ar<Vessel>>>> at(rows.size());
  ar<TreeIterator<ar<Vessel>>> rootIt;
  for (std::size_t i = 0; i < rows.size(); ++i)
  {
    const VesselSpec& row = rows[i];
    ar<Vessel> vessel(new Vessel());
    vessel->setId(row.id);
    vessel->getProperties().type = row.type;
    vessel->getProperties().segment = row.segment;
    vessel->getProperties().resectionStatus = row.resectionStatus;
    for (const Vector3<float>& p : row.positions)
      vessel->add(VesselElement(p, row.diameter, row.extraValue));
    if (row.parent < 0)
    {
      tree->setRoot(vessel);
      rootIt = tree->preorderIterator();
      rootIt->next();
      continue;
    }
    TreeIterator<ar<Vessel>>* parent =
      row.parent == 0 ? rootIt.get() : static_cast<TreeIterator<ar<Vessel>>*>(at[row.parent].get());
    const int index = parent->getChildCount();
    parent->addChild(vessel);
    at[i] = parent->childWalkIterator(index);
  }
  return tree;
}

inline VesselSpec vesselAt(int parent, int id, std::vector<Vector3<float>> positions)
{
  return VesselSpec{parent, id, VesselProperties::PORTA, 1, 1, std::move(positions)};
}

#endif
