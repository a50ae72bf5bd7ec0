#ifndef RAMULUS_MODEL_TREETEMPLATES_H
#define RAMULUS_MODEL_TREETEMPLATES_H

/// \file
/// All templates of the linked vessel tree, in dependency order.
///
/// Every tree and iterator header includes this file first, so whichever of
/// them a caller includes, all class templates are defined (bases before the
/// classes derived from them) before any of their member functions is
/// instantiated. The member functions refer to each other across classes
/// (a tree creates iterators, iterators create subtree views).
///
/// Error policy of the tree and its iterators: operations that find nothing
/// answer false, -1 or null; next() past the end and goChild/goParent on a walk
/// without a node throw NoSuchElementException by value; a walk asked for an
/// unsupported inner kind throws a new IllegalArgumentException by pointer
/// (the catcher deletes it). Nothing prints or ends the process.

#include "model/TreeForward.h"

#include "model/Node.h"
#include "model/LinkedNode.h"
#include "model/TreeListener.h"
#include "model/Tree.h"
#include "model/LinkedTree.h"
#include "model/Iterator.h"
#include "model/TreeIterator.h"
#include "model/NoSuchElementException.h"
#include "model/IllegalArgumentException.h"
#include "model/ArbitraryTreeIterator.h"
#include "model/AbstractLinkedTreeIterator.h"
#include "model/PreorderTreeIterator.h"
#include "model/InorderTreeIterator.h"
#include "model/PostorderTreeIterator.h"
#include "model/LevelorderTreeIterator.h"
#include "model/LeafTreeIterator.h"
#include "model/ChildTreeIterator.h"
#include "model/RootTreeIterator.h"
#include "model/WalkTreeIterator.h"
#include "model/ArVesselTree.h"

#endif
