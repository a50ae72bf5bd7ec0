#ifndef ZORV_PNGREADER_H
#define ZORV_PNGREADER_H

// PNG decoding with libpng. Every PNG form is read (grey, grey + alpha,
// palette, RGB, RGBA; 1 to 16 bits; interlaced): palettes are expanded to
// RGB, grey below 8 bits to 8 bits, 16-bit samples keep their values. Rows
// are kept in file order (row 0 is the first stored row). A file that is not
// a complete PNG gives null, never a crash; images above 32768 pixels in
// either direction are refused.

#include "zorvImage.h"

#include <string>

namespace zorv
{
Image::Pointer ReadPngImage(const std::string& path);
}

#endif
