#ifndef RAMULUS_SKELETON_BORDERVOXELHASHMAP_H
#define RAMULUS_SKELETON_BORDERVOXELHASHMAP_H

/// \file
/// \class BorderVoxelHashMap
/// The set of current border voxels of the thinning, keyed by voxel.
///
/// Key identity. A voxel (x, y, z) is identified by its coordinate text: the
/// three coordinates in decimal ("%d") joined with "_", e.g. 12_0_-3 (see
/// keyText). The map holds at most one entry per key; inserting a point whose
/// key is present leaves the present entry unchanged. Since that text is a
/// one-to-one image of the three 16-bit coordinates, the table stores the
/// coordinates packed into one 64-bit integer instead: the same lookups, the
/// same uniqueness, and no string is formatted on any lookup.
///
/// Order. Iteration visits every entry once, in ascending voxel order: by z,
/// then y, then x (each compared as an unsigned 16-bit value), whatever the
/// order of insertion. The order is therefore a function of the set of voxels
/// alone: the same input gives the same order on every run and machine, which
/// makes the thinning reproducible byte for byte; and the thinning, which
/// walks its border in this order, reads the volume in memory order.
///
/// Ownership. The map does not own its points: the destructor, erase and
/// clear leave them alive. Only deleteAll deletes them.
///
/// Iterators stay valid across erase (of other entries) and lookups; an insert
/// invalidates them (the table may grow, and the next begin() re-sorts).
///
/// Virtual operations, in this order: destructor, getDistancePoint3D, find,
/// insert, erase (x, y, z), erase (iterator), deleteAll.
///
/// Error policy: absent keys answer null or the end iterator; nothing else
/// fails (memory exhaustion throws std::bad_alloc).

