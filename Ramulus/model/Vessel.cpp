#include "model/Vessel.h"

#include <cmath>

Vessel::Vessel() : reducedValid(true), id(-1), cyclicId(-1) {}

Vessel::Vessel(const Vessel& other)
  : voxelList(other.voxelList),
    elements(other.elements),
    reducedElements(other.reducedElements),
    properties(other.properties),
    reducedValid(other.reducedValid),
    id(other.id),
    cyclicId(other.cyclicId)
{
}

Vessel& Vessel::operator=(const Vessel& other)
{
  if (this == &other)
    return *this;
  voxelList = other.voxelList;
  elements = other.elements;
  reducedElements = other.reducedElements;
  properties = other.properties;
  reducedValid = other.reducedValid;
  id = other.id;
  cyclicId = other.cyclicId;
  return *this;
}

Vessel::~Vessel() {}

bool Vessel::operator==(const Vessel& other) const
{
  if (elements.size() != other.elements.size())
    return false;
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (!(elements[i] == other.elements[i]))
      return false;
  return properties == other.properties;
}

bool Vessel::operator!=(const Vessel& other) const
{
  return !(*this == other);
}

void Vessel::add(const VesselElement& element)
{
  elements.push_back(element);
  reducedValid = false;
}

void Vessel::remove(iterator& position)
{
  elements.erase(position);
  reducedValid = false;
}

VesselElement Vessel::getElement(int index)
{
  if (index < 0 || index >= getSize())
    return VesselElement();
  return elements[static_cast<std::size_t>(index)];
}

int Vessel::getSize() const
{
  return static_cast<int>(elements.size());
}

std::vector<VesselElement>& Vessel::getElementsList()
{
  return elements;
}

Vessel::iterator Vessel::elementsBegin()
{
  return elements.begin();
}

Vessel::iterator Vessel::elementsEnd()
{
  return elements.end();
}

Vessel::iterator Vessel::uniqueElementsBegin()
{
  if (elements.empty())
    return elements.end();
  return elements.begin() + 1;
}

Vessel::iterator Vessel::uniqueElementsEnd()
{
  return elements.end();
}

Vessel::iterator Vessel::reducedEelementsBegin()
{
  if (!reducedValid)
    creatReducedElemets();
  return reducedElements.begin();
}

Vessel::iterator Vessel::reducedEelementsEnd()
{
  if (!reducedValid)
    creatReducedElemets();
  return reducedElements.end();
}

int Vessel::getReducedEelementsSize()
{
  if (!reducedValid)
    creatReducedElemets();
  return static_cast<int>(reducedElements.size());
}

std::vector<Vector3<float>>& Vessel::getVoxelList()
{
  return voxelList;
}

void Vessel::addVoxel(Vector3<float>& voxel)
{
  // Copy first: the argument may be an element of the list itself, which a
  // reallocation would move away.
  Vector3<float> copy = voxel;
  voxelList.push_back(copy);
}

void Vessel::clearVoxel()
{
  voxelList.clear();
}

VesselProperties& Vessel::getProperties()
{
  return properties;
}

const VesselProperties& Vessel::getProperties() const
{
  return properties;
}

int Vessel::getId() const
{
  return id;
}

void Vessel::setId(int id_)
{
  id = id_;
}

int Vessel::getCyclicId() const
{
  return cyclicId;
}

void Vessel::setCyclicId(int id_)
{
  cyclicId = id_;
}

bool Vessel::isCyclic() const
{
  return cyclicId != -1;
}

void Vessel::creatReducedElemets()
{
  reducedElements.clear();
  const std::size_t n = elements.size();
  if (n < 4)
  {
    reducedElements = elements;
  }
  else
  {
    Vector3<float> dir(1.0f, 1.0f, 1.0f);
    reducedElements.push_back(elements[0]);
    Vector3<float> ref = elements[0].position;
    for (std::size_t k = 1; k < n; ++k)
    {
      const Vector3<float> p = elements[k].position;
      const Vector3<float> d = p - ref;
      const float len = std::sqrt(d.dot(d));
      const Vector3<float> u = d / len;
      const Vector3<float> c = u.cross(dir);
      const float angle = std::atan2(std::sqrt(c.dot(c)), u.dot(dir));
      // A zero-length step gives a NaN angle, which fails every comparison.
      const bool keep = std::fabs(static_cast<double>(angle)) < 0.2 || len > 4.0 || k == n - 1;
      if (keep)
      {
        dir = d / len;
        reducedElements.push_back(elements[k]);
        ref = p;
      }
    }
  }
  reducedValid = true;
}

void Vessel::clear()
{
  std::size_t i = 1;
  while (i < elements.size())
  {
    const VesselElement& previous = elements[i - 1];
    const VesselElement& current = elements[i];
    if (current.position == previous.position || static_cast<double>(current.diameter) < 0.1)
    {
      elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i));
      i = 1;
    }
    else
    {
      ++i;
    }
  }
  reducedValid = false;
}
