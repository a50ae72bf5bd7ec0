// Fuzzes the PNG decoding behind the evaluation masks: any bytes give either
// a reason and no samples, or a whole image whose samples fill its size.
#include "zorvPngDecode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size == 0)
    return 0;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!file)
    return 0;
  zorv::PngSamples png;
  const std::string why = zorv::DecodePng(file, png);
  std::fclose(file);
  if (!why.empty())
  {
    if (!png.samples.empty() || png.width != 0)
      std::abort();
    return 0;
  }
  if (png.width == 0 || png.height == 0 || png.channels == 0 || png.channels > 4 || png.width > 32768 ||
      png.height > 32768 || (png.bitDepth != 8 && png.bitDepth != 16) ||
      png.samples.size() != std::size_t(png.width) * png.height * png.channels * (png.bitDepth / 8) ||
      png.samples.size() > zorv::MaxPngSampleBytes)
    std::abort();
  return 0;
}
