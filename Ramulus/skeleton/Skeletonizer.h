#ifndef RAMULUS_SKELETON_SKELETONIZER_H
#define RAMULUS_SKELETON_SKELETONIZER_H

/// \file
/// \class Skeletonizer
/// Skeletonization: thinning a binary 3-D segmentation (object non-zero,
/// background 0) to a skeleton of lines one voxel thick, with each skeleton
/// voxel's distance to the segmentation's border.
///
/// Skeletonizer is the abstract frame of the library's skeletonizers. The
/// constructor brings the caller's image into the one pixel type thinning
/// works on (unsigned integer, 8 bits), allocates a float distance-field image
/// of the same extents (unless declined), wraps both in VolumeAccessors and
/// creates the OrderedBorderVoxelListProcessor that deletes voxels. The
/// thinning itself (skeletonize) is the subclasses' (SelleSkeletonizer,
/// CleaningSelleSkeletonizer); afterwards the getters give the thinned volume
/// and the distance field.
///
/// Geometry: voxels are addressed by indices (x, y, z); distances are in the
/// units of the voxel sizes, which start at 1.0 and are set through the
/// voxel-size setters before skeletonize.
///
/// Ownership and lifetime:
/// - The input image: when it is already 8-bit unsigned (type 4, 8 bits) it
///   IS the volume image, and thinning changes the caller's data in place.
///   Otherwise the constructor converts it and FREES the descriptor passed in
///   (the caller's pointer is invalid afterwards); the converted image is
///   reached through getVolumePic.
/// - Both images (volume and distance field) belong to the CALLER: the
///   skeletonizer never frees them, they outlive it, and the caller frees
///   them with zorvIpPicFree (getVolumePic, getDistanceFieldPic).
/// - The accessors and the border voxel processor are owned by the
///   skeletonizer and die with it.
///
/// Error policy: the constructor writes a line to std::cout and ends the
/// process with exit code 1 for a null input, one that is not 3-D, or one
/// with an axis longer than 32767 voxels (voxel records hold 16-bit
/// coordinates); nothing else is reported here.
///
/// Threading: one thread at a time. SelleSkeletonizer works parts of the
/// thinning (the first border among them) on TBB's threads within the call;
/// the result is the same for any number of threads, and TBB's
/// global_control limits them.
///
/// Virtual operations, in this order: destructor, setBorderVoxelListProcessor,
/// getVolumePic, getDistanceFieldPic, getVolume, getDistanceField,
/// getBorderVoxelListProcessor, skeletonize (pure), setVolumeVoxelSizeX,
/// setVolumeVoxelSizeY, setVolumeVoxelSizeZ.

#include "RamulusExport.h"
#include "descriptor/zorvIpPicDescriptor.h"
#include "skeleton/BorderVoxelListProcessor.h"
#include "volume/VolumeAccessor.h"

class RAMULUS_EXPORT Skeletonizer
{
public:
  /// inputImage: the segmentation (see Ownership). manyNeighboursFirst: the
  /// ordering flag of the border voxel processor. withoutDistanceField: no
  /// distance-field image; the distance accessor then has no image (reads 0,
  /// ignores writes) and getDistanceFieldPic answers null.
  Skeletonizer(zorvIpPicDescriptor* inputImage, bool manyNeighboursFirst, bool withoutDistanceField);
  /// Deletes the processor and both accessors; frees neither image.
  virtual ~Skeletonizer();

  /// DELETES the current processor and owns the given one. A new processor
  /// should work on getVolume() and getDistanceField().
  virtual void setBorderVoxelListProcessor(BorderVoxelListProcessor* processor);
  /// The image behind the volume accessor (the caller's to free).
  virtual zorvIpPicDescriptor* getVolumePic();
  /// The distance-field image (the caller's to free), or null without one.
  virtual zorvIpPicDescriptor* getDistanceFieldPic();
  ///@{
  /// The accessors and the processor; they stay the skeletonizer's.
  virtual VolumeAccessor<unsigned char>* getVolume();
  virtual VolumeAccessor<float>* getDistanceField();
  virtual BorderVoxelListProcessor* getBorderVoxelListProcessor();
  ///@}
  /// Thins the volume in place.
  virtual void skeletonize() = 0;
  ///@{
  /// Set the voxel size on the volume accessor, then on the distance-field
  /// accessor (each recomputes its smallest size and size order).
  virtual void setVolumeVoxelSizeX(float size);
  virtual void setVolumeVoxelSizeY(float size);
  virtual void setVolumeVoxelSizeZ(float size);
  ///@}

  Skeletonizer(const Skeletonizer&) = delete;
  Skeletonizer& operator=(const Skeletonizer&) = delete;

protected:
  /// Null gives null; a descriptor that has the type and bits already is
  /// answered unchanged; otherwise the converted image, and the given
  /// descriptor is freed (only when the conversion succeeded, so a failed
  /// conversion loses nothing).
  zorvIpPicDescriptor* convertVolume(zorvIpPicDescriptor* pic, zorvIpPicType_t type, unsigned int bitsPerElement);

  BorderVoxelListProcessor* borderVoxelListProcessor; ///< owned
  VolumeAccessor<unsigned char>* volume;              ///< owned; the image stays the caller's
  VolumeAccessor<float>* distanceField;               ///< owned; the image stays the caller's
  bool withoutDistanceField; ///< stored as given; nothing reads it
};

#endif
