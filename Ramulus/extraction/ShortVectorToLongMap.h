#ifndef RAMULUS_EXTRACTION_SHORTVECTORTOLONGMAP_H
#define RAMULUS_EXTRACTION_SHORTVECTORTOLONGMAP_H

// An ordered map from a voxel coordinate to a 32-bit signed value, ordered by
// z, then y, then x (signed 16-bit comparisons). Inserting never overwrites: a
// key keeps the value it was first inserted with. -1 means "no value" to its
// users, so a lookup is a hit only when the key is present and its value is
// not -1. The path finder keeps its visited map and its cluster ids in it.

#include "model/Vector3.h"

#include <cstddef>
#include <map>

class ShortVectorToLongMap
{
public:
  struct Less
  {
    bool operator()(const Vector3<short>& a, const Vector3<short>& b) const
    {
      if (a.z != b.z)
        return a.z < b.z;
      if (a.y != b.y)
        return a.y < b.y;
      return a.x < b.x;
    }
  };

  // Inserts (key, value) unless the key is present; answers whether it did.
  bool insert(const Vector3<short>& key, int value) { return entries.insert(std::make_pair(key, value)).second; }

  // Whether the key is a hit; then *value (when given) receives its value.
  bool hit(const Vector3<short>& key, int* value = nullptr) const
  {
    std::map<Vector3<short>, int, Less>::const_iterator it = entries.find(key);
    if (it == entries.end() || it->second == -1)
      return false;
    if (value != nullptr)
      *value = it->second;
    return true;
  }

  std::size_t size() const { return entries.size(); }
  void clear() { entries.clear(); }

private:
  std::map<Vector3<short>, int, Less> entries;
};

#endif
