#ifndef RAMULUS_POSTPROCESSING_RELABELINGTABLE_H
#define RAMULUS_POSTPROCESSING_RELABELINGTABLE_H

// Internal: the id-to-label table shared by the three relabeling rules. Not
// installed as part of the interface of any class.

#include "model/Tree.h"
#include "model/TreeIterator.h"
#include "model/Vessel.h"
#include "model/ar.h"

#include <vector>

namespace RelabelingTable
{

// The largest vessel id met in a preorder walk, at least 0 (negative ids
// never count).
inline unsigned int maxId(ar<Tree<ar<Vessel>>> tree)
{
  int m = 0;
  ar<TreeIterator<ar<Vessel>>> preorder(tree->preorderIterator());
  while (preorder->hasNext())
  {
    const int id = preorder->next()->getId();
    if (id > m)
      m = id;
  }
  return static_cast<unsigned int>(m);
}

// Resizes the table to maxId + 1 zero entries and stores label(vessel) at the
// id of every vessel with a non-negative id, in preorder (the last vessel of
// an id wins).
template <class LabelOf>
void fill(ar<Tree<ar<Vessel>>> tree, unsigned int maxId, std::vector<unsigned int>& table, LabelOf labelOf)
{
  table.assign(static_cast<std::size_t>(maxId) + 1, 0u);
  ar<TreeIterator<ar<Vessel>>> preorder(tree->preorderIterator());
  while (preorder->hasNext())
  {
    ar<Vessel> vessel = preorder->next();
    const int id = vessel->getId();
    if (id >= 0)
      table[static_cast<std::size_t>(id)] = labelOf(*vessel);
  }
}

// The label of an id, or the "Range overflow: <id>" line on std::cout and a
// std::runtime_error with the rule's message.
unsigned int lookUp(const std::vector<unsigned int>& table, unsigned int id, const char* message);

} // namespace RelabelingTable

#endif
