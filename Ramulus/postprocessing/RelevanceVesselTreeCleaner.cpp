#include "postprocessing/RelevanceVesselTreeCleaner.h"

#include "model/TreeIterator.h"

#include <cmath>
#include <set>
#include <vector>

namespace
{
typedef ar<Vessel> VesselHandle;
typedef ar<Tree<VesselHandle>> TreeHandle;
typedef ar<TreeIterator<VesselHandle>> IteratorHandle;
typedef ar<ArbitraryTreeIterator<VesselHandle>> WalkHandle;
} // namespace

RelevanceVesselTreeCleaner::RelevanceVesselTreeCleaner(float relevanceThreshold_, bool keepCycles_)
  : relevanceThreshold(relevanceThreshold_), keepCycles(keepCycles_)
{
}

RelevanceVesselTreeCleaner::RelevanceVesselTreeCleaner(const RelevanceVesselTreeCleaner& other)
  : VesselTreeCleaner(other), relevanceThreshold(other.relevanceThreshold), keepCycles(other.keepCycles)
{
}

RelevanceVesselTreeCleaner& RelevanceVesselTreeCleaner::operator=(const RelevanceVesselTreeCleaner& other)
{
  relevanceThreshold = other.relevanceThreshold;
  keepCycles = other.keepCycles;
  return *this;
}

RelevanceVesselTreeCleaner::~RelevanceVesselTreeCleaner()
{
}

void RelevanceVesselTreeCleaner::cleanTree(ar<Tree<ar<Vessel>>> tree)
{
  // The preorder iterator caches its look-ahead node, which may lie in a
  // subtree that is removed below. A second iterator trails the traversal by
  // one node; after a removal the traversal restarts from a clone of it, which
  // arrives at the same node again with its successor taken from the changed
  // tree. The trailing node precedes the current one in preorder, so it is
  // never part of a removed child subtree.
  IteratorHandle traversal(tree->preorderIterator());
  IteratorHandle trailing(tree->preorderIterator());
  bool firstStep = true;

  while (traversal->hasNext())
  {
    traversal->next();
    if (firstStep)
      firstStep = false;
    else
      trailing->next();

    if (traversal->getChildCount() <= 0)
      continue;

    // The branch point and radius of the parent's end; a vessel without
    // elements yields the zero element (origin, radius 0).
    VesselHandle vessel = traversal->getData();
    const VesselElement last = vessel->getElement(vessel->getSize() - 1);
    const Vector3<float> branchPoint = last.position;
    float radius = last.diameter * 0.5f;

    IteratorHandle children(traversal->childIterator());
    // Children before the scan position have been tested and kept. The test
    // depends only on a child's own subtree and on the parent's end, neither
    // of which a sibling's removal changes, so after a removal the new scan
    // passes over them instead of testing them again.
    int keptChildren = 0;
    while (children->hasNext())
    {
      children->next();
      bool deletable;
      {
        TreeHandle subtree(children->getSubtree());
        deletable = isDeletableSubTree(subtree, branchPoint, radius, relevanceThreshold);
      }
      if (!deletable)
      {
        ++keptChildren;
        continue;
      }

      children->remove();

      IteratorHandle resumed(trailing->clone());
      if (resumed->hasNext())
        resumed->next();
      traversal = resumed;

      children = traversal->childIterator();
      for (int i = 0; i < keptChildren && children->hasNext(); ++i)
        children->next();
    }
  }

  joinVessels(tree);
}

void RelevanceVesselTreeCleaner::joinVessels(ar<Tree<ar<Vessel>>> tree)
{
  // Postorder: a node's children are final (joined or with two or more
  // children of their own) before the node itself is looked at, so a chain
  // collapses bottom up into its top vessel in one walk. Removing the visited
  // node's only child does not touch the walk's look-ahead, which lies after
  // the node.
  IteratorHandle walk(tree->postorderIterator());
  while (walk->hasNext())
  {
    walk->next();
    if (walk->getChildCount() != 1)
      continue;

    VesselHandle vessel = walk->getData();
    VesselHandle child;
    {
      WalkHandle childWalk(walk->childWalkIterator(0));
      if (childWalk.get() == nullptr)
        continue; // the single entry is an empty slot: nothing to join
      child = childWalk->getData();
    }

    // The child's first element repeats the node's last one and is dropped.
    // Copied first, so that a vessel shared by both nodes stays intact.
    const std::vector<VesselElement> appended(child->uniqueElementsBegin(), child->elementsEnd());
    for (const VesselElement& element : appended)
      vessel->add(element);
    if (child->isCyclic())
      vessel->setCyclicId(child->getCyclicId());

    IteratorHandle childPosition(walk->childIterator());
    childPosition->next();
    childPosition->removeKeepingChildren();
  }
}

bool RelevanceVesselTreeCleaner::isDeletableSubTree(ar<Tree<ar<Vessel>>> subtree,
                                                    const Vector3<float>& branchPoint, float& radius,
                                                    float& threshold)
{
  // The ids of the subtree's vessels, for telling cycles that stay inside the
  // subtree from cycles that leave it. Only the cycle test reads them.
  std::set<int> ids;
  if (keepCycles)
  {
    IteratorHandle preorder(subtree->preorderIterator());
    while (preorder->hasNext())
      ids.insert(preorder->next()->getId());
  }

  const double limit = static_cast<double>(threshold);
  bool deletable = true;
  IteratorHandle postorder(subtree->postorderIterator());
  while (deletable && postorder->hasNext())
  {
    VesselHandle vessel = postorder->next();
    for (std::vector<VesselElement>::iterator element = vessel->uniqueElementsBegin();
         element != vessel->elementsEnd(); ++element)
    {
      const float dx = element->position.x - branchPoint.x;
      const float dy = element->position.y - branchPoint.y;
      const float dz = element->position.z - branchPoint.z;
      const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      const float ratio = radius / distance;
      // 1 - ratio in double; a NaN ratio (0 / 0) fails the comparison and
      // so counts as close, like an infinite one.
      if (1.0 - static_cast<double>(ratio) >= limit)
      {
        deletable = false;
        break;
      }
    }
    if (deletable && keepCycles && vessel->isCyclic() && ids.count(vessel->getCyclicId()) == 0)
      deletable = false;
  }
  return deletable;
}
