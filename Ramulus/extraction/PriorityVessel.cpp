#include "extraction/PriorityVessel.h"

PriorityVessel::PriorityVessel(ar<Tree<ar<Vessel> > > subtree_, float priority_, int vesselId_, int parentId_)
  : subtree(subtree_), priority(priority_), vesselId(vesselId_), parentId(parentId_)
{
}

PriorityVessel::~PriorityVessel() {}

float PriorityVessel::getPriority() { return priority; }
ar<Tree<ar<Vessel> > > PriorityVessel::getSubtree() { return subtree; }
int PriorityVessel::getVesselId() { return vesselId; }
int PriorityVessel::getParentId() { return parentId; }
