#ifndef RAMULUS_VOLUME_VOLUMEACCESSOR_H
#define RAMULUS_VOLUME_VOLUMEACCESSOR_H

/// \file
/// Typed, bounds-checked voxel access to a three-dimensional image.
///
/// Geometry: the accessor addresses voxels by integer indices (x, y, z), x
/// running fastest; voxel (x, y, z) is element (sizeY * z + y) * sizeX + x of
/// the descriptor's pixel data, with sizeX, sizeY, sizeZ taken from n[0], n[1],
/// n[2]. Voxel sizes (world units per voxel along each axis, 1.0 by default)
/// are carried for the caller -- the skeletonizer and the tree extractor scale
/// with them -- and never change how voxels are addressed.
///
/// Outside the volume (any negative index, or an index beyond its extent - 1)
/// reads answer the fixed outside value and writes are ignored; they never
/// fail. An accessor made without an image behaves as if every voxel were
/// outside.
///
/// The accessor does not check that the pixel type matches T: pair
/// unsigned char with type 4 / 8 bits, float with type 5 / 32 bits.
///
/// Ownership: with `ownsPic` the accessor frees its descriptor (zorvIpPicFree)
/// when destroyed; otherwise the descriptor stays the caller's. The pixel data
/// is shared with everybody else who holds the descriptor. Accessors are not
/// copyable (a copy of an owning accessor would free the descriptor twice).
///
/// Error policy: only construction fails -- a line on std::cout, then exit(1).
///
/// Threading: none; one thread at a time.
///
/// The class is header-only and non-virtual: getVoxel sits in the innermost
/// loops of thinning and tree extraction and must inline to one bounds test per
/// axis and a load.

#include "descriptor/zorvIpPicDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>

/// Typed, bounds-checked voxel access to a three-dimensional image of
/// pixel type T (see the file description for geometry, ownership and errors).
template <class T>
class VolumeAccessor
{
public:
  /// Accessor over `pic`, which must be a 3-D descriptor; a null descriptor or
  /// one whose dim is not 3 ends the process with exit code 1 after a message
  /// on std::cout. With `ownsPic` the accessor takes the descriptor over.
  VolumeAccessor(zorvIpPicDescriptor* pic, T outsideValue, bool ownsPic)
  {
    if (pic == nullptr || pic->dim != 3)
    {
      std::cout << "VolumeAccessor::VolumeAccessor(...): thePic == null or pic->dim!=3! " << std::endl;
      std::exit(1);
    }
    sizeX = pic->n[0];
    sizeY = pic->n[1];
    sizeZ = pic->n[2];
    this->ownsPic = ownsPic;
    this->pic = pic;
    this->outsideValue = outsideValue;
    noPic = false;
  }

  /// An accessor without image: every read answers 0, every write is ignored.
  VolumeAccessor()
      : sizeX(0), sizeY(0), sizeZ(0), ownsPic(false), pic(nullptr), outsideValue(T(0)), noPic(true)
  {
  }

  /// Frees the descriptor when the accessor owns it.
  ~VolumeAccessor()
  {
    if (ownsPic && pic != nullptr)
      zorvIpPicFree(pic);
  }

  VolumeAccessor(const VolumeAccessor&) = delete;
  VolumeAccessor& operator=(const VolumeAccessor&) = delete;

  /// The voxel at (x, y, z), or the outside value outside the volume or
  /// without image.
  inline T getVoxel(short x, short y, short z) const
  {
    if (noPic || !inside(x, y, z))
      return outsideValue;
    return static_cast<const T*>(pic->data)[index(x, y, z)];
  }

  /// Stores `value` at (x, y, z); does nothing outside the volume or without
  /// image.
  inline void setVoxel(short x, short y, short z, T value)
  {
    if (noPic || !inside(x, y, z))
      return;
    static_cast<T*>(pic->data)[index(x, y, z)] = value;
  }

