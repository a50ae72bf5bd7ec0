#include "postprocessing/IdToTypeRelabelingRule.h"

#include "postprocessing/RelabelingTable.h"

IdToTypeRelabelingRule::IdToTypeRelabelingRule(ar<Tree<ar<Vessel>>> tree)
{
  RelabelingTable::fill(tree, getMaxID(tree), labelTable, [](Vessel& vessel) {
    return static_cast<unsigned int>(vessel.getProperties().type) + 1u;
  });
}

IdToTypeRelabelingRule::IdToTypeRelabelingRule(const IdToTypeRelabelingRule& other)
  : AbstractRelabelingRule(other), labelTable(other.labelTable)
{
}

IdToTypeRelabelingRule& IdToTypeRelabelingRule::operator=(const IdToTypeRelabelingRule& other)
{
  labelTable = other.labelTable;
  return *this;
}

IdToTypeRelabelingRule::~IdToTypeRelabelingRule()
{
}

unsigned int IdToTypeRelabelingRule::getNewLabel(const unsigned int& id) const
{
  return RelabelingTable::lookUp(labelTable, id, "IdToTypeRelabelingRule::getNewLabel(...): Id > size()!");
}

unsigned int IdToTypeRelabelingRule::getMaxID(ar<Tree<ar<Vessel>>> tree)
{
  return RelabelingTable::maxId(tree);
}
