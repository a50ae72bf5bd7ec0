#include "postprocessing/IdToSegmentRelabelingRule.h"

#include "postprocessing/RelabelingTable.h"

IdToSegmentRelabelingRule::IdToSegmentRelabelingRule(ar<Tree<ar<Vessel>>> tree)
{
  RelabelingTable::fill(tree, getMaxID(tree), labelTable, [](Vessel& vessel) {
    return static_cast<unsigned int>(vessel.getProperties().segment);
  });
}

IdToSegmentRelabelingRule::IdToSegmentRelabelingRule(const IdToSegmentRelabelingRule& other)
  : AbstractRelabelingRule(other), labelTable(other.labelTable)
{
}

IdToSegmentRelabelingRule& IdToSegmentRelabelingRule::operator=(const IdToSegmentRelabelingRule& other)
{
  labelTable = other.labelTable;
  return *this;
}

IdToSegmentRelabelingRule::~IdToSegmentRelabelingRule()
{
}

unsigned int IdToSegmentRelabelingRule::getNewLabel(const unsigned int& id) const
{
  return RelabelingTable::lookUp(labelTable, id, "IdToSegmentRelabelingRule::getNewLabel(...): Id > size()");
}

unsigned int IdToSegmentRelabelingRule::getMaxID(ar<Tree<ar<Vessel>>> tree)
{
  return RelabelingTable::maxId(tree);
}