  /// Each setter stores one voxel size and then recomputes the smallest size
  /// and the size order (updateVoxelSizeOrder).
  void setVoxelSizeX(float size)
  {
    voxelSizeX = size;
    updateVoxelSizeOrder();
  }
  /// Stores the voxel size along y; see setVoxelSizeX.
  void setVoxelSizeY(float size)
  {
    voxelSizeY = size;
    updateVoxelSizeOrder();
  }
  /// Stores the voxel size along z; see setVoxelSizeX.
  void setVoxelSizeZ(float size)
  {
    voxelSizeZ = size;
    updateVoxelSizeOrder();
  }

  /// With a, b, c the voxel sizes along x, y, z, the first condition that
  /// holds sets the order and the smallest size:
  ///   0: a <= b <= c (a)   1: a <= c <= b (a)   2: b <= a <= c (b)
  ///   3: b <= c <= a (b)   4: c <= a <= b (c)   5: c <= b <= a (c)
  /// Ties go to the lower order. When none holds (a size is NaN) both keep
  /// their previous values.
  void updateVoxelSizeOrder()
  {
    const float a = voxelSizeX, b = voxelSizeY, c = voxelSizeZ;
    if (a <= b && b <= c)
      setOrder(0, a);
    else if (a <= c && c <= b)
      setOrder(1, a);
    else if (b <= a && a <= c)
      setOrder(2, b);
    else if (b <= c && c <= a)
      setOrder(3, b);
    else if (c <= a && a <= b)
      setOrder(4, c);
    else if (c <= b && b <= a)
      setOrder(5, c);
  }

  unsigned int getSizeX() const { return sizeX; } ///< Extent along x in voxels (0 without image).
  unsigned int getSizeY() const { return sizeY; } ///< Extent along y in voxels (0 without image).
  unsigned int getSizeZ() const { return sizeZ; } ///< Extent along z in voxels (0 without image).
  float getVoxelSizeX() const { return voxelSizeX; } ///< Voxel size along x (1.0 by default).
  float getVoxelSizeY() const { return voxelSizeY; } ///< Voxel size along y (1.0 by default).
  float getVoxelSizeZ() const { return voxelSizeZ; } ///< Voxel size along z (1.0 by default).
  float getSmallestVoxelSize() const { return minVoxelSize; } ///< Smallest of the three voxel sizes.
  int getVoxelSizeOrder() const { return voxelSizeOrder; } ///< Size order 0..5, see updateVoxelSizeOrder.
  zorvIpPicDescriptor* getPic() const { return pic; } ///< The descriptor, or null without image.
  T getOutsideValue() const { return outsideValue; } ///< The value reads answer outside the volume.

protected:
  /// One bounds test per axis, on signed 32-bit values.
  inline bool inside(short x, short y, short z) const
  {
    const std::int32_t ix = x, iy = y, iz = z;
    return !(ix < 0 || iy < 0 || iz < 0 || ix > static_cast<std::int32_t>(sizeX) - 1 ||
             iy > static_cast<std::int32_t>(sizeY) - 1 || iz > static_cast<std::int32_t>(sizeZ) - 1);
  }

  /// Offset of voxel (x, y, z) in the pixel data, x running fastest.
  inline std::size_t index(short x, short y, short z) const
  {
    return (static_cast<std::size_t>(sizeY) * static_cast<std::size_t>(z) + static_cast<std::size_t>(y)) *
               static_cast<std::size_t>(sizeX) +
           static_cast<std::size_t>(x);
  }

  /// Stores the size order and the smallest voxel size.
  void setOrder(int order, float smallest)
  {
    voxelSizeOrder = order;
    minVoxelSize = smallest;
  }

  ///@{
  /// Extent in voxels along x, y, z.
  std::uint32_t sizeX, sizeY, sizeZ;
  ///@}
  ///@{
  /// World units per voxel along x, y, z.
  float voxelSizeX = 1.0f, voxelSizeY = 1.0f, voxelSizeZ = 1.0f;
  ///@}
  float minVoxelSize = 1.0f; ///< Smallest of the three voxel sizes.
  int voxelSizeOrder = 0; ///< Order of the voxel sizes, 0..5 (see updateVoxelSizeOrder).
  bool ownsPic; ///< Whether the destructor frees the descriptor.
  zorvIpPicDescriptor* pic; ///< The image; null without image.
  T outsideValue; ///< What reads answer outside the volume.
  bool noPic; ///< True for an accessor made without image.
};

#endif
