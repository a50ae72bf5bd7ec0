#include "analysis/Forest.h"

#include "model/TreeIterator.h"
#include "model/VesselTreeIO.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace ramulus
{
namespace analysis
{
namespace
{
const char* const Header = "QUNO-ZEB 2000 Tree";
}

int Forest::vesselCount() const
{
  int count = 0;
  for (const ArVesselTree& tree : trees)
    count += analysis::vesselCount(tree);
  return count;
}

int vesselCount(ArVesselTree tree)
{
  return tree.get() ? tree->size() : 0;
}

void writeForest(std::ostream& out, const std::vector<ArVesselTree>& trees)
{
  for (ArVesselTree tree : trees)
    out << tree;
}

std::vector<ArVesselTree> readForest(std::istream& in)
{
  // The whole text first: each tree's header line is checked before the
  // library's reader (which does not compare it) takes the tree.
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::istringstream text(buffer.str());
  std::vector<ArVesselTree> trees;
  for (;;)
  {
    text >> std::ws;
    if (text.peek() == std::char_traits<char>::eof())
      break;
    const std::streampos begin = text.tellg();
    std::string firstLine;
    std::getline(text, firstLine);
    if (!firstLine.empty() && firstLine.back() == '\r')
      firstLine.pop_back();
    const std::string which = "tree " + std::to_string(trees.size());
    if (firstLine != Header)
      throw std::runtime_error(trees.empty() ? std::string("is not a vessel tree file (its first line is not \"") +
                                                 Header + "\")"
                                             : which + " does not begin with \"" + Header + "\"");
    text.seekg(begin);
    ArVesselTree tree;
    text >> tree;
    if (text.fail() || !tree.get() || tree->size() == 0)
      throw std::runtime_error(trees.empty() ? std::string("is not a complete vessel tree (the text ends early or "
                                                           "is malformed)")
                                             : which + " is not complete (the text ends early or is malformed)");
    trees.push_back(tree);
  }
  if (trees.empty())
    throw std::runtime_error(std::string("is not a vessel tree file (its first line is not \"") + Header + "\")");
  return trees;
}
}
}
