#ifndef ZORV_POINTSETREADER_H
#define ZORV_POINTSETREADER_H

// Reader and writer of the toolkit's XML point-set files (.mps):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <point_set_file>
//     <file_version>0.1</file_version>            (optional)
//     <point_set>                                 (one or more)
//       <time_series>                             (zero or more)
//         <time_series_id>0</time_series_id>
//         <Geometry3D ...>...</Geometry3D>        (optional, ignored)
//         <point> <id>0</id> <specification>0</specification>
//                 <x>1.5</x> <y>2</y> <z>-3</z> </point>
//       </time_series>
//       <point>...</point>                        (points directly: time step 0)
//     </point_set>
//   </point_set_file>
//
// The document is parsed with expat. Reading gives the FIRST point_set of the
// file. A point needs id, x, y and z (a <specification> element is optional and ignored);
// numbers are read in the C locale. A time series without time_series_id is
// time step 0. Elements other than those above are skipped with their
// content. Anything else (not well-formed XML, another root element, a
// missing or unreadable number, a negative time step or one above 1024, a
// file without point_set) makes the file unreadable: null.

#include "zorvPointSet.h"

#include <cstddef>
#include <string>

namespace zorv
{

class PointSetReader
{
public:
  /// Parses a whole document held in memory.
  static PointSet::Pointer Read(const char* data, std::size_t size);
  static PointSet::Pointer ReadFile(const std::string& path);
};

class PointSetWriter
{
public:
  /// The document text for one point set (all time steps, 17 significant
  /// digits, so that reading it back gives the same doubles).
  static std::string ToXml(const PointSet* pointSet);
  static bool WriteFile(const PointSet* pointSet, const std::string& path);
};

} // namespace zorv

#endif
