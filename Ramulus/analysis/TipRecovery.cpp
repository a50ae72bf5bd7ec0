#include "analysis/TipRecovery.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/combinable.h>
#include <tbb/parallel_for.h>

namespace ramulus
{
namespace analysis
{
namespace
{
const std::uint16_t Unreached = 0xffff;
const std::uint16_t Farthest = 0xfffe;
// A path's end cap: where walking back from its tip the distance map climbs
// at least this fast (mm per mm of the way; 1 in a round cap, 0 in a tube).
const double CapSlope = 0.5;
// The least margin in radii of the vessel at the skeleton voxel.
const double RadiusShare = 0.35;
// A continued end keeps within 60 degrees of the skeleton's direction.
const double EndCosine = 0.5;
// A lost side branch is at least SideRadii radii of the vessel it leaves
// (as spur removal asks by default) and SideMargin margins long, and has at
// least SideVoxels voxels.
const double SideRadii = 2.0;
const double SideMargin = 0.5;
const std::size_t SideVoxels = 3;
// Distance units per smallest voxel size.
const double UnitsPerVoxel = 10.0;

struct Neighbourhood
{
  std::array<long, 26> dx, dy, dz;
  std::array<std::ptrdiff_t, 26> step; // index offset
  std::array<std::uint16_t, 26> weight;
  std::uint16_t largest = 0;
};

class Recovery
{
public:
  Recovery(const Grid& box, const std::vector<bool>& bits, const std::vector<float>& distance2)
    : box(box), bits(bits), distance2(distance2)
  {
    // G is kept for the vessel voxels only: a voxel's slot is the number of
    // vessel voxels before it (a count per 64 voxels and a bit mask).
    const std::size_t count = bits.size();
    words.assign((count + 63) / 64, 0);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, words.size(), 1 << 10),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                        for (std::size_t w = range.begin(); w != range.end(); ++w)
                        {
                          std::uint64_t word = 0;
                          const std::size_t first = w * 64, last = std::min(count, first + 64);
                          for (std::size_t i = first; i < last; ++i)
                            word |= std::uint64_t(bits[i]) << (i - first);
                          words[w] = word;
                        }
                      });
    before.resize(words.size());
    std::size_t vessel = 0;
    for (std::size_t w = 0; w < words.size(); ++w)
    {
      before[w] = vessel;
      vessel += std::size_t(__builtin_popcountll(words[w]));
    }
    g.assign(vessel, Unreached);
    smallest = std::min(box.spacing[0], std::min(box.spacing[1], box.spacing[2]));
    unit = smallest / UnitsPerVoxel;
    narrow = box.voxelCount() <= std::size_t(UINT32_MAX);
    int k = 0;
    for (long z = -1; z <= 1; ++z)
      for (long y = -1; y <= 1; ++y)
        for (long x = -1; x <= 1; ++x)
        {
          if (!x && !y && !z)
            continue;
          const double length = std::sqrt(double(x * x) * box.spacing[0] * box.spacing[0] +
                                          double(y * y) * box.spacing[1] * box.spacing[1] +
                                          double(z * z) * box.spacing[2] * box.spacing[2]);
          n.dx[k] = x;
          n.dy[k] = y;
          n.dz[k] = z;
          n.step[k] = (std::ptrdiff_t(box.size[1]) * z + y) * std::ptrdiff_t(box.size[0]) + x;
          n.weight[k] = static_cast<std::uint16_t>(std::max(1.0, std::round(length / unit)));
          n.largest = std::max(n.largest, n.weight[k]);
          ++k;
        }
  }

  bool vessel(std::size_t i) const { return (words[i >> 6] >> (i & 63)) & 1u; }

  std::size_t slot(std::size_t i) const
  {
    return before[i >> 6] + std::size_t(__builtin_popcountll(words[i >> 6] & ((std::uint64_t(1) << (i & 63)) - 1)));
  }

