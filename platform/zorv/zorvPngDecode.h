#ifndef ZORV_PNGDECODE_H
#define ZORV_PNGDECODE_H

// PNG decoding with libpng into plain samples, without the toolkit's image
// type (the fuzzer builds it alone). Every PNG form is read (grey, grey +
// alpha, palette, RGB, RGBA; 1 to 16 bits; interlaced): palettes are
// expanded to RGB, grey below 8 bits to 8 bits, 16-bit samples keep their
// values (in native byte order). Rows are kept in file order.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zorv
{
/// The largest decoded PNG accepted: 512 MiB of samples (e.g. 23170^2 grey
/// pixels at 8 bits).
constexpr std::size_t MaxPngSampleBytes = std::size_t(512) << 20;

struct PngSamples
{
  unsigned width = 0;
  unsigned height = 0;
  unsigned channels = 0;
  unsigned bitDepth = 0;              // 8 or 16
  std::vector<std::uint8_t> samples; // width x height x channels x bitDepth / 8 bytes, row by row
};

/// Decodes the PNG that `file` holds from its start. Answers "" and fills
/// `out`, or answers why not ("not a PNG file", "not a complete PNG file",
/// "... exceed the size limit ...", "out of memory", "unsupported PNG
/// form"), with `out` left empty. Images above 32768 pixels in either
/// direction, or whose samples would take more than MaxPngSampleBytes, are
/// refused before anything is decoded. Never crashes.
std::string DecodePng(std::FILE* file, PngSamples& out);
}

#endif
