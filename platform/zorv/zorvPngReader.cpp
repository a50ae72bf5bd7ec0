#include "zorvPngReader.h"

#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace zorv
{
namespace
{
void pngError(png_structp png, png_const_charp)
{
  std::longjmp(png_jmpbuf(png), 1);
}

void pngWarning(png_structp, png_const_charp)
{
}

// The decoded image; `samples` belongs to the caller, so that an error jump
// out of libpng skips nothing that needs destroying.
struct Decoded
{
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  int bitDepth = 0;
  std::vector<std::uint8_t>* samples = nullptr;
  png_bytep* rows = nullptr;
  const char* error = nullptr;
  bool tooLarge = false;
};

// Allocates the sample buffer and the row pointers outside libpng's error
// handling: false when the memory cannot be had.
bool allocate(Decoded* out, std::size_t rowBytes)
{
  try
  {
    out->samples->resize(rowBytes * out->height);
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  out->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * out->height));
  if (!out->rows)
    return false;
  for (png_uint_32 row = 0; row < out->height; ++row)
    out->rows[row] = out->samples->data() + row * rowBytes;
  return true;
}

bool decode(std::FILE* file, Decoded* out)
{
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info)
  {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_read_struct(&png, &info, nullptr);
    if (!out->error)
      out->error = "not a complete PNG file";
    return false;
  }
  png_set_user_limits(png, 32768, 32768);
  png_init_io(png, file);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_bit_depth(png, info) == 16)
    png_set_swap(png); // native byte order on little-endian hosts
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->channels = png_get_channels(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  if (static_cast<unsigned long long>(rowBytes) * out->height > MaxPngSampleBytes)
  {
    out->tooLarge = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (!allocate(out, rowBytes))
  {
    out->error = "out of memory";
    pngError(png, "out of memory");
  }
  png_read_image(png, out->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
} // namespace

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
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
  {
    std::fclose(file);
    return fail("not a PNG file");
  }
  std::rewind(file);
  std::vector<std::uint8_t> samples;
  Decoded decoded;
  decoded.samples = &samples;
  const bool ok = decode(file, &decoded);
  std::fclose(file);
  std::free(decoded.rows);
  if (decoded.tooLarge)
    return fail(std::to_string(decoded.width) + " x " + std::to_string(decoded.height) + " pixels (" +
                std::to_string(decoded.channels) + " channel(s) of " + std::to_string(decoded.bitDepth) +
                " bits) exceed the size limit of " + std::to_string(MaxPngSampleBytes >> 20) + " MiB");
  if (!ok)
    return fail(decoded.error ? decoded.error : "not a complete PNG file");
  if (decoded.width == 0 || decoded.height == 0 || decoded.channels <= 0 ||
      (decoded.bitDepth != 8 && decoded.bitDepth != 16))
    return fail("unsupported PNG form");

  Image::Pointer image = Image::New();
  bool initialized = false;
  try
  {
    if (decoded.bitDepth == 8)
      initialized = image->InitializeSamples8(decoded.width, decoded.height, 1, decoded.channels, std::move(samples));
    else
    {
      std::vector<std::uint16_t> words(samples.size() / 2);
      std::memcpy(words.data(), samples.data(), words.size() * 2);
      samples = std::vector<std::uint8_t>();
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