  // G at box voxel i (a skeleton voxel given outside the vessel has its own
  // entry).
  std::uint16_t gAt(std::size_t i) const
  {
    if (vessel(i))
      return g[slot(i)];
    auto o = outside.find(i);
    return o != outside.end() ? o->second : Unreached;
  }

  std::uint16_t& gRef(std::size_t i)
  {
    if (vessel(i))
      return g[slot(i)];
    return outside.emplace(i, Unreached).first->second;
  }

  // Calls f(neighbour index, step weight) for every in-box 26-neighbour of i
  // that is a vessel voxel.
  template <typename F> void forNeighbours(std::size_t i, F f) const
  {
    long x, y, z;
    if (narrow) // 32-bit division: several times cheaper than 64-bit
    {
      const std::uint32_t j = std::uint32_t(i), nx = std::uint32_t(box.size[0]), ny = std::uint32_t(box.size[1]);
      const std::uint32_t row = j / nx;
      x = long(j - row * nx);
      z = long(row / ny);
      y = long(row - std::uint32_t(z) * ny);
    }
    else
    {
      x = long(i % box.size[0]);
      y = long((i / box.size[0]) % box.size[1]);
      z = long(i / (box.size[0] * box.size[1]));
    }
    if (x > 0 && y > 0 && z > 0 && x + 1 < long(box.size[0]) && y + 1 < long(box.size[1]) &&
        z + 1 < long(box.size[2]))
    {
      for (int k = 0; k < 26; ++k) // inside: no bounds to check
      {
        const std::size_t j = std::size_t(std::ptrdiff_t(i) + n.step[k]);
        if (vessel(j))
          f(j, n.weight[k]);
      }
      return;
    }
    for (int k = 0; k < 26; ++k)
    {
      const long a = x + n.dx[k], b = y + n.dy[k], c = z + n.dz[k];
      if (a < 0 || b < 0 || c < 0 || a >= long(box.size[0]) || b >= long(box.size[1]) || c >= long(box.size[2]))
        continue;
      const std::size_t j = box.index(std::size_t(a), std::size_t(b), std::size_t(c));
      if (vessel(j))
        f(j, n.weight[k]);
    }
  }

  // Dial's algorithm from the given voxels (set to 0): lowers G wherever a
  // shorter way from them exists. The buckets form a ring of a power of two
  // at least one more than the largest step, so no two pending distances
  // share one (nothing joins the bucket being taken: every step costs at
  // least 1).
  void spread(const std::vector<std::size_t>& seeds)
  {
    if (buckets.empty())
    {
      std::size_t ring = 1;
      while (ring < std::size_t(n.largest) + 1)
        ring *= 2;
      buckets.resize(ring);
    }
    const std::size_t mask = buckets.size() - 1;
    std::size_t pending = 0;
    for (std::size_t s : seeds)
    {
      gRef(s) = 0;
      buckets[0].push_back(s);
      ++pending;
    }
    std::vector<std::size_t> bucket;
    for (std::size_t current = 0; pending > 0; ++current)
    {
      bucket.swap(buckets[current & mask]);
      pending -= bucket.size();
      for (std::size_t v : bucket)
      {
        if (gAt(v) != current)
          continue; // lowered after it was queued
        forNeighbours(v, [&](std::size_t u, std::uint16_t w) {
          const std::size_t d = std::min<std::size_t>(current + w, Farthest);
          std::uint16_t& gu = gRef(u);
          if (d < gu)
          {
            gu = static_cast<std::uint16_t>(d);
            buckets[d & mask].push_back(u);
            ++pending;
          }
        });
      }
      bucket.clear();
    }
  }

  // The way back from v to G = 0: v first, the skeleton voxel last.
  std::vector<std::size_t> wayBack(std::size_t v) const
  {
    std::vector<std::size_t> way{v};
    while (gAt(way.back()) > 0)
    {
      const std::size_t at = way.back();
      std::size_t best = at;
      forNeighbours(at, [&](std::size_t u, std::uint16_t w) {
        if (gAt(u) != Unreached && std::size_t(gAt(u)) + w == gAt(at) && (best == at || gAt(u) < gAt(best)))
          best = u;
      });
      if (best == at)
        break; // G capped at Farthest: no exact way back
      way.push_back(best);
    }
    return way;
  }

