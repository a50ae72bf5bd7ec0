#include "zorvPngDecode.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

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

std::string DecodePng(std::FILE* file, PngSamples& out)
{
  out = PngSamples();
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    return "not a PNG file";
  std::rewind(file);
  Decoded decoded;
  decoded.samples = &out.samples;
  const bool ok = decode(file, &decoded);
  std::free(decoded.rows);
  std::string why;
  if (decoded.tooLarge)
    why = std::to_string(decoded.width) + " x " + std::to_string(decoded.height) + " pixels (" +
          std::to_string(decoded.channels) + " channel(s) of " + std::to_string(decoded.bitDepth) +
          " bits) exceed the size limit of " + std::to_string(MaxPngSampleBytes >> 20) + " MiB";
  else if (!ok)
    why = decoded.error ? decoded.error : "not a complete PNG file";
  else if (decoded.width == 0 || decoded.height == 0 || decoded.channels <= 0 ||
           (decoded.bitDepth != 8 && decoded.bitDepth != 16))
    why = "unsupported PNG form";
  if (!why.empty())
  {
    out = PngSamples();
    return why;
  }
  out.width = decoded.width;
  out.height = decoded.height;
  out.channels = static_cast<unsigned>(decoded.channels);
  out.bitDepth = static_cast<unsigned>(decoded.bitDepth);
  return why;
}

} // namespace zorv
