#ifndef RAMULUS_EXTRACTION_PRIORITYVESSEL_H
#define RAMULUS_EXTRACTION_PRIORITYVESSEL_H

// A vessel waiting to be walked by the BreadthFirstTreeExtractor: the
// subtree view whose root node holds the vessel, its priority (the diameter
// of its first element, the branching element), its id and its parent's id.
// The entry holds one handle on the view and releases it when deleted.

#include "model/ArVesselTree.h"

class PriorityVessel
{
public:
  PriorityVessel(ar<Tree<ar<Vessel> > > subtree, float priority, int vesselId, int parentId);
  virtual ~PriorityVessel();

  virtual float getPriority();
  virtual ar<Tree<ar<Vessel> > > getSubtree();
  virtual int getVesselId();
  virtual int getParentId();

private:
  ar<Tree<ar<Vessel> > > subtree;
  float priority;
  int vesselId;
  int parentId;
};

#endif
