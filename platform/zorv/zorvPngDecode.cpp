#include "zorvPngDecode.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The decoded samples; plain data, so that an error jump skips nothing that
// needs destroying.
struct Decoded
{
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  int bitDepth = 0;
  unsigned char* samples = nullptr;
  png_bytep* rows = nullptr;
};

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
  out->samples = static_cast<unsigned char*>(std::malloc(rowBytes * out->height));
  out->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * out->height));
  if (!out->samples || !out->rows)
    pngError(png, "out of memory");
  for (png_uint_32 row = 0; row < out->height; ++row)
    out->rows[row] = out->samples + row * rowBytes;
  png_read_image(png, out->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
} // namespace

bool DecodePng(std::FILE* file, PngSamples& out)
{
  out = PngSamples();
  const long start = std::ftell(file);
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    return false;
  if (start < 0 || std::fseek(file, start, SEEK_SET) != 0)
    return false;
  Decoded decoded;
  const bool ok = decode(file, &decoded);
  if (ok && decoded.width > 0 && decoded.height > 0 && decoded.channels > 0 &&
      (decoded.bitDepth == 8 || decoded.bitDepth == 16))
  {
    const std::size_t count = std::size_t(decoded.width) * decoded.height * decoded.channels;
    out.values.resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
      if (decoded.bitDepth == 8)
        out.values[i] = decoded.samples[i];
      else
      {
        std::uint16_t sample;
        std::memcpy(&sample, decoded.samples + 2 * i, 2);
        out.values[i] = sample;
      }
    }
    out.width = decoded.width;
    out.height = decoded.height;
    out.channels = static_cast<unsigned>(decoded.channels);
  }
  std::free(decoded.samples);
  std::free(decoded.rows);
  return !out.values.empty();
}

} // namespace zorv
