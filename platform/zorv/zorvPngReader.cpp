#include "zorvPngReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace zorv
{

Image::Pointer ReadPngImage(const std::string& path)
{
  return ReadPngImage(path, nullptr);
}

Image::Pointer ReadPngImage(const std::string& path, std::string* error)
{
  const auto fail = [error](const std::string& why) {
    if (error)
      *error = why;
    return Image::Pointer();
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return fail(std::strerror(errno));
  PngSamples decoded;
  const std::string why = DecodePng(file, decoded);
  std::fclose(file);
  if (!why.empty())
    return fail(why);

  Image::Pointer image = Image::New();
  bool initialized = false;
  try
  {
    if (decoded.bitDepth == 8)
      initialized =
        image->InitializeSamples8(decoded.width, decoded.height, 1, decoded.channels, std::move(decoded.samples));
    else
    {
      std::vector<std::uint16_t> words(decoded.samples.size() / 2);
      std::memcpy(words.data(), decoded.samples.data(), words.size() * 2);
      decoded.samples = std::vector<std::uint8_t>();
      initialized = image->InitializeSamples16(decoded.width, decoded.height, 1, decoded.channels, std::move(words));
    }
  }
  catch (const std::bad_alloc&)
  {
    return fail("out of memory");
  }
  if (!initialized)
    return fail("unsupported PNG form");
  return image;
}

} // namespace zorv