  double radius(std::size_t i) const { return std::sqrt(double(distance2[i])); }

  // The distance-map radius as the elements get it: the 3 x 3 x 3 maximum.
  double ridge(std::size_t i) const
  {
    float r2 = distance2[i];
    const long x = long(i % box.size[0]), y = long((i / box.size[0]) % box.size[1]),
               z = long(i / (box.size[0] * box.size[1]));
    for (int k = 0; k < 26; ++k)
    {
      const long a = x + n.dx[k], b = y + n.dy[k], c = z + n.dz[k];
      if (a >= 0 && b >= 0 && c >= 0 && a < long(box.size[0]) && b < long(box.size[1]) && c < long(box.size[2]))
        r2 = std::max(r2, distance2[box.index(std::size_t(a), std::size_t(b), std::size_t(c))]);
    }
    return std::sqrt(double(r2));
  }

  // How far beyond the surface at its skeleton voxel v lies (mm); the way
  // back is left in `way`.
  double reach(std::size_t v, std::vector<std::size_t>& way) const
  {
    way = wayBack(v);
    if (gAt(way.back()) != 0 || inherited.count(way.back()) || cut.count(way.back()))
      return -1.0; // no exact way back, or a recovered path or the box's border is nearest
    return double(gAt(v)) * unit - (level(way.back()) - 0.5 * smallest);
  }

  // The radius a skeleton voxel's reach is judged by: its ridge, and for a
  // recovered voxel that of the skeleton voxel its path started from (near
  // its tip a path's own radius is small, and the surface beside it would
  // seem a tip).
  double level(std::size_t s) const
  {
    auto i = inherited.find(s);
    return i != inherited.end() ? i->second : ridge(s);
  }

  // The margin a reach from skeleton voxel s must exceed: the given one, or
  // a share of the vessel's radius where that is more. Geodesic ways on the
  // grid are up to 8 % longer than straight ones, and a skeleton runs up to
  // a voxel off the axis, so the far wall of a thick vessel seems to reach
  // beyond its surface by a share of its radius.
  double margin(std::size_t s, double given) const { return std::max(given, RadiusShare * level(s)); }

  // A voxel a path may join: skeleton or recovered, not the box's border.
  bool attachable(std::size_t i) const { return gAt(i) == 0 && !cut.count(i); }

  bool isSkeleton(std::size_t i) const { return gAt(i) == 0 && !inherited.count(i) && !cut.count(i); }

  // A skeleton voxel with one skeleton neighbour (recovered voxels aside).
  bool isEnd(std::size_t s) const
  {
    int count = 0;
    forNeighbours(s, [&](std::size_t u, std::uint16_t) { count += isSkeleton(u); });
    return count == 1;
  }

  // Millimetres from voxel a to voxel b.
  std::array<double, 3> offset(std::size_t a, std::size_t b) const
  {
    const std::size_t nx = box.size[0], ny = box.size[1];
    return {{(double(b % nx) - double(a % nx)) * box.spacing[0],
             (double((b / nx) % ny) - double((a / nx) % ny)) * box.spacing[1],
             (double(b / (nx * ny)) - double(a / (nx * ny))) * box.spacing[2]}};
  }

  // The direction of the skeleton line at end voxel s: from the voxel up to
  // three steps back along it to s.
  std::array<double, 3> endDirection(std::size_t s) const
  {
    std::size_t previous = s, current = s;
    for (int step = 0; step < 3; ++step)
    {
      std::size_t next = current, count = 0;
      forNeighbours(current, [&](std::size_t u, std::uint16_t) {
        if (isSkeleton(u) && u != previous)
        {
          next = u;
          ++count;
        }
      });
      if (count != 1)
        break;
      previous = current;
      current = next;
    }
    return offset(current, s);
  }

  double length(std::size_t a, std::size_t b) const
  {
    const std::array<double, 3> d = offset(a, b);
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }

