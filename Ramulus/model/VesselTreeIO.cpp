#include "model/VesselTreeIO.h"

#include "model/LinkedTree.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

namespace
{
// The conversion of the fifth element value: the longest valid numeric
// prefix (0 when there is none), narrowed to float. Values beyond the float
// range become infinities rather than an undefined narrowing.
float wordToFloat(const std::string& word)
{
  const double value = std::strtod(word.c_str(), nullptr);
  if (value > static_cast<double>(FLT_MAX))
    return std::numeric_limits<float>::infinity();
  if (value < -static_cast<double>(FLT_MAX))
    return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Reads one element text into scratch; answers whether it was read
// completely (only then may it be appended).
bool readElement(std::istream& is, VesselElement& scratch)
{
  char bracket = 0;
  if (!(is >> bracket))
    return false;
  float x = 0, y = 0, z = 0, diameter = 0;
  if (!(is >> x >> y >> z >> diameter))
    return false;
  scratch.position = Vector3<float>(x, y, z);
  scratch.diameter = diameter;
  std::string word;
  if (!(is >> word))
    return false;
  if (word == "]")
    return true;
  scratch.extraValue = wordToFloat(word);
  char closing = 0;
  return static_cast<bool>(is >> closing);
}

void writeFlag(std::ostream& os, bool flag)
{
  os << (flag ? 't' : 'f') << ' ';
}
} // namespace

std::ostream& operator<<(std::ostream& os, ar<Tree<ar<Vessel>>>& tree)
{
  return tree->write(os);
}

std::istream& operator>>(std::istream& is, ar<Tree<ar<Vessel>>>& tree)
{
  if (tree.get() == nullptr)
    tree = new LinkedTree<ar<Vessel>>();
  return tree->read(is);
}

std::ostream& operator<<(std::ostream& os, ar<Vessel>& vessel)
{
  VesselProperties& p = vessel->getProperties();
  os << " { ";
  writeFlag(os, p.firstFlag);
  writeFlag(os, p.secondFlag);
  os << p.segment << ' ' << static_cast<int>(p.type) << ' ' << p.resectionStatus << ' ';
  os << "   ";
  os << vessel->getId() << ' ' << vessel->getCyclicId() << ' ';
  os << static_cast<std::uint64_t>(vessel->getElementsList().size()) << ' ';
  for (const VesselElement& e : vessel->getElementsList())
  {
    os << " [ " << e.position.x << ' ' << e.position.y << ' ' << e.position.z << ' ' << e.diameter << ' '
       << e.extraValue << " ] ";
  }
  os << " } ";
  return os;
}

std::istream& operator>>(std::istream& is, ar<Vessel>& handle)
{
  Vessel* vessel = new Vessel();
  handle = vessel;
  // Any change marks the reduced elements stale, as does a read without
  // elements.
  vessel->reducedValid = false;
  VesselProperties& p = vessel->properties;

  char c = 0;
  if (!(is >> c)) // "{"
    return is;
  if (!(is >> c))
    return is;
  p.firstFlag = c == 't';
  if (!(is >> c))
    return is;
  p.secondFlag = c == 't';

  int value = 0;
  if (!(is >> value))
    return is;
  p.segment = value;
  if (!(is >> value))
    return is;
  p.type = static_cast<VesselProperties::NType>(value);
  if (!(is >> value))
    return is;
  p.resectionStatus = value < 1 ? 1 : value;

  if (!(is >> value))
    return is;
  vessel->id = value;
  if (!(is >> value))
    return is;
  vessel->cyclicId = value;
  int count = 0;
  if (!(is >> count))
    return is;

  // The count is trusted only as far as the stream supplies elements: no
  // space is reserved from it, and the loop ends at the first failure.
  VesselElement scratch;
  for (int i = 0; i < count; ++i)
  {
    if (!readElement(is, scratch))
      return is;
    vessel->elements.push_back(scratch);
  }
  is >> c; // "}"
  return is;
}
