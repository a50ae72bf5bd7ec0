#ifndef RAMULUS_POSTPROCESSING_RELEVANCEVESSELTREECLEANER_H
#define RAMULUS_POSTPROCESSING_RELEVANCEVESSELTREECLEANER_H

/// \file
/// \class RelevanceVesselTreeCleaner
/// Relevance-based pruning of side branches, followed by the joining of
/// single-child chains.
///
/// The extractor's trees can hold side branches that never leave the
/// neighbourhood of the point where they branch off (skeleton spurs at a
/// vessel's surface). A child subtree is irrelevant, and is removed, when every
/// element of its vessels (from each vessel's second element on -- the first
/// one repeats the branch point) lies close to the branch point, judged
/// against the radius r of the parent vessel at its last element:
///
///   an element at distance d is relevant when  1 - r / d  >=  threshold,
///
/// with d and r / d computed in single precision and the difference and the
/// comparison in double precision. With the default threshold 0.5 an element
/// is relevant from d = 2r (the parent's end diameter) on; an element at the
/// branch point itself (d = 0) never is. A threshold above 1 makes every
/// subtree irrelevant. With keepCycles set, a subtree is kept whenever one of
/// its vessels closes a cycle (cyclic id) with a vessel outside the subtree.
///
/// After pruning, every vessel left with exactly one child is joined with it:
/// the child's elements from its second on are appended, the child's cyclic id
/// wins where it is set, and the child's children become the node's children.
/// Chains collapse completely into their top vessel, which keeps its own id and
/// properties.
///
/// Positions and diameters are compared in whatever units the tree holds
/// (world units for an extracted tree); the test is scale-free.
///
/// Error policy: no messages and no error returns; the tree handle must hold a
/// tree. Threading: none; the cleaner holds only its two settings and may be
/// reused for any number of trees.

#include "RamulusExport.h"
#include "model/Tree.h"
#include "model/Vector3.h"
#include "model/Vessel.h"
#include "model/ar.h"
#include "postprocessing/VesselTreeCleaner.h"

class RAMULUS_EXPORT RelevanceVesselTreeCleaner : public VesselTreeCleaner
{
public:
  /// Also the default constructor: threshold 0.5, cycles not protected.
  RelevanceVesselTreeCleaner(float relevanceThreshold = 0.5f, bool keepCycles = false);
  RelevanceVesselTreeCleaner(const RelevanceVesselTreeCleaner& other); ///< Copies the threshold and the cycle setting.
  RelevanceVesselTreeCleaner& operator=(const RelevanceVesselTreeCleaner& other); ///< Copies the threshold and the cycle setting.
  ~RelevanceVesselTreeCleaner() override;

  /// Removes every irrelevant child subtree (the whole tree is walked in
  /// preorder; a removed subtree is never visited), then calls joinVessels on
  /// the same tree. Edits the tree behind the handle in place.
  void cleanTree(ar<Tree<ar<Vessel>>> tree) override;

  /// Joins every vessel that has exactly one child with that child, bottom up
  /// (postorder), so that single-child chains collapse into their top vessel.
  /// Edits the tree behind the handle in place.
  virtual void joinVessels(ar<Tree<ar<Vessel>>> tree);

private:
  /// The relevance test of the class comment for one child subtree (a view
  /// sharing the nodes of the tree), the parent's end point and radius.
  bool isDeletableSubTree(ar<Tree<ar<Vessel>>> subtree, const Vector3<float>& branchPoint,
                          float& radius, float& threshold);

  float relevanceThreshold;
  bool keepCycles;
};

#endif
