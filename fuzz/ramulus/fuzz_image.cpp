// Fuzzes the image input path as the commands use it: the geometry, then the
// voxels as float, every voxel read. The first byte picks the format by the
// file name extension, the rest are the file's bytes. Images claiming more
// than 4M voxels are not read (their bytes would not fit the input anyway;
// whether the claim fits memory is checked by the reader itself).
#include "ImageFile.h"
#include "InputFile.h"
#include "UserError.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  static const char* const extensions[] = {".nii", ".nii.gz", ".nrrd", ".mha"};
  InputFile file(data + 1, size - 1, extensions[data[0] % 4]);
  try
  {
    ImageGeometry geometry = ImageFile::readGeometry(file.path());
    if (geometry.voxelCount() > (std::size_t(1) << 22))
      return 0;
    ImageFile::readAsFloat(file.path(), geometry, [&](const float* voxels) {
      volatile float sum = 0.0f;
      for (std::size_t i = 0; i < geometry.voxelCount(); ++i)
        sum = sum + voxels[i];
    });
  }
  catch (const UserError&)
  {
  }
  return 0;
}
