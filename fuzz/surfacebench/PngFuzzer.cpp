// Fuzzes the PNG decoding behind the evaluation masks: any bytes give either
// no image or a whole one whose samples fit the bit depth.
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
  zorv::PngSamples samples;
  const bool ok = zorv::DecodePng(file, samples);
  std::fclose(file);
  if (!ok)
  {
    if (!samples.values.empty() || samples.width != 0)
      std::abort();
    return 0;
  }
  if (samples.width == 0 || samples.height == 0 || samples.channels == 0 || samples.channels > 4 ||
      samples.width > 32768 || samples.height > 32768 ||
      samples.values.size() != std::size_t(samples.width) * samples.height * samples.channels)
    std::abort();
  for (double v : samples.values)
    if (!(v >= 0.0 && v <= 65535.0))
      std::abort();
  return 0;
}
