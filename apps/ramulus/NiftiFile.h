#ifndef RAMULUS_APP_NIFTIFILE_H
#define RAMULUS_APP_NIFTIFILE_H

#include "ImageGeometry.h"
#include "ImageHeader.h"

#include <string>

// NIfTI-1 read and written directly, the format the tool uses most:
// - reading: the voxels in their stored type straight into the caller's
//   memory (no conversion to float, no second copy), with a truncated or
//   damaged gzip stream reported instead of read as zeros;
// - writing: a single-file NIfTI-1 (".nii", or ".nii.gz" compressed) whose
//   header carries the geometry as ITK writes it (LPS to RAS, qform and sform
//   both "scanner"). ".nii.gz" is compressed in independent blocks on several
//   threads, each block a gzip member of its own; a file of concatenated
//   members is a valid gzip file that zlib, ITK, nibabel and gunzip read
//   whole.
namespace NiftiFile
{
// True for the names written by write(): ".nii" and ".nii.gz".
bool handles(const std::string& path);
// True when read() can read this header (a plain NIfTI-1 scalar type, no
// value scaling).
bool readable(const ImageHeader& header);
// Reads header.dataBytes() bytes of voxel data into `target`, in the
// machine's byte order. UserError (naming `path`) when the data ends early
// or is damaged.
void read(const std::string& path, const ImageHeader& header, void* target);

enum class Type
{
  UInt8,
  UInt16,
  Float32
};
// Writes the image to `path`; `level` is the deflate level for ".nii.gz"
// (zlib's default 6: files as small as a one-stream gzip within a fraction
// of a percent), compressed on `threads` threads (0: one per core, at most
// 8). Returns the number of bytes written. WriteError on failure.
long long write(const std::string& path, const ImageGeometry& geometry, Type type, const void* voxels,
                int level = 6, unsigned threads = 0);
}

#endif