#include "skeleton/DistancePoint3D.h"
#include "skeleton/Prefetch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BorderVoxelHashMap
{
  struct Entry
  {
    std::uint64_t key;
    DistancePoint3D* point; ///< null for an erased entry
  };

public:
  /// Forward iterator over the entries; dereferencing gives the point.
  class iterator
  {
  public:
    iterator() : map(nullptr), position(0) {}
    DistancePoint3D* operator*() const { return map->entries[position].point; } ///< The entry's point.
    DistancePoint3D* getPoint() const { return map->entries[position].point; }  ///< The entry's point.
    /// The entry's key text ("x_y_z").
    std::string getKey() const;
    /// Moves to the next entry.
    iterator& operator++()
    {
      position = map->nextLive(position + 1);
      return *this;
    }
    /// Moves to the next entry and answers the iterator before the move.
    iterator operator++(int)
    {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return map == other.map && position == other.position; } ///< Same map, same entry.
    bool operator!=(const iterator& other) const { return !(*this == other); } ///< Not operator==.

  private:
    friend class BorderVoxelHashMap;
    iterator(const BorderVoxelHashMap* map, std::size_t position) : map(map), position(position) {}
    const BorderVoxelHashMap* map;
    std::size_t position;
  };

  /// Answers the point stored for each voxel of a sequence asked in strictly
  /// ascending voxel order (the iteration order), or null, by walking the
  /// entries from front to back: no hash lookups, and the memory is read in
  /// order. Valid while the map is not changed.
  class OrderedLookup
  {
  public:
    /// A lookup from the map's first entry (sorting the map if needed).
    explicit OrderedLookup(const BorderVoxelHashMap& map);
    static constexpr std::size_t kNoEntry = ~std::size_t(0); ///< What at answers for an absent voxel.
    /// The point of (x, y, z); each call's voxel comes after the last call's.
    DistancePoint3D* operator()(short x, short y, short z)
    {
      const std::size_t i = at(x, y, z);
      return i == kNoEntry ? nullptr : entries[i].point;
    }
    /// As operator(), the entry's position among the map's entries (in
    /// iteration order, erased ones counted) or kNoEntry.
    std::size_t at(short x, short y, short z);

  private:
    std::uint64_t orderAt(std::size_t i) const { return orderKey(entries[i].key); }
    const Entry* entries;
    std::size_t size;
    std::size_t position; ///< entries before it come before every voxel still to be asked
  };

  BorderVoxelHashMap();
  /// Releases the table; the points are not deleted.
  virtual ~BorderVoxelHashMap();

  /// The point stored for (x, y, z), or null.
  virtual DistancePoint3D* getDistancePoint3D(short x, short y, short z) { return lookup(x, y, z); }
  /// The entry for (x, y, z), or end().
  virtual iterator find(short x, short y, short z);
  /// Ignores null; otherwise inserts the point under the key of its getX,
  /// getY, getZ unless that key is present (the present entry stays).
  virtual void insert(DistancePoint3D* point);
  /// find, then erase of the result.
  virtual iterator erase(short x, short y, short z);
  /// end() is returned unchanged; otherwise removes the entry (the point is
  /// not deleted) and answers the iterator behind it.
  virtual iterator erase(iterator position);
  /// Removes every entry and deletes every point.
  virtual void deleteAll();

  /// getDistancePoint3D without virtual dispatch, for the thinning's inner
  /// loops.
  DistancePoint3D* lookup(short x, short y, short z) const
  {
    const std::size_t slot = findSlot(packKey(x, y, z));
    return slot == kNone ? nullptr : entries[slots[slot]].point;
  }
  /// Asks the memory system for the home slot of (x, y, z), ahead of a lookup
  /// or insert.
  RAMULUS_PREFETCH_HELPER void prefetchHome(short x, short y, short z) const
  {
    if (indexed && !slots.empty())
      __builtin_prefetch(&slots[home(packKey(x, y, z))]);
  }
  /// Calls f(point, other) for every entry in iteration order, where other
  /// is what other.lookup answers for the entry's voxel; prefetches ahead
  /// (the entries' keys are read, not the points).
  template <class F> void forEachWithLookupIn(const BorderVoxelHashMap& other, F f) const
  {
    if (!ordered)
      sortEntries();
    constexpr std::size_t kAhead = 12;
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i)
    {
      if (i == 0)
        other.ensureIndexed();
      if (i + kAhead < n && !other.slots.empty())
        __builtin_prefetch(&other.slots[other.home(entries[i + kAhead].key)]);
      if (entries[i].point == nullptr)
        continue;
      const std::size_t slot = other.findSlot(entries[i].key);
      f(entries[i].point, slot == kNone ? nullptr : other.entries[other.slots[slot]].point);
    }
  }
  /// Calls f(point) for every entry in iteration order, prefetching the
  /// points ahead (they are scattered in memory, the entries are not).
  template <class F> void forEachPoint(F f) const
  {
    if (!ordered)
      sortEntries();
    constexpr std::size_t kAhead = 16;
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i)
    {
      if (i + kAhead < n && entries[i + kAhead].point != nullptr)
        __builtin_prefetch(entries[i + kAhead].point);
      if (entries[i].point != nullptr)
        f(entries[i].point);
    }
  }
  /// insert of every point of the list, one after the other (the same
  /// entries); on an empty map it sorts the list once instead of growing and
  /// re-sorting the table.
  void insertAll(const DistancePoint3DList& points);
  /// insertAll for points listed in ascending voxel order: on an empty map
  /// the entries are taken in one pass as they come (of several points of one
  /// voxel the first). Otherwise (or out of order) insertAll.
  void insertAllOrdered(const DistancePoint3DList& points);
  /// Calls f(number, point) for every entry in iteration order, number the
  /// entry's voxel as z, y, x in 16 bits each (ascending numbers are
  /// ascending voxels); the points are not read.
  template <class F> void forEachNumbered(F f) const
  {
    if (!ordered)
      sortEntries();
    for (const Entry& e : entries)
      if (e.point != nullptr)
        f(orderKey(e.key), e.point);
  }
  /// Makes room for `count` entries without growing on the way.
  void reserve(std::size_t count);

  /// The first entry in ascending voxel order (see the class description).
  iterator begin() const
  {
    if (!ordered)
      sortEntries();
    return iterator(this, nextLive(0));
  }
  iterator end() const { return iterator(this, entries.size()); } ///< Behind the last entry.
  std::size_t size() const { return liveCount; }                  ///< Number of entries.
  bool empty() const { return liveCount == 0; }                    ///< Whether there is no entry.

  /// The key text of (x, y, z): "%d_%d_%d".
  static std::string keyText(short x, short y, short z);

  BorderVoxelHashMap(const BorderVoxelHashMap&) = delete;
  BorderVoxelHashMap& operator=(const BorderVoxelHashMap&) = delete;

