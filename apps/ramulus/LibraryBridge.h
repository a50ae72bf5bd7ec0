#ifndef RAMULUS_APP_LIBRARYBRIDGE_H
#define RAMULUS_APP_LIBRARYBRIDGE_H

#include "FlatTree.h"
#include "ImageGeometry.h"

#include <Ramulus/Ramulus.h>

#include <cstdint>
#include <memory>
#include <vector>

// Conversions between the tool's image and tree data and the library's
// descriptors and trees.
class LibraryBridge
{
public:
  struct DescriptorDeleter
  {
    void operator()(zorvIpPicDescriptor* pic) const { zorvIpPicFree(pic); }
  };
  using Descriptor = std::unique_ptr<zorvIpPicDescriptor, DescriptorDeleter>;

  // A new zero-filled 3-D descriptor of the image's extents with the given
  // pixel type; UserError when the library refuses the size or memory runs out.
  static Descriptor makeDescriptor(const ImageGeometry& geometry, zorvIpPicType_t type, unsigned bits);

  // Calls visit(vessel, parentId, treeIndex) for every vessel of the forest,
  // tree by tree, each tree in preorder (parents first); parentId is -1 for
  // a tree's root vessel. Empty tree handles are skipped.
  template <typename Visit>
  static void forEachVessel(const std::vector<ArVesselTree>& trees, Visit&& visit)
  {
    for (std::size_t t = 0; t < trees.size(); ++t)
    {
      ArVesselTree tree = trees[t]; // the library's iterators take a non-const handle
      if (!tree.get())
        continue;
      ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
      while (it->hasNext())
      {
        ar<Vessel> vessel = it->next();
        Node<ar<Vessel>>* parent = it->getNode()->getParent();
        visit(*vessel, parent ? parent->getData()->getId() : -1, static_cast<int>(t));
      }
    }
  }

  // All trees of a forest laid out flat, tree by tree, each vessel with its
  // tree index, element positions taken from the library's millimetres along
  // the image axes into the image's physical space, and, for a vessel that
  // closes a cycle, the sample of the other vessel nearest to its end (where
  // the cycle closes).
  static FlatTree flattenForest(const std::vector<ArVesselTree>& trees, const ImageGeometry& geometry);

  static int vesselCount(ArVesselTree tree);
  static int maximumVesselId(ArVesselTree tree);

  // The subtree view rooted at the vessel with this id (empty handle when no
  // vessel has it). The view shares the tree's nodes and must not outlive it.
  static ArVesselTree subtreeOf(ArVesselTree tree, int vesselId);
};

#endif
