#ifndef ZORV_IOUTIL_H
#define ZORV_IOUTIL_H

// Loading and saving of the toolkit's data objects.
//
// Error policy: a file that does not exist or cannot be read comes back as a
// null pointer (and Save* return false); nothing is thrown and nothing is
// printed.
//
// Formats:
// - images: PNG (see zorvPngReader.h); pixel (i, j)
//   is column i and row j counted from the first row stored in the file;
// - surfaces: STL, ASCII or binary, read with VTK (coincident vertices are
//   merged); a file without triangles counts as unreadable. SaveSurface
//   writes binary STL of the triangles (polygons are split into triangles);
// - point sets: the toolkit's XML point-set file (.mps), see
//   zorvPointSetReader.h.

#include "zorvImage.h"
#include "zorvPointSet.h"
#include "zorvSurface.h"

#include <string>

namespace zorv
{

class IOUtil
{
public:
  static Image::Pointer LoadImage(const std::string& path);
  /// The same; when the result is null, `error` (if not null) tells why.
  static Image::Pointer LoadImage(const std::string& path, std::string* error);
  static Surface::Pointer LoadSurface(const std::string& path);
  static PointSet::Pointer LoadPointSet(const std::string& path);

  static bool SaveSurface(const Surface* surface, const std::string& path);
  static bool SavePointSet(const PointSet* pointSet, const std::string& path);
};

} // namespace zorv

#endif
