#ifndef ZORV_POINTSETXML_H
#define ZORV_POINTSETXML_H

// The point-set file format (.mps) on plain data, without the toolkit's
// types: the parser behind zorv::PointSetReader (format and rules there).
// Read with expat, written with pugixml.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace zorv
{

struct PointSetXmlData
{
  using Point = std::array<double, 3>;
  /// Points by id for time steps 0, 1, ... (at least one after a parse).
  std::vector<std::map<int, Point>> timeSteps;
};

/// Parses a whole document; false (and `out` empty) when it is not a
/// readable point-set file. The first point_set element is read.
bool ParsePointSetXml(const char* data, std::size_t size, PointSetXmlData& out);

/// The document text (all time steps, 17 significant digits).
std::string PointSetXmlText(const PointSetXmlData& data);

} // namespace zorv

#endif
