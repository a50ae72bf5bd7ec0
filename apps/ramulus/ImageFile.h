#ifndef RAMULUS_APP_IMAGEFILE_H
#define RAMULUS_APP_IMAGEFILE_H

#include "ImageGeometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The voxels of an image in the type the file stores them in.
class VoxelBuffer
{
public:
  enum class Type
  {
    UInt8,
    Int8,
    UInt16,
    Int16,
    UInt32,
    Int32,
    UInt64,
    Int64,
    Float32,
    Float64
  };
  static int bytesOf(Type type);

  VoxelBuffer() = default;
  VoxelBuffer(Type type, std::size_t count, bool zeroed);
  Type type() const { return m_type; }
  std::size_t count() const { return m_count; }
  void* data() { return m_bytes.get(); }
  template <typename T>
  const T* as() const
  {
    return reinterpret_cast<const T*>(m_bytes.get());
  }
  // Calls use(const T* voxels) with the stored type T.
  template <typename F>
  void visit(F&& use) const;

private:
  Type m_type = Type::UInt8;
  std::size_t m_count = 0;
  std::unique_ptr<unsigned char[]> m_bytes;
};

// Reading and writing 3-D images in any format ITK knows (NIfTI, NRRD,
// MetaImage, ...). Voxels are stored x fastest, then y, then z, which is both
// ITK's and the library's descriptor order.
//
// Errors are UserErrors with one line of text: a missing file, a format no
// reader accepts, an image that is not 3-D, an extent the library cannot
// address (32768 or more, since voxel coordinates are 16-bit), a header
// whose extents or spacing are impossible (checked on the raw values, see
// ImageHeader), voxel data shorter than the header announces, an image too
// large for the machine's memory.
//
// Written files are verified before the caller commits them: every write is
// checked, the size is compared, and the header is read back (the whole file
// when a library other than ours compressed it).
class ImageFile
{
public:
  // Reads the geometry only (cheap: no pixel data).
  static ImageGeometry readGeometry(const std::string& path);

  // Reads the voxels in the type the file stores them in (8-bit masks stay
  // 8-bit: one byte per voxel in memory).
  static VoxelBuffer readVoxelBuffer(const std::string& path, ImageGeometry& geometry);
  // The same, handed to `use` as `const T*` of the stored type T, x fastest;
  // `use` is a generic callable (e.g. [&](const auto* voxels) {...}) and the
  // buffer is valid during the call only. Callers convert straight into the
  // form they keep.
  template <typename F>
  static void readVoxels(const std::string& path, ImageGeometry& geometry, F&& use)
  {
    readVoxelBuffer(path, geometry).visit(use);
  }

  // Reads an image stored as unsigned 8-bit voxels straight into `voxels`
  // (resized to the voxel count) and answers true; answers
  // false, having read no voxels, for any other stored type. Spares 8-bit
  // masks a second volume when the caller converts them in place.
  static bool readUInt8Into(const std::string& path, ImageGeometry& geometry, std::vector<std::uint8_t>& voxels);

  // The same for a `use` that takes only the types listed (float among
  // them): voxels of any other type are handed over converted to float.
  template <typename... Accepted, typename F>
  static void readVoxelsOf(const std::string& path, ImageGeometry& geometry, F&& use)
  {
    readVoxels(path, geometry, [&](const auto* voxels) {
      using T = std::remove_const_t<std::remove_pointer_t<decltype(voxels)>>;
      if constexpr ((std::is_same_v<T, Accepted> || ...))
        use(voxels);
      else
      {
        const std::vector<float> values(voxels, voxels + geometry.voxelCount());
        use(values.data());
      }
    });
  }

  // Reads the voxels converted to float (exact for every 8/16-bit label) and
  // hands them to `use`; the buffer is valid during the call only.
  static void readAsFloat(const std::string& path, ImageGeometry& geometry,
                          const std::function<void(const float* voxels)>& use);
  // The same, copied into a vector.
  static std::vector<float> readAsFloat(const std::string& path, ImageGeometry& geometry);

  // Writes an image of the given geometry (compressed where the format
  // allows) and verifies it. Callers write to a staged or temporary path
  // (OutputSet, OutputFile) so that only complete files appear under their
  // final names. ".nii.gz" is compressed on several threads (NiftiFile).
  static void write(const std::string& path, const ImageGeometry& geometry, const std::uint8_t* voxels);
  static void write(const std::string& path, const ImageGeometry& geometry, const std::uint16_t* voxels);
  static void write(const std::string& path, const ImageGeometry& geometry, const float* voxels);

  // UserError unless images can be written under this name's extension.
  static void checkWritable(const std::string& path);

  // The file name extension ITK recognises the format by (".nii.gz", ".mha", ...).
  static std::string extension(const std::string& path);

  // The single-file form of a format, for outputs that are renamed into
  // place: ".mhd" (header + raw file) becomes ".mha", ".nhdr" becomes ".nrrd".
  static std::string singleFileExtension(const std::string& extension);
};

template <typename F>
void VoxelBuffer::visit(F&& use) const
{
  switch (m_type)
  {
  case Type::UInt8:
    use(as<std::uint8_t>());
    break;
  case Type::Int8:
    use(as<std::int8_t>());
    break;
  case Type::UInt16:
    use(as<std::uint16_t>());
    break;
  case Type::Int16:
    use(as<std::int16_t>());
    break;
  case Type::UInt32:
    use(as<std::uint32_t>());
    break;
  case Type::Int32:
    use(as<std::int32_t>());
    break;
  case Type::UInt64:
    use(as<std::uint64_t>());
    break;
  case Type::Int64:
    use(as<std::int64_t>());
    break;
  case Type::Float32:
    use(as<float>());
    break;
  case Type::Float64:
    use(as<double>());
    break;
  }
}

#endif
