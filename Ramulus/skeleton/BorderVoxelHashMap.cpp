#include "skeleton/BorderVoxelHashMap.h"

#include "skeleton/OrderedSeek.h"

#include <algorithm>
#include <cstdio>

std::string BorderVoxelHashMap::iterator::getKey() const
{
  const DistancePoint3D* p = map->entries[position].point;
  return keyText(p->getX(), p->getY(), p->getZ());
}

BorderVoxelHashMap::BorderVoxelHashMap() : ordered(true), indexed(true), liveCount(0) {}

BorderVoxelHashMap::OrderedLookup::OrderedLookup(const BorderVoxelHashMap& map) : entries(nullptr), size(0), position(0)
{
  if (!map.ordered)
    map.sortEntries();
  entries = map.entries.data();
  size = map.entries.size();
}

std::size_t BorderVoxelHashMap::OrderedLookup::at(short x, short y, short z)
{
  const std::uint64_t wanted = orderKey(packKey(x, y, z));
  position = seekOrdered([this](std::size_t i) { return orderAt(i); }, size, position, wanted);
  // An erased entry may stand before a live one of the same voxel.
  while (position < size && orderAt(position) == wanted)
  {
    if (entries[position].point != nullptr)
      return position;
    ++position;
  }
  return kNoEntry;
}

BorderVoxelHashMap::~BorderVoxelHashMap() {}

std::string BorderVoxelHashMap::keyText(short x, short y, short z)
{
  char text[24];
  std::snprintf(text, sizeof text, "%d_%d_%d", int(x), int(y), int(z));
  return text;
}

void BorderVoxelHashMap::reserve(std::size_t count)
{
  ensureIndexed();
  if ((count + 1) * 2 > slots.size())
    rebuild(count);
  entries.reserve(count);
}

BorderVoxelHashMap::iterator BorderVoxelHashMap::find(short x, short y, short z)
{
  const std::size_t slot = findSlot(packKey(x, y, z));
  return slot == kNone ? end() : iterator(this, slots[slot]);
}

void BorderVoxelHashMap::insert(DistancePoint3D* point)
{
  if (point == nullptr)
    return;
  const std::uint64_t key = packKey(point->getX(), point->getY(), point->getZ());
  ensureIndexed();
  // Keep the table at most half full, counting erased entries too.
  if ((entries.size() + 1) * 2 > slots.size())
    rebuild(liveCount + 1);
  // One probe run: the key present (keep the entry) or the first free slot.
  const std::size_t mask = slots.size() - 1;
  std::size_t i = home(key);
  for (; slots[i] != kEmpty; i = (i + 1) & mask)
    if (entries[slots[i]].key == key)
      return;
  slots[i] = std::uint32_t(entries.size());
  if (!entries.empty() && orderKey(entries.back().key) > orderKey(key))
    ordered = false;
  entries.push_back(Entry{key, point});
  ++liveCount;
}

BorderVoxelHashMap::iterator BorderVoxelHashMap::erase(short x, short y, short z) { return erase(find(x, y, z)); }

BorderVoxelHashMap::iterator BorderVoxelHashMap::erase(iterator position)
{
  if (position.map != this || position.position >= entries.size() || entries[position.position].point == nullptr)
    return end();
  removeSlot(findSlot(entries[position.position].key));
  entries[position.position].point = nullptr;
  --liveCount;
  return iterator(this, nextLive(position.position + 1));
}

void BorderVoxelHashMap::deleteAll()
{
  for (Entry& e : entries)
    delete e.point;
  entries.clear();
  slots.clear();
  ordered = true;
  indexed = true;
  liveCount = 0;
}

// Drops erased entries (keeping the order of the others) and re-indexes them
// in a table of at least four slots per live entry.
void BorderVoxelHashMap::rebuild(std::size_t minimumLive) const
{
  std::size_t w = 0;
  for (std::size_t r = 0; r < entries.size(); ++r)
    if (entries[r].point != nullptr)
      entries[w++] = entries[r];
  entries.resize(w);
  std::size_t capacity = 16;
  while (capacity < minimumLive * 4)
    capacity *= 2;
  slots.assign(capacity, kEmpty);
  indexed = true;
  const std::size_t mask = capacity - 1;
  for (std::size_t e = 0; e < entries.size(); ++e)
  {
    std::size_t i = home(entries[e].key);
    while (slots[i] != kEmpty)
      i = (i + 1) & mask;
    slots[i] = std::uint32_t(e);
  }
}

// Brings the live entries into voxel order (least significant radix sort
// over x, y, z for large tables) and re-indexes them.
void BorderVoxelHashMap::sortEntries() const
{
  std::size_t w = 0;
  for (std::size_t r = 0; r < entries.size(); ++r)
    if (entries[r].point != nullptr)
      entries[w++] = entries[r];
  entries.resize(w);
  stableSortEntries();
  ordered = true;
  rebuild(entries.size());
}

