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

  // The tree laid out flat, element positions taken from the library's
  // millimetres along the image axes into the image's physical space.
  static FlatTree flatten(ArVesselTree tree, const ImageGeometry& geometry);
  // All trees of a forest, tree by tree, each vessel with its tree index and,
  // for a vessel that closes a cycle, the sample of the other vessel nearest
  // to its end (where the cycle closes).
  static FlatTree flattenForest(const std::vector<ArVesselTree>& trees, const ImageGeometry& geometry);

  static int vesselCount(ArVesselTree tree);
  static int maximumVesselId(ArVesselTree tree);

  // The subtree view rooted at the vessel with this id (empty handle when no
  // vessel has it). The view shares the tree's nodes and must not outlive it.
  static ArVesselTree subtreeOf(ArVesselTree tree, int vesselId);
};

#endif