private:
  static constexpr std::size_t kNone = ~std::size_t(0);
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  static std::uint64_t packKey(short x, short y, short z)
  {
    return (std::uint64_t(std::uint16_t(x)) << 32) | (std::uint64_t(std::uint16_t(y)) << 16) |
           std::uint64_t(std::uint16_t(z));
  }
  /// Locality: the voxels of one 4 x 4 x 4 brick have their home slots in one
  /// run of 64 slots (x fastest), and the bricks are spread over the table by
  /// a mixing hash. The six face neighbours of a voxel, which the thinning
  /// looks up together, then mostly sit within a few cache lines of it.
  std::size_t home(std::uint64_t key) const
  {
    const std::uint32_t x = std::uint32_t(key >> 32), y = std::uint32_t((key >> 16) & 0xFFFFu),
                        z = std::uint32_t(key & 0xFFFFu);
    std::uint32_t brick = (x >> 2) * 0x9E3779B1u ^ (y >> 2) * 0x85EBCA77u ^ (z >> 2) * 0xC2B2AE3Du;
    brick ^= brick >> 15;
    brick *= 0x2C1B3C6Du;
    brick ^= brick >> 12;
    const std::uint32_t local = (x & 3u) | ((y & 3u) << 2) | ((z & 3u) << 4);
    return (std::size_t(brick) << 6 | local) & (slots.size() - 1);
  }
  /// The slot that holds the key, or kNone.
  std::size_t findSlot(std::uint64_t key) const
  {
    ensureIndexed();
    if (slots.empty())
      return kNone;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask)
    {
      const std::uint32_t e = slots[i];
      if (e == kEmpty)
        return kNone;
      if (entries[e].key == key)
        return i;
    }
  }
  std::size_t nextLive(std::size_t position) const
  {
    while (position < entries.size() && entries[position].point == nullptr)
      ++position;
    return position;
  }
  /// z, then y, then x in one comparable number.
  static std::uint64_t orderKey(std::uint64_t key)
  {
    return ((key & 0xFFFFull) << 32) | (key & 0xFFFF0000ull) | (key >> 32);
  }
  void rebuild(std::size_t minimumLive) const;
  /// Builds the slots that insertAll leaves for the first use.
  void ensureIndexed() const
  {
    if (!indexed)
      rebuild(liveCount);
  }
  void sortEntries() const;
  void stableSortEntries() const;
  void removeSlot(std::size_t slot);

  /// The table is reordered lazily by begin() (a const operation), hence
  /// mutable.
  mutable std::vector<Entry> entries;       ///< erased entries as null points
  mutable std::vector<std::uint32_t> slots; ///< open addressing (linear probing) into entries
  mutable bool ordered;                     ///< entries are in voxel order
  /// slots index every live entry; insertAll on an empty map leaves it false
  /// (with no erased entries), and the first use that needs slots builds them.
  mutable bool indexed;
  std::size_t liveCount;
};

/// A new map holding every point of the list (inserted in list order; a point
/// listed twice is held once), or null for a null list. The caller owns the
/// map; the points stay with whoever owned them.
BorderVoxelHashMap* createBorderVoxelHashMap(const DistancePoint3DList* list);

#endif