void BorderVoxelHashMap::insertAll(const DistancePoint3DList& points)
{
  if (!entries.empty())
  {
    for (DistancePoint3D* p : points)
      insert(p);
    return;
  }
  entries.reserve(points.size());
  for (DistancePoint3D* p : points)
    if (p != nullptr)
      entries.push_back(Entry{packKey(p->getX(), p->getY(), p->getZ()), p});
  // Stable: of several points with one key, the first listed comes first
  // and is the one kept, as one insert after the other would keep it.
  stableSortEntries();
  std::size_t w = 0;
  for (std::size_t r = 0; r < entries.size(); ++r)
    if (w == 0 || entries[r].key != entries[w - 1].key)
      entries[w++] = entries[r];
  entries.resize(w);
  liveCount = w;
  ordered = true;
  // The slots are built when first needed (ordered walks need none).
  slots.clear();
  indexed = false;
}

void BorderVoxelHashMap::insertAllOrdered(const DistancePoint3DList& points)
{
  if (!entries.empty())
  {
    insertAll(points);
    return;
  }
  entries.reserve(points.size());
  for (DistancePoint3D* p : points)
  {
    if (p == nullptr)
      continue;
    const Entry e{packKey(p->getX(), p->getY(), p->getZ()), p};
    if (!entries.empty())
    {
      const std::uint64_t last = orderKey(entries.back().key), now = orderKey(e.key);
      if (now == last)
        continue;
      if (now < last)
      {
        entries.clear();
        insertAll(points);
        return;
      }
    }
    entries.push_back(e);
  }
  liveCount = entries.size();
  ordered = true;
  slots.clear();
  indexed = false;
}

// Sorts the entries (all live) into voxel order, keeping the order of equal
// keys.
void BorderVoxelHashMap::stableSortEntries() const
{
  const auto before = [](const Entry& a, const Entry& b) { return orderKey(a.key) < orderKey(b.key); };
  if (std::is_sorted(entries.begin(), entries.end(), before))
    return;
  if (entries.size() < 4096)
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return orderKey(a.key) < orderKey(b.key); });
  else
  {
    // Each digit's counters span only the values that occur (coordinates
    // are small next to 16 bits), and a digit that is the same everywhere
    // is skipped.
    std::uint32_t low[3] = {0xFFFFu, 0xFFFFu, 0xFFFFu}, high[3] = {0, 0, 0};
    for (const Entry& e : entries)
      for (int d = 0; d < 3; ++d)
      {
        const std::uint32_t v = std::uint32_t(e.key >> (32 - 16 * d)) & 0xFFFFu;
        low[d] = std::min(low[d], v);
        high[d] = std::max(high[d], v);
      }
    std::vector<Entry> buffer(entries.size());
    std::vector<std::size_t> count;
    // Digits: x (bits 32-47 of the key), then y (16-31), then z (0-15).
    for (int d = 0; d < 3; ++d)
    {
      if (low[d] == high[d])
        continue;
      const int shift = 32 - 16 * d;
      const std::uint32_t base = low[d];
      count.assign(std::size_t(high[d] - base) + 1, 0);
      for (const Entry& e : entries)
        ++count[((e.key >> shift) & 0xFFFFu) - base];
      std::size_t sum = 0;
      for (std::size_t& c : count)
      {
        const std::size_t n = c;
        c = sum;
        sum += n;
      }
      for (const Entry& e : entries)
        buffer[count[((e.key >> shift) & 0xFFFFu) - base]++] = e;
      entries.swap(buffer);
    }
  }
}

// Backward-shift deletion: moves later members of the probe run into the
// hole, so that lookups never need tombstones.
void BorderVoxelHashMap::removeSlot(std::size_t hole)
{
  const std::size_t mask = slots.size() - 1;
  std::size_t j = hole;
  for (;;)
  {
    j = (j + 1) & mask;
    if (slots[j] == kEmpty)
      break;
    const std::size_t k = home(entries[slots[j]].key);
    // The member at j may move to the hole when its home is not within
    // (hole, j] cyclically.
    const bool between = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
    if (!between)
    {
      slots[hole] = slots[j];
      hole = j;
    }
  }
  slots[hole] = kEmpty;
}

BorderVoxelHashMap* createBorderVoxelHashMap(const DistancePoint3DList* list)
{
  if (list == nullptr)
    return nullptr;
  BorderVoxelHashMap* map = new BorderVoxelHashMap();
  for (DistancePoint3D* p : *list)
    map->insert(p);
  return map;
}
