#ifndef RAMULUS_SKELETON_RECORDPOOL_H
#define RAMULUS_SKELETON_RECORDPOOL_H

/// \file
/// \class RecordPool
/// Storage for the thinning's voxel records (internal to SelleSkeletonizer):
/// records are made in large chunks instead of one heap block each, and the
/// slots of destroyed records are reused (last freed, first reused), so that
/// the records of a border layer lie close together in memory.
///
/// destroy accepts any record: one of the pool's goes back to the pool, any
/// other (a record a subclass made with new) is deleted. The chunks are
/// released with the pool; a record must not outlive it.

#include "skeleton/DistancePoint3D.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <vector>

class RecordPool
{
public:
  RecordPool() = default;
  ~RecordPool()
  {
    for (char* c : chunks)
      ::operator delete(c);
  }

  /// A new record of voxel (x, y, z) with a zero distance vector, in a free
  /// slot or a new chunk.
  DistancePoint3D* create(short x, short y, short z)
  {
    void* slot;
    if (!freeSlots.empty())
    {
      slot = freeSlots.back();
      freeSlots.pop_back();
    }
    else
    {
      if (current == nullptr || used == kChunkRecords)
        addChunk();
      slot = current + used * sizeof(DistancePoint3D);
      ++used;
    }
    return new (slot) DistancePoint3D(x, y, z, 0.0f, 0.0f, 0.0f);
  }

  /// Ends record p: back to the pool when it is one of the pool's, else
  /// deleted; null is ignored.
  void destroy(DistancePoint3D* p)
  {
    if (p == nullptr)
      return;
    if (owns(p))
    {
      // The pool makes plain DistancePoint3D records only (no dispatch).
      p->DistancePoint3D::~DistancePoint3D();
      freeSlots.push_back(p);
    }
    else
      delete p;
  }

  /// Whether p lies in one of the pool's chunks.
  bool owns(const DistancePoint3D* p) const
  {
    const char* a = reinterpret_cast<const char*>(p);
    // The last chunk that starts at or before a (chunks are kept sorted by
    // address).
    auto it = std::upper_bound(chunks.begin(), chunks.end(), a, std::less<const char*>());
    if (it == chunks.begin())
      return false;
    --it;
    return std::less<const char*>()(a, *it + kChunkRecords * sizeof(DistancePoint3D));
  }

  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

private:
  static constexpr std::size_t kChunkRecords = 16384;

  void addChunk()
  {
    current = static_cast<char*>(::operator new(kChunkRecords * sizeof(DistancePoint3D)));
    chunks.insert(std::upper_bound(chunks.begin(), chunks.end(), current, std::less<char*>()), current);
    used = 0;
  }

  std::vector<char*> chunks; // sorted by address
  char* current = nullptr;   // the chunk being filled
  std::size_t used = 0;      // records made in `current`
  std::vector<void*> freeSlots;
};

#endif
