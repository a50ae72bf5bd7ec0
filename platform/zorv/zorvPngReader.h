#ifndef ZORV_PNGREADER_H
#define ZORV_PNGREADER_H

// PNG decoding with libpng. Every PNG form is read (grey, grey + alpha,
// palette, RGB, RGBA; 1 to 16 bits; interlaced): palettes are expanded to
// RGB, grey below 8 bits to 8 bits, 16-bit samples keep their values. Rows
// are kept in file order (row 0 is the first stored row). A file that is not
// a complete PNG gives null, never a crash; images above 32768 pixels in
// either direction, or whose decoded samples would take more than
// MaxPngSampleBytes, are refused before anything is decoded. The samples
// are held as 8-bit or 16-bit values (one or two bytes each).

#include "zorvImage.h"
#include "zorvPngDecode.h"

#include <cstddef>
#include <string>

namespace zorv
{
// (MaxPngSampleBytes, the size limit, is in zorvPngDecode.h.)
Image::Pointer ReadPngImage(const std::string& path);
/// The same; when the result is null, `error` (if not null) tells why, e.g.
/// "not a PNG file" or "30000 x 30000 pixels exceed the size limit".
Image::Pointer ReadPngImage(const std::string& path, std::string* error);
}

#endif
