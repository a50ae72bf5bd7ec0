#ifndef RAMULUS_APP_IMAGEHEADER_H
#define RAMULUS_APP_IMAGEHEADER_H

#include <cstdint>
#include <string>
#include <vector>

// The header of an image file as written, read by us before ITK sees it.
// ITK replaces a NaN, zero or infinite spacing by 1 and reads a negative
// extent as 1, and does not check that the voxel data is complete; these
// checks need the raw values. Formats: NIfTI-1 (.nii, .nii.gz, .hdr/.img),
// NRRD (.nrrd, .nhdr), MetaImage (.mha, .mhd); other files are left to ITK
// (format Other).
struct ImageHeader
{
  enum class Format
  {
    Other,
    Nifti,
    Nrrd,
    Meta
  };
  enum class Encoding
  {
    Raw,
    Gzip,  // gzip or zlib stream, possibly several gzip members
    Other, // text encodings and the like: not checked
  };

  Format format = Format::Other;
  std::vector<long long> extents; // the spatial axes, as stated
  std::vector<double> spacing;    // mm, as stated (NaN where none is given)
  int bytesPerVoxel = 0;          // 0 when unknown
  std::string dataFile;           // where the voxel bytes are
  long long dataOffset = 0;       // where they start: in the file, or in the uncompressed stream
  bool dataAtEnd = false;         // the data is the last bytes of the file (offset -1)
  Encoding encoding = Encoding::Raw;

  // NIfTI only, for the direct reader.
  short niftiDatatype = 0;
  bool swapBytes = false;
  bool plainValues = false; // no scaling of the stored values

  long long voxelCount() const;
  long long dataBytes() const { return voxelCount() * bytesPerVoxel; }

  // Reads the header of `path`. Throws a UserError naming `path` when a
  // value is impossible: an extent below 1, a spacing that is not a finite
  // number within 1e-6 to 1e6 mm.
  static ImageHeader read(const std::string& path);

  // Throws a UserError when the data block is shorter than the header
  // announces (file sizes for raw data; the most a compressed file can hold,
  // and with `inflate` the actual stream, for compressed data).
  void checkData(const std::string& path, bool inflate) const;

  // "8 x 8 x 8 voxels of 1 byte (512 bytes of voxel data)"
  std::string describeData() const;
};

#endif
