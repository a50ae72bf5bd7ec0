#include "TreeFile.h"

#include "CheckedFile.h"
#include "FileSystem.h"
#include "OutputFile.h"
#include "UserError.h"

#include <Ramulus/analysis/Forest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sstream>
#include <type_traits>

namespace
{
const char* const Header = "QUNO-ZEB 2000 Tree";

void writeText(const std::string& path, const std::string& text)
{
  OutputFile out(path);
  CheckedFile::write(out.temporaryPath(), text);
  out.commit();
}
}

void TreeFile::write(ArVesselTree tree, const std::string& path)
{
  std::ostringstream text;
  text << tree;
  writeText(path, text.str());
}

ArVesselTree TreeFile::read(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw UserError("cannot open tree file '" + path + "'");
  std::string firstLine;
  std::getline(file, firstLine);
  if (!firstLine.empty() && firstLine.back() == '\r')
    firstLine.pop_back();
  if (firstLine != Header)
    throw UserError("'" + path + "' is not a vessel tree file (its first line is not \"" + Header + "\")");
  file.seekg(0);
  ArVesselTree tree;
  file >> tree;
  if (file.fail() || !tree.get() || tree->size() == 0)
    throw UserError("'" + path + "' is not a complete vessel tree (the text ends early or is malformed)");
  return tree;
}

void TreeFile::writeForest(const std::vector<ArVesselTree>& trees, const std::string& path)
{
  std::ostringstream text;
  ramulus::analysis::writeForest(text, trees);
  writeText(path, text.str());
}

std::vector<ArVesselTree> TreeFile::readForest(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw UserError("cannot open tree file '" + path + "'");
  try
  {
    return ramulus::analysis::readForest(file);
  }
  catch (const std::runtime_error& e)
  {
    throw UserError("'" + path + "' " + e.what());
  }
}

// The sidecar is JSON since version 2:
//   {"format": "ramulus-geometry", "version": 2, "size": [nx, ny, nz],
//    "spacing": [...], "origin": [...], "direction": [9 values, row-major]}
// Version 1, the lines "ramulus-geometry 1", "size ...", "spacing ...",
// "origin ...", "direction ...", is still read.
namespace
{
const char* const GeometryFormat = "ramulus-geometry";
const int GeometryVersion = 2;

bool readTextGeometry(std::istream& in, ImageGeometry& g)
{
  std::string word, version;
  in >> word >> version;
  bool ok = word == GeometryFormat && version == "1";
  ok = ok && (in >> word) && word == "size" && (in >> g.size[0] >> g.size[1] >> g.size[2]);
  ok = ok && (in >> word) && word == "spacing" && (in >> g.spacing[0] >> g.spacing[1] >> g.spacing[2]);
  ok = ok && (in >> word) && word == "origin" && (in >> g.origin[0] >> g.origin[1] >> g.origin[2]);
  ok = ok && (in >> word) && word == "direction";
  for (int i = 0; ok && i < 9; ++i)
    ok = static_cast<bool>(in >> g.direction[i]);
  return ok;
}

// Copies a JSON array of N finite numbers; false when it is anything else.
template <class Value, std::size_t N>
bool readNumbers(const nlohmann::json& document, const char* key, std::array<Value, N>& values)
{
  const auto it = document.find(key);
  if (it == document.end() || !it->is_array() || it->size() != N)
    return false;
  for (std::size_t i = 0; i < N; ++i)
  {
    const nlohmann::json& v = (*it)[i];
    if constexpr (std::is_integral_v<Value>)
    {
      if (!v.is_number_unsigned())
        return false;
      values[i] = v.get<Value>();
    }
    else
    {
      if (!v.is_number() || !std::isfinite(v.get<double>()))
        return false;
      values[i] = v.get<double>();
    }
  }
  return true;
}
}

void TreeFile::writeGeometry(const ImageGeometry& g, const std::string& path)
{
  for (const auto* values : {&g.spacing, &g.origin})
    for (double v : *values)
      if (!std::isfinite(v))
        throw UserError("cannot write the geometry file '" + path + "': its spacing or origin is not finite");
  for (double v : g.direction)
    if (!std::isfinite(v))
      throw UserError("cannot write the geometry file '" + path + "': its direction is not finite");
  const nlohmann::ordered_json document = {{"format", GeometryFormat}, {"version", GeometryVersion},
                                   {"size", g.size},           {"spacing", g.spacing},
                                   {"origin", g.origin},       {"direction", g.direction}};
  writeText(path, document.dump(2) + "\n");
}

bool TreeFile::readGeometry(const std::string& path, ImageGeometry& g)
{
  if (!FileSystem::exists(path))
    return false;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string notGeometry = "'" + path + "' is not a geometry file written by ramulus";
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || text[first] != '{')
  {
    std::istringstream lines(text);
    if (!readTextGeometry(lines, g))
      throw UserError(notGeometry);
    return true;
  }
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object() || document.value("format", nlohmann::json()) != GeometryFormat ||
      !document.contains("version"))
    throw UserError(notGeometry);
  const nlohmann::json& version = document["version"];
  if (version != GeometryVersion)
    throw UserError("'" + path + "' is a geometry file of version " + version.dump() +
                    ", which this ramulus cannot read (it reads versions 1 and " + std::to_string(GeometryVersion) +
                    ")");
  if (!readNumbers(document, "size", g.size) || !readNumbers(document, "spacing", g.spacing) ||
      !readNumbers(document, "origin", g.origin) || !readNumbers(document, "direction", g.direction))
    throw UserError(notGeometry);
  return true;
}