  // The way from a tip back to the skeleton along the vessel's middle: the
  // cheapest way when a step costs its length divided by the squared
  // distance-map radius where it lands (a geodesic way cuts the inside of
  // every bend and joins the skeleton wherever it is nearest, up to a
  // radius off the vessel's axis). It stays within 1.5 times the geodesic
  // distance plus two voxels of the tip, and has no shortcut (no two of its
  // voxels touch unless they follow each other). `fallback` (the geodesic
  // way) where it finds none.
  std::vector<std::size_t> medialWay(std::size_t tip, const std::vector<std::size_t>& fallback) const
  {
    const double bound = 1.5 * double(gAt(tip)) * unit + 2.0 * smallest;
    std::unordered_map<std::size_t, std::pair<double, std::size_t>> best; // voxel -> cost, previous
    std::priority_queue<std::pair<double, std::size_t>, std::vector<std::pair<double, std::size_t>>,
                        std::greater<std::pair<double, std::size_t>>>
      queue;
    best[tip] = {0.0, tip};
    queue.emplace(0.0, tip);
    std::size_t reached = tip;
    while (!queue.empty())
    {
      const std::pair<double, std::size_t> top = queue.top();
      queue.pop();
      const std::size_t v = top.second;
      if (top.first > best[v].first)
        continue;
      if (v != tip && attachable(v) && !inherited.count(v))
      {
        reached = v;
        break;
      }
      forNeighbours(v, [&](std::size_t u, std::uint16_t) {
        if (cut.count(u) || length(tip, u) > bound)
          return;
        const double d = std::max(radius(u), 0.5 * smallest);
        const double cost = top.first + length(v, u) / (d * d);
        auto known = best.find(u);
        if (known == best.end() || cost < known->second.first)
        {
          best[u] = {cost, v};
          queue.emplace(cost, u);
        }
      });
    }
    if (reached == tip)
      return fallback;
    std::vector<std::size_t> way{reached};
    while (way.back() != tip)
      way.push_back(best[way.back()].second);
    std::reverse(way.begin(), way.end()); // tip first
    // No shortcuts: from each voxel on, skip to the last later one it touches.
    std::vector<std::size_t> simple;
    for (std::size_t k = 0; k < way.size();)
    {
      simple.push_back(way[k]);
      std::size_t next = k + 1;
      for (std::size_t j = way.size(); j-- > k + 1;)
        if (touching(way[k], way[j]))
        {
          next = j;
          break;
        }
      k = next;
    }
    return simple;
  }

  bool touching(std::size_t a, std::size_t b) const
  {
    const std::size_t nx = box.size[0], ny = box.size[1];
    return std::labs(long(a % nx) - long(b % nx)) <= 1 && std::labs(long((a / nx) % ny) - long((b / nx) % ny)) <= 1 &&
           std::labs(long(a / (nx * ny)) - long(b / (nx * ny))) <= 1;
  }

  bool isPeak(std::size_t v) const
  {
    bool peak = true;
    forNeighbours(v, [&](std::size_t u, std::uint16_t) { peak = peak && (gAt(u) == Unreached || gAt(u) <= gAt(v)); });
    return peak;
  }

  const Grid& box;
  const std::vector<bool>& bits;
  const std::vector<float>& distance2;
  std::vector<std::uint64_t> words;  // vessel voxels, one bit each
  std::vector<std::size_t> before;   // vessel voxels before each word
  std::vector<std::uint16_t> g;      // G by slot
  std::unordered_map<std::size_t, std::uint16_t> outside;
  std::vector<std::vector<std::size_t>> buckets; // spread's ring, kept between calls
  bool narrow = false;                           // box indices fit 32 bits
  std::unordered_map<std::size_t, double> inherited; // recovered voxel -> level
  std::unordered_set<std::size_t> cut;               // vessel voxels on the box's border
  Neighbourhood n;
  double smallest = 1.0, unit = 0.1;
};
}

