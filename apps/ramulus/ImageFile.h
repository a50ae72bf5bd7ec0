#ifndef RAMULUS_APP_IMAGEFILE_H
#define RAMULUS_APP_IMAGEFILE_H

#include "ImageGeometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reading and writing 3-D images in any format ITK knows (NIfTI, NRRD,
// MetaImage, ...). Voxels are stored x fastest, then y, then z, which is both
// ITK's and the library's descriptor order.
//
// Errors are UserErrors with one line of text: a missing file, a format no
// reader accepts, an image that is not 3-D, an extent the library cannot
// address (32768 or more, since voxel coordinates are 16-bit).
class ImageFile
{
public:
  // Reads the geometry only (cheap: no pixel data).
  static ImageGeometry readGeometry(const std::string& path);

  // Reads the voxels converted to float (exact for every 8/16-bit label) and
  // hands them to `use`, x fastest; the buffer is valid during the call only.
  // Avoids a second copy of the image: callers convert straight into the
  // form they keep.
  static void readAsFloat(const std::string& path, ImageGeometry& geometry,
                          const std::function<void(const float* voxels)>& use);
  // The same, copied into a vector.
  static std::vector<float> readAsFloat(const std::string& path, ImageGeometry& geometry);

  // Writes an image of the given geometry (compressed where the format
  // allows). Callers write to an OutputFile's temporary path so that only
  // complete files appear under their final names.
  static void write(const std::string& path, const ImageGeometry& geometry, const std::uint8_t* voxels);
  static void write(const std::string& path, const ImageGeometry& geometry, const std::uint16_t* voxels);
  static void write(const std::string& path, const ImageGeometry& geometry, const float* voxels);

  // The file name extension ITK recognises the format by (".nii.gz", ".mha", ...).
  static std::string extension(const std::string& path);

  // The single-file form of a format, for outputs that are renamed into
  // place: ".mhd" (header + raw file) becomes ".mha", ".nhdr" becomes ".nrrd".
  static std::string singleFileExtension(const std::string& extension);
};

#endif
