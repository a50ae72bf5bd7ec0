#ifndef RAMULUS_VOLUME_THREEDPICACCESSOR_H
#define RAMULUS_VOLUME_THREEDPICACCESSOR_H

/// \file
/// Polymorphic, bounds-checked voxel access to a three-dimensional image, used
/// by the territory computation for tissue (unsigned char), vessel-ID
/// (unsigned short) and distance (float) volumes.
///
/// Geometry: voxel (x, y, z), x fastest, is element (sizeY * z + y) * sizeX + x
/// of the pixel data; sizeX, sizeY, sizeZ come from n[0], n[1], n[2]. The
/// spacing (world units per voxel along each axis, 1.0 by default) and the
/// origin (world position of voxel (0, 0, 0), 0.0 by default) are carried for
/// the caller, who maps a voxel to world coordinates as
/// origin + index * spacing; the voxel operations ignore them.
///
/// Outside the volume reads answer the fixed outside value and writes are
/// ignored. The accessor does not check that the pixel type matches T (pair
/// unsigned char with type 4 / 8 bits, unsigned short with type 4 / 16 bits,
/// float with type 5 / 32 bits).
///
/// Ownership: with `ownsPic` the accessor frees its descriptor (zorvIpPicFree)
/// when destroyed. The neighbourhood arrays are allocated with new[] and
/// belong to the caller, who releases them with delete[]. Accessors are not
/// copyable (a copy of an owning accessor would free the descriptor twice).
///
/// Error policy: only construction fails -- a line on std::cout, then exit(1).
///
/// The virtual operations are declared in their interface slot order (the
/// destructor first); keep that order.

#include "descriptor/zorvIpPicDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>

/// Polymorphic, bounds-checked voxel access to a three-dimensional image of
/// pixel type T (see the file description for geometry, ownership and errors).
template <class T>
class ThreeDPicAccessor
{
public:
  /// Accessor over `pic`, which must be a non-null 3-D descriptor; otherwise
  /// the process ends with exit code 1 after a message on std::cout. Note the
  /// argument order (ownership before outside value).
  ThreeDPicAccessor(zorvIpPicDescriptor* pic, bool ownsPic, T outsideValue)
  {
    if (pic == nullptr)
    {
      std::cout << "ThreeDPicAccessor::ThreeDPicAccessor(...): thePic == null!" << std::endl;
      std::exit(1);
    }
    if (pic->dim != 3)
    {
      std::cout << "ThreeDPicAccessor::ThreeDPicAccessor(...): pic->dim!=3! " << std::endl;
      std::exit(1);
    }
    sizeX = pic->n[0];
    sizeY = pic->n[1];
    sizeZ = pic->n[2];
    this->ownsPic = ownsPic;
    this->pic = pic;
    this->outsideValue = outsideValue;
  }

  ThreeDPicAccessor(const ThreeDPicAccessor&) = delete;
  ThreeDPicAccessor& operator=(const ThreeDPicAccessor&) = delete;

  /// Slot 0.
  virtual ~ThreeDPicAccessor()
  {
    if (ownsPic && pic != nullptr)
      zorvIpPicFree(pic);
  }

  /// Slot 1: the voxel, or the outside value outside the volume.
  virtual T getVoxel(const short& x, const short& y, const short& z)
  {
    if (!inside(x, y, z))
      return outsideValue;
    return static_cast<const T*>(pic->data)[index(x, y, z)];
  }

  /// Slot 2: stores the value; does nothing outside the volume.
  virtual void setVoxel(const short& x, const short& y, const short& z, const T& value)
  {
    if (!inside(x, y, z))
      return;
    static_cast<T*>(pic->data)[index(x, y, z)] = value;
  }

  /// Slot 3.
  virtual bool isOwner() { return ownsPic; }
  /// Slot 4.
  virtual T getOutsideValue() { return outsideValue; }
  /// Slot 5.
  virtual zorvIpPicDescriptor* getPic() { return pic; }

  /// Slot 6: a new array of the 26 neighbours, read with getVoxel, in the
  /// neighbour-index order: plane z + 1, then z, then z - 1; within a plane the
  /// rows y + 1, y, y - 1; within a row x - 1, x, x + 1; the centre left out.
  /// The caller frees it with delete[].
  virtual T* get26Neighbourhood(const short& x, const short& y, const short& z)
  {
    T* values = new T[26];
    int i = 0;
    for (int dz = 1; dz >= -1; --dz)
      for (int dy = 1; dy >= -1; --dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
          if (dx == 0 && dy == 0 && dz == 0)
            continue;
          const short nx = static_cast<short>(x + dx);
          const short ny = static_cast<short>(y + dy);
          const short nz = static_cast<short>(z + dz);
          values[i++] = getVoxel(nx, ny, nz);
        }
    return values;
  }