std::vector<TipPath> recoverTips(const Grid& box, const std::vector<bool>& bits, const std::vector<float>& distance2,
                                 const std::vector<std::size_t>& skeleton, double margin)
{
  std::vector<TipPath> paths;
  if (skeleton.empty())
    return paths;
  Recovery r(box, bits, distance2);
  // Vessel voxels on the box's border (the image's, where it cuts a vessel)
  // are sources too: the vessel goes on beyond them, so nothing near them is
  // an end. Paths never start there.
  std::vector<std::size_t> sources(skeleton);
  const std::unordered_set<std::size_t> onSkeleton(skeleton.begin(), skeleton.end());
  const std::size_t nx = box.size[0], ny = box.size[1], nz = box.size[2];
  for (std::size_t z = 0; z < nz; ++z)
    for (std::size_t y = 0; y < ny; ++y)
    {
      const bool face = z == 0 || y == 0 || z + 1 == nz || y + 1 == ny;
      for (std::size_t x = 0; x < nx; x += face || x + 1 == nx ? 1 : nx - 1)
      {
        const std::size_t i = box.index(x, y, z);
        if (bits[i] && !onSkeleton.count(i) && r.cut.insert(i).second)
          sources.push_back(i);
      }
    }
  r.spread(sources);

  // The first tips: an independent test per voxel that only reads G, so
  // blocks of the box are scanned in parallel. Each tip is a distinct
  // (reach, voxel) pair, so the order they are taken in below does not depend
  // on the order they were found in, nor on the number of threads.
  const double smallestReach = margin;
  const float surface2 = float(box.spacing[0] * box.spacing[0] + box.spacing[1] * box.spacing[1] +
                               box.spacing[2] * box.spacing[2]);
  tbb::combinable<std::vector<std::pair<double, std::size_t>>> found;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, bits.size(), 1 << 16),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      std::vector<std::pair<double, std::size_t>>& local = found.local();
                      std::vector<std::size_t> scratch;
                      for (std::size_t v = range.begin(); v != range.end(); ++v)
                      {
                        // A farthest voxel lies on the vessel's surface:
                        // within a voxel diagonal of the background.
                        if (!bits[v] || r.gAt(v) == Unreached || r.gAt(v) == 0 ||
                            double(r.gAt(v)) * r.unit <= smallestReach || distance2[v] > surface2 || !r.isPeak(v))
                          continue;
                        const double reach = r.reach(v, scratch);
                        if (reach > r.margin(scratch.back(), margin))
                          local.emplace_back(reach, v);
                      }
                    });
  std::vector<std::pair<double, std::size_t>> first;
  found.combine_each([&](const std::vector<std::pair<double, std::size_t>>& local) {
    first.insert(first.end(), local.begin(), local.end());
  });
  std::sort(first.begin(), first.end());
  std::priority_queue<std::pair<double, std::size_t>> tips(std::less<std::pair<double, std::size_t>>(),
                                                           std::move(first));
  std::vector<std::size_t> way;

  const double h = 0.5 * r.smallest;
  while (!tips.empty())
  {
    const std::pair<double, std::size_t> top = tips.top();
    tips.pop();
    const std::size_t tip = top.second;
    const double reach = r.reach(tip, way);
    if (reach < top.first - 1e-9)
    {
      if (reach > r.margin(way.back(), margin))
        tips.emplace(reach, tip); // brought nearer by a path taken since
      continue;
    }
    // The centre-line to the tip: the way back along the vessel's middle
    // (medialWay), tip ... skeleton voxel. The path from the skeleton side,
    // less the skeleton voxel, with its arc length from that voxel.
    const std::vector<std::size_t> centre = r.medialWay(tip, way);
    std::vector<std::size_t> path(centre.rbegin() + 1, centre.rend());
    std::vector<double> arc(path.size());
    for (std::size_t k = 0; k < path.size(); ++k)
      arc[k] = (k ? arc[k - 1] : 0.0) + r.length(k ? path[k - 1] : centre.back(), path[k]);
    // End cap, twice. (a) The path ends at the centre of its end cap: one cap
    // radius back from the tip, the cap radius being the largest distance-map
    // radius within that radius of the tip (a fixed point, found from the
    // tip's own radius on: in a round cap the largest radius within x of the
    // apex is about x, up to the tube's radius). A largest value is steady on
    // a noisy surface, and a way out sideways to the surface, whose cap radius
    // is the vessel's, keeps nothing. (b) Walking back from that end, the
    // distance map climbs about as fast as the way in a cap and stays level in
    // the tube: the path ends where it climbed slower than CapSlope over the
    // last two steps (a way up the slope of a flat end, where the image border
    // cuts a vessel, climbs all the way).
    const double tipRadius = r.radius(tip);
    double capRadius = tipRadius;
    for (double within = tipRadius + r.smallest;;)
    {
      for (std::size_t k = 0; k < path.size(); ++k)
        if (arc.back() - arc[k] <= within)
          capRadius = std::max(capRadius, r.radius(path[k]));
      if (capRadius + r.smallest <= within + 1e-9)
        break;
      within = capRadius + r.smallest;
    }
    std::size_t end = 0;
    for (std::size_t k = path.size(); k-- > 0;)
      if (arc.back() - arc[k] >= capRadius - tipRadius - 0.5 * h)
      {
        end = k;
        break;
      }
    while (end > 0)
    {
      const std::size_t back = end >= 2 ? end - 2 : 0;
      const double climb = r.radius(path[back]) - r.radius(path[end]);
      const double walked = arc[end] - arc[back];
      if (climb < CapSlope * walked)
        break;
      --end;
    }
    if (end == 0)
      continue; // nothing of it beyond the skeleton's own voxels
    // What is left must lie beyond the surface around its skeleton voxel (a
    // lost branch) or as deep in the vessel as that voxel (a lost end along
    // the axis); a way out sideways, cut short, does neither.
    const double level = r.level(centre.back());
    if (arc[end] <= level - h && r.radius(path[end]) < level - h)
      continue;
    // Start: the last voxel that touches the skeleton; the attachment, the
    // skeleton voxel it touches nearest.
    std::size_t start = 0;
    for (std::size_t k = 0; k <= end; ++k)
    {
      bool touches = false;
      r.forNeighbours(path[k], [&](std::size_t u, std::uint16_t) { touches = touches || r.attachable(u); });
      if (touches)
        start = k;
    }
    TipPath p;
    std::uint16_t nearest = Unreached;
    r.forNeighbours(path[start], [&](std::size_t u, std::uint16_t w) {
      if (r.attachable(u) && w < nearest)
      {
        nearest = w;
        p.attachment = u;
      }
    });
    // Where it joins an end, it must keep roughly to the line's direction
    // there (the edge of a flat vessel beside its line is no end, nor a way
    // back from an end that noise bent aside); elsewhere it is a side branch
    // and must be long enough to stay one (shorter ones are spurs).
    const std::array<double, 3> out = r.offset(p.attachment, path[end]);
    if (r.isSkeleton(p.attachment) && r.isEnd(p.attachment))
    {
      const std::array<double, 3> along = r.endDirection(p.attachment);
      const double dot = along[0] * out[0] + along[1] * out[1] + along[2] * out[2];
      const double norms = std::sqrt((along[0] * along[0] + along[1] * along[1] + along[2] * along[2]) *
                                     (out[0] * out[0] + out[1] * out[1] + out[2] * out[2]));
      if (!(dot >= EndCosine * norms))
        continue;
    }
    else
    {
      const double length = arc[end] - arc[start] + r.length(p.attachment, path[start]);
      if (length < SideRadii * r.level(p.attachment) + SideMargin * margin || end - start + 1 < SideVoxels)
        continue;
    }
    p.voxels.assign(path.begin() + std::ptrdiff_t(start), path.begin() + std::ptrdiff_t(end) + 1);
    const double inheritedLevel = r.level(centre.back());
    for (std::size_t q : p.voxels)
      r.inherited[q] = inheritedLevel;
    r.spread(p.voxels);
    paths.push_back(std::move(p));
  }
  return paths;
}
}
}
