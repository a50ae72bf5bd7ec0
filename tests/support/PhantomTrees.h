#ifndef RAMULUS_TESTS_SUPPORT_PHANTOMTREES_H
#define RAMULUS_TESTS_SUPPORT_PHANTOMTREES_H

// Phantom -> segmentation -> SelleSkeletonizer -> BreadthFirstTreeExtractor,
// the set-up shared by the tests and benchmarks that extract trees from
// synthetic vessel phantoms (header only; needs the skeleton and extraction
// modules and ramulus_phantom).

#include "extraction/BreadthFirstTreeExtractor.h"
#include "skeleton/SelleSkeletonizer.h"

#include "support/PhantomImages.h"

#include <list>
#include <memory>

namespace phantomtrees
{
// A SelleSkeletonizer on a phantom's segmentation, with the phantom's voxel
// sizes. skeletonize() thins it and keeps what an extraction needs: the
// skeleton and distance-field images and a copy of the skeletal voxel list
// (its records stay the skeletonizer's). Both images are the caller's by the
// skeletonizer's contract; they are freed here, after the skeletonizer.
class Thinned
{
public:
  // Takes over segmentation (for instance segmentationOf(p)).
  Thinned(zorvIpPicDescriptor* segmentation, const phantom::Phantom& p)
    : skeletonizer(new SelleSkeletonizer(segmentation, false, false))
  {
    skeletonizer->setVolumeVoxelSizeX(p.voxelSizeX);
    skeletonizer->setVolumeVoxelSizeY(p.voxelSizeY);
    skeletonizer->setVolumeVoxelSizeZ(p.voxelSizeZ);
  }
  virtual ~Thinned()
  {
    zorvIpPicDescriptor* skeletonPic = skeletonizer->getVolumePic();
    zorvIpPicDescriptor* distancePic = skeletonizer->getDistanceFieldPic();
    skeletonizer.reset();
    zorvIpPicFree(skeletonPic);
    zorvIpPicFree(distancePic);
  }
  Thinned(const Thinned&) = delete;
  Thinned& operator=(const Thinned&) = delete;

  void skeletonize()
  {
    skeletonizer->skeletonize();
    keepResults();
  }
  // The part of skeletonize() after the thinning, for a caller that times
  // skeletonizer->skeletonize() alone.
  void keepResults()
  {
    volumePic = skeletonizer->getVolumePic();
    fieldPic = skeletonizer->getDistanceFieldPic();
    const std::list<DistancePoint3D*>* kept = skeletonizer->getSkeletalVoxels();
    records.assign(kept->begin(), kept->end());
  }

  // getTree on the skeleton and the kept records, without a start point
  // (labels the skeleton volume in place).
  ar<Tree<ar<Vessel> > > extractTree()
  {
    BreadthFirstTreeExtractor extractor;
    return extractor.getTree(skeletonizer->getVolume(), &records, nullptr);
  }

  std::unique_ptr<SelleSkeletonizer> skeletonizer;
  zorvIpPicDescriptor* volumePic = nullptr; // set by skeletonize()
  zorvIpPicDescriptor* fieldPic = nullptr;  // set by skeletonize()
  std::list<DistancePoint3D*> records;
};
} // namespace phantomtrees

#endif