  /// Slot 7: a new array of the 6 face neighbours, read with getVoxel, in the
  /// order (x, y, z+1), (x, y, z-1), (x-1, y, z), (x+1, y, z), (x, y+1, z),
  /// (x, y-1, z). The caller frees it with delete[].
  virtual T* get6Neighbourhood(const short& x, const short& y, const short& z)
  {
    T* values = new T[6];
    const short xm = static_cast<short>(x - 1), xp = static_cast<short>(x + 1);
    const short ym = static_cast<short>(y - 1), yp = static_cast<short>(y + 1);
    const short zm = static_cast<short>(z - 1), zp = static_cast<short>(z + 1);
    values[0] = getVoxel(x, y, zp);
    values[1] = getVoxel(x, y, zm);
    values[2] = getVoxel(xm, y, z);
    values[3] = getVoxel(xp, y, z);
    values[4] = getVoxel(x, yp, z);
    values[5] = getVoxel(x, ym, z);
    return values;
  }

  /// Slots 8 to 10.
  virtual unsigned int getSizeX() { return sizeX; } ///< Extent along x in voxels.
  virtual unsigned int getSizeY() { return sizeY; } ///< Extent along y in voxels.
  virtual unsigned int getSizeZ() { return sizeZ; } ///< Extent along z in voxels.

  /// Slots 11 to 17.
  virtual void setSpacingX(const float& x) { spacingX = x; } ///< Sets the spacing along x.
  virtual void setSpacingY(const float& y) { spacingY = y; } ///< Sets the spacing along y.
  virtual void setSpacingZ(const float& z) { spacingZ = z; } ///< Sets the spacing along z.
  /// Sets the spacing along all three axes.
  virtual void setSpacing(const float& x, const float& y, const float& z)
  {
    spacingX = x;
    spacingY = y;
    spacingZ = z;
  }
  virtual float getSpacingX() { return spacingX; } ///< Spacing along x (1.0 by default).
  virtual float getSpacingY() { return spacingY; } ///< Spacing along y (1.0 by default).
  virtual float getSpacingZ() { return spacingZ; } ///< Spacing along z (1.0 by default).

  /// Slots 18 to 24.
  virtual void setOriginX(const float& x) { originX = x; } ///< Sets the origin's x.
  virtual void setOriginY(const float& y) { originY = y; } ///< Sets the origin's y.
  virtual void setOriginZ(const float& z) { originZ = z; } ///< Sets the origin's z.
  /// Sets the world position of voxel (0, 0, 0).
  virtual void setOrigin(const float& x, const float& y, const float& z)
  {
    originX = x;
    originY = y;
    originZ = z;
  }
  virtual float getOriginX() { return originX; } ///< The origin's x (0.0 by default).
  virtual float getOriginY() { return originY; } ///< The origin's y (0.0 by default).
  virtual float getOriginZ() { return originZ; } ///< The origin's z (0.0 by default).

protected:
  /// Negative indices or indices beyond the extent - 1, on signed 32-bit values.
  bool inside(short x, short y, short z) const
  {
    const std::int32_t ix = x, iy = y, iz = z;
    return !(ix < 0 || iy < 0 || iz < 0 || ix > static_cast<std::int32_t>(sizeX) - 1 ||
             iy > static_cast<std::int32_t>(sizeY) - 1 || iz > static_cast<std::int32_t>(sizeZ) - 1);
  }

  /// Offset of voxel (x, y, z) in the pixel data, x running fastest.
  std::size_t index(short x, short y, short z) const
  {
    return (static_cast<std::size_t>(sizeY) * static_cast<std::size_t>(z) + static_cast<std::size_t>(y)) *
               static_cast<std::size_t>(sizeX) +
           static_cast<std::size_t>(x);
  }

  ///@{
  /// Extent in voxels along x, y, z.
  std::uint32_t sizeX, sizeY, sizeZ;
  ///@}
  ///@{
  /// World units per voxel along x, y, z.
  float spacingX = 1.0f, spacingY = 1.0f, spacingZ = 1.0f;
  ///@}
  ///@{
  /// World position of voxel (0, 0, 0).
  float originX = 0.0f, originY = 0.0f, originZ = 0.0f;
  ///@}
  bool ownsPic; ///< Whether the destructor frees the descriptor.
  zorvIpPicDescriptor* pic; ///< The image.
  T outsideValue; ///< What reads answer outside the volume.
};

#endif
