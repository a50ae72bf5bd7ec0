#include "model/TreeTemplates.h"

#ifndef RAMULUS_MODEL_ARVESSELTREE_H
#define RAMULUS_MODEL_ARVESSELTREE_H

/// \file
/// ArVesselTree, the handle type of a vessel tree.

#include "model/Vessel.h"
#include "model/ar.h"

/// A vessel tree, always held through a handle.
typedef ar<Tree<ar<Vessel>>> ArVesselTree;

#endif
