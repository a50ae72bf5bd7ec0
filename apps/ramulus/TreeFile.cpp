#include "TreeFile.h"

#include "CheckedFile.h"
#include "FileSystem.h"
#include "OutputFile.h"
#include "UserError.h"

#include <Ramulus/analysis/Forest.h>

#include <fstream>
#include <stdexcept>
#include <sstream>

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

void TreeFile::writeGeometry(const ImageGeometry& g, const std::string& path)
{
  std::ostringstream text;
  text.precision(17);
  text << "ramulus-geometry 1\n"
       << "size " << g.size[0] << ' ' << g.size[1] << ' ' << g.size[2] << '\n'
       << "spacing " << g.spacing[0] << ' ' << g.spacing[1] << ' ' << g.spacing[2] << '\n'
       << "origin " << g.origin[0] << ' ' << g.origin[1] << ' ' << g.origin[2] << '\n'
       << "direction";
  for (double d : g.direction)
    text << ' ' << d;
  text << '\n';
  writeText(path, text.str());
}

bool TreeFile::readGeometry(const std::string& path, ImageGeometry& g)
{
  if (!FileSystem::exists(path))
    return false;
  std::ifstream in(path);
  std::string word, version;
  in >> word >> version;
  bool ok = word == "ramulus-geometry" && version == "1";
  ok = ok && (in >> word) && word == "size" && (in >> g.size[0] >> g.size[1] >> g.size[2]);
  ok = ok && (in >> word) && word == "spacing" && (in >> g.spacing[0] >> g.spacing[1] >> g.spacing[2]);
  ok = ok && (in >> word) && word == "origin" && (in >> g.origin[0] >> g.origin[1] >> g.origin[2]);
  ok = ok && (in >> word) && word == "direction";
  for (int i = 0; ok && i < 9; ++i)
    ok = static_cast<bool>(in >> g.direction[i]);
  if (!ok)
    throw UserError("'" + path + "' is not a geometry file written by ramulus");
  return true;
}
