#ifndef ZORV_PNGDECODE_H
#define ZORV_PNGDECODE_H

// PNG decoding with libpng into plain samples, without the toolkit's image
// type (the fuzzer builds it alone). Every PNG form is read (grey, grey +
// alpha, palette, RGB, RGBA; 1 to 16 bits; interlaced): palettes are
// expanded to RGB, grey below 8 bits to 8 bits, 16-bit samples keep their
// values. Rows are kept in file order.

#include <cstdio>
#include <vector>

namespace zorv
{
struct PngSamples
{
  unsigned width = 0;
  unsigned height = 0;
  unsigned channels = 0;
  std::vector<double> values; // width x height x channels, row by row, channels interleaved
};

// Decodes the PNG that `file` holds from its current position. False, with
// `out` left empty, for anything that is not a complete PNG and for images
// above 32768 pixels in either direction; never crashes.
bool DecodePng(std::FILE* file, PngSamples& out);
}

#endif
