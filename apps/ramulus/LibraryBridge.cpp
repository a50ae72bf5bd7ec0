#include "LibraryBridge.h"

#include "TerritoryTable.h"

#include "UserError.h"

#include <algorithm>

LibraryBridge::Descriptor LibraryBridge::makeDescriptor(const ImageGeometry& geometry, zorvIpPicType_t type,
                                                        unsigned bits)
{
  Descriptor pic(zorvIpPicNew());
  if (!pic)
    throw UserError("out of memory for an image descriptor");
  pic->type = type;
  pic->bitsPerElement = bits;
  pic->dim = 3;
  for (int i = 0; i < 3; ++i)
    pic->n[i] = static_cast<std::uint32_t>(geometry.size[i]);
  if (!_zorvIpPicAllocData(pic.get(), 1))
    throw UserError("an image of " + std::to_string(geometry.size[0]) + " x " + std::to_string(geometry.size[1]) +
                    " x " + std::to_string(geometry.size[2]) + " voxels is too large for the library's 32-bit sizes"
                    " or for the memory available");
  return pic;
}

FlatTree LibraryBridge::flattenForest(const std::vector<ArVesselTree>& trees, const ImageGeometry& geometry)
{
  FlatTree flat;
  forEachVessel(trees, [&](Vessel& vessel, int parentId, int tree) {
    FlatVessel v;
    v.id = vessel.getId();
    v.parentId = parentId;
    v.tree = tree;
    v.cyclicId = vessel.getCyclicId();
    const VesselProperties& properties = vessel.getProperties();
    // As the segment map numbers it (0: none), like the territory table.
    v.segment = vesselcodes::segmentLabel(properties.segment);
    v.type = static_cast<int>(properties.type);
    v.resectionStatus = properties.resectionStatus;
    for (auto e = vessel.elementsBegin(); e != vessel.elementsEnd(); ++e)
    {
      const Vector3<float>& p = e->position;
      v.samples.push_back(FlatSample{geometry.scaledIndexToPhysical(p.x, p.y, p.z), e->diameter, e->extraValue});
    }
    flat.vessels.push_back(std::move(v));
  });
  for (FlatVessel& v : flat.vessels)
  {
    const int target = v.cyclicId == -1 ? -1 : flat.indexOf(v.cyclicId);
    if (target < 0 || v.samples.empty())
      continue;
    const FlatVessel& c = flat.vessels[static_cast<std::size_t>(target)];
    double best = -1.0;
    for (std::size_t i = 0; i < c.samples.size(); ++i)
    {
      double d = 0.0;
      for (int a = 0; a < 3; ++a)
        d += (c.samples[i].position[a] - v.samples.back().position[a]) *
             (c.samples[i].position[a] - v.samples.back().position[a]);
      if (best < 0.0 || d < best)
      {
        best = d;
        v.cyclicElement = static_cast<int>(i);
      }
    }
  }
  return flat;
}

int LibraryBridge::vesselCount(ArVesselTree tree)
{
  return tree.get() ? tree->size() : 0;
}

int LibraryBridge::maximumVesselId(ArVesselTree tree)
{
  int maximum = -1;
  if (!tree.get())
    return maximum;
  ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
  while (it->hasNext())
    maximum = std::max(maximum, it->next()->getId());
  return maximum;
}

ArVesselTree LibraryBridge::subtreeOf(ArVesselTree tree, int vesselId)
{
  if (!tree.get())
    return ArVesselTree();
  ar<TreeIterator<ar<Vessel>>> it(tree->preorderIterator());
  while (it->hasNext())
    if (it->next()->getId() == vesselId)
      return ArVesselTree(it->getSubtree());
  return ArVesselTree();
}
