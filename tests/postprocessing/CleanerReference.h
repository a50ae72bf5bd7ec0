#ifndef RAMULUS_TESTS_POSTPROCESSING_CLEANERREFERENCE_H
#define RAMULUS_TESTS_POSTPROCESSING_CLEANERREFERENCE_H

// A direct recursive statement of the relevance cleaner on plain value trees,
// used as the oracle of the cleaner's tests: copy a tree into a Reference,
// prune and join it here, and compare with what the cleaner made of the tree.

#include "TreeFixtures.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace fixtures
{

// One vessel of a value tree: what the cleaner reads and changes.
struct Reference
{
  int id = 0;
  int cyclicId = -1;
  std::vector<VesselElement> elements;
  std::vector<Reference> children;
};

inline Reference referenceOf(Node<VesselHandle>* node)
{
  Reference r;
  VesselHandle v = node->getData();
  r.id = v->getId();
  r.cyclicId = v->getCyclicId();
  r.elements = v->getElementsList();
  for (int i = 0; i < node->getChildCount(); ++i)
    r.children.push_back(referenceOf(node->getChild(i)));
  return r;
}

inline void collectIds(const Reference& r, std::set<int>& ids)
{
  ids.insert(r.id);
  for (const Reference& c : r.children)
    collectIds(c, ids);
}

// The removal rule written out directly: any relevant element, or (with
// keepCycles) any cycle leaving the subtree, keeps the subtree.
inline bool anyReason(const Reference& r, const VesselElement& end, float threshold, bool keepCycles,
                      const std::set<int>& inside)
{
  const float radius = end.diameter * 0.5f;
  for (std::size_t k = 1; k < r.elements.size(); ++k)
  {
    const Vector3<float> d = r.elements[k].position - end.position;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (1.0 - static_cast<double>(radius / distance) >= static_cast<double>(threshold))
      return true;
  }
  if (keepCycles && r.cyclicId != -1 && inside.count(r.cyclicId) == 0)
    return true;
  for (const Reference& c : r.children)
    if (anyReason(c, end, threshold, keepCycles, inside))
      return true;
  return false;
}

inline bool deletable(const Reference& child, const Reference& parent, float threshold, bool keepCycles)
{
  VesselElement end;
  if (!parent.elements.empty())
    end = parent.elements.back();
  std::set<int> inside;
  collectIds(child, inside);
  return !anyReason(child, end, threshold, keepCycles, inside);
}

inline void prune(Reference& r, float threshold, bool keepCycles)
{
  std::vector<Reference> kept;
  for (Reference& c : r.children)
    if (!deletable(c, r, threshold, keepCycles))
      kept.push_back(c);
  r.children = kept;
  for (Reference& c : r.children)
    prune(c, threshold, keepCycles);
}

inline void join(Reference& r)
{
  for (Reference& c : r.children)
    join(c);
  if (r.children.size() == 1)
  {
    Reference child = r.children[0];
    if (child.elements.size() > 1)
      r.elements.insert(r.elements.end(), child.elements.begin() + 1, child.elements.end());
    if (child.cyclicId != -1)
      r.cyclicId = child.cyclicId;
    r.children = child.children;
  }
}

inline std::string contentsOf(const Reference& r)
{
  std::string text = "{" + std::to_string(r.id) + "~" + std::to_string(r.cyclicId);
  char buffer[96];
  for (const VesselElement& e : r.elements)
  {
    std::snprintf(buffer, sizeof buffer, " %a,%a,%a,%a", e.position.x, e.position.y, e.position.z, e.diameter);
    text += buffer;
  }
  for (const Reference& c : r.children)
    text += contentsOf(c);
  return text + "}";
}

inline int countOf(const Reference& r)
{
  int n = 1;
  for (const Reference& c : r.children)
    n += countOf(c);
  return n;
}

// True when no child subtree left in the tree would pass the removal test.
inline bool noDeletableChildLeft(const Reference& r, float threshold, bool keepCycles)
{
  for (const Reference& c : r.children)
    if (deletable(c, r, threshold, keepCycles) || !noDeletableChildLeft(c, threshold, keepCycles))
      return false;
  return true;
}

} // namespace fixtures

#endif
