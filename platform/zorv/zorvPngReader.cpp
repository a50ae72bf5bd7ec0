#include "zorvPngReader.h"

#include "zorvPngDecode.h"

#include <cstdio>
#include <utility>

namespace zorv
{

Image::Pointer ReadPngImage(const std::string& path)
{
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return nullptr;
  PngSamples samples;
  const bool ok = DecodePng(file, samples);
  std::fclose(file);
  if (!ok)
    return nullptr;
  Image::Pointer image = Image::New();
  if (!image->Initialize(samples.width, samples.height, 1, samples.channels, std::move(samples.values)))
    return nullptr;
  return image;
}

} // namespace zorv
