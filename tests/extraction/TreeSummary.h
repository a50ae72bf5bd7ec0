#ifndef RAMULUS_TESTS_EXTRACTION_TREESUMMARY_H
#define RAMULUS_TESTS_EXTRACTION_TREESUMMARY_H

// A flat picture of an extracted tree for the tests: every vessel in
// preorder with its ids, its elements and the ids of its children.

#include "model/ArVesselTree.h"

#include <map>
#include <vector>

struct VesselSummary
{
  int id = -1;
  int cyclicId = -1;
  int parentId = -1; // -1 for the root
  std::vector<VesselElement> elements;
  std::vector<int> children;
};

inline std::vector<VesselSummary> summarize(ar<Tree<ar<Vessel> > > tree)
{
  std::vector<VesselSummary> out;
  std::map<int, int> parentOf;
  ar<TreeIterator<ar<Vessel> > > it(tree->preorderIterator());
  while (it->hasNext())
  {
    ar<Vessel> v = it->next();
    VesselSummary s;
    s.id = v->getId();
    s.cyclicId = v->getCyclicId();
    s.elements.assign(v->elementsBegin(), v->elementsEnd());
    ar<TreeIterator<ar<Vessel> > > children(it->childIterator());
    while (children->hasNext())
    {
      const int child = children->next()->getId();
      s.children.push_back(child);
      parentOf[child] = s.id;
    }
    out.push_back(s);
  }
  for (VesselSummary& s : out)
    if (parentOf.count(s.id))
      s.parentId = parentOf[s.id];
  return out;
}

inline const VesselSummary* findVessel(const std::vector<VesselSummary>& vessels, int id)
{
  for (const VesselSummary& s : vessels)
    if (s.id == id)
      return &s;
  return nullptr;
}

#endif
