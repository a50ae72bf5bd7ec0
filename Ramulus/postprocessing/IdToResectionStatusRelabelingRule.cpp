#include "postprocessing/IdToResectionStatusRelabelingRule.h"

#include "postprocessing/RelabelingTable.h"

IdToResectionStatusRelabelingRule::IdToResectionStatusRelabelingRule(ar<Tree<ar<Vessel>>> tree)
{
  RelabelingTable::fill(tree, getMaxID(tree), labelTable, [](Vessel& vessel) {
    return static_cast<unsigned int>(vessel.getProperties().resectionStatus);
  });
}

IdToResectionStatusRelabelingRule::IdToResectionStatusRelabelingRule(const IdToResectionStatusRelabelingRule& other)
  : AbstractRelabelingRule(other), labelTable(other.labelTable)
{
}

IdToResectionStatusRelabelingRule& IdToResectionStatusRelabelingRule::operator=(const IdToResectionStatusRelabelingRule& other)
{
  labelTable = other.labelTable;
  return *this;
}

IdToResectionStatusRelabelingRule::~IdToResectionStatusRelabelingRule()
{
}

unsigned int IdToResectionStatusRelabelingRule::getNewLabel(const unsigned int& id) const
{
  return RelabelingTable::lookUp(labelTable, id, "IdToResectionStatusRelabelingRule::getNewLabel(...): Id > size()!");
}

unsigned int IdToResectionStatusRelabelingRule::getMaxID(ar<Tree<ar<Vessel>>> tree)
{
  return RelabelingTable::maxId(tree);
}
