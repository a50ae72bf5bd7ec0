#include "VesselPhantom.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <istream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace phantom
{
namespace
{

const double kPi = 3.14159265358979323846;

// splitmix64: small, fast, and the same on every platform.
class Random
{
public:
  explicit Random(std::uint64_t seed) : state(seed) {}
  std::uint64_t next()
  {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
  std::uint64_t state;
};

struct Vec
{
  double x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }
Vec normalized(Vec a)
{
  const double l = norm(a);
  return l > 0.0 ? (1.0 / l) * a : Vec{1.0, 0.0, 0.0};
}
Vec toVec(const Point& p) { return {p.x, p.y, p.z}; }
Point toPoint(Vec v) { return {float(v.x), float(v.y), float(v.z)}; }

// A unit vector perpendicular to d.
Vec perpendicular(Vec d)
{
  const Vec helper = std::fabs(d.x) < 0.9 ? Vec{1.0, 0.0, 0.0} : Vec{0.0, 1.0, 0.0};
  return normalized(cross(d, helper));
}

// A unit vector perpendicular to d at a random angle around it.
Vec randomPerpendicular(Vec d, Random& random)
{
  const Vec u = perpendicular(d);
  const Vec v = cross(d, u);
  const double phi = random.uniform(0.0, 2.0 * kPi);
  return normalized(std::cos(phi) * u + std::sin(phi) * v);
}

// d turned by `angle` towards a random perpendicular direction.
Vec tilt(Vec d, double angle, Random& random)
{
  const Vec w = randomPerpendicular(d, random);
  return normalized(std::cos(angle) * d + std::sin(angle) * w);
}

double pointSegmentDistanceSquared(Vec p, Vec a, Vec b)
{
  const Vec ab = b - a;
  const double len2 = dot(ab, ab);
  double t = len2 > 0.0 ? dot(p - a, ab) / len2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  const Vec d = p - (a + t * ab);
  return dot(d, d);
}

// Distance between the segments p1-q1 and p2-q2, and the closest points on
// both.
double closestPoints(Vec p1, Vec q1, Vec p2, Vec q2, Vec& c1, Vec& c2)
{
  const Vec d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  const double eps = 1e-12;
  double s, t;
  if (a <= eps && e <= eps)
  {
    s = t = 0.0;
  }
  else if (a <= eps)
  {
    s = 0.0;
    t = std::min(1.0, std::max(0.0, f / e));
  }
  else
  {
    const double c = dot(d1, r);
    if (e <= eps)
    {
      t = 0.0;
      s = std::min(1.0, std::max(0.0, -c / a));
    }
    else
    {
      const double b = dot(d1, d2);
      const double denom = a * e - b * b;
      s = denom > eps ? std::min(1.0, std::max(0.0, (b * f - c * e) / denom)) : 0.0;
      t = (b * s + f) / e;
      if (t < 0.0)
      {
        t = 0.0;
        s = std::min(1.0, std::max(0.0, -c / a));
      }
      else if (t > 1.0)
      {
        t = 1.0;
        s = std::min(1.0, std::max(0.0, (b - c) / a));
      }
    }
  }
  c1 = p1 + s * d1;
  c2 = p2 + t * d2;
  return norm(c1 - c2);
}

double segmentSegmentDistance(Vec p1, Vec q1, Vec p2, Vec q2)
{
  Vec c1, c2;
  return closestPoints(p1, q1, p2, q2, c1, c2);
}

void checkExtents(unsigned sx, unsigned sy, unsigned sz, float vx, float vy, float vz)
{
  if (sx == 0 || sy == 0 || sz == 0 || sx > 4096 || sy > 4096 || sz > 4096)
    throw std::invalid_argument("phantom: extents must be 1 to 4096 voxels");
  if (!(vx > 0.0f) || !(vy > 0.0f) || !(vz > 0.0f))
    throw std::invalid_argument("phantom: voxel sizes must be positive");
}

Phantom emptyPhantom(unsigned sx, unsigned sy, unsigned sz, float vx, float vy, float vz)
{
  checkExtents(sx, sy, sz, vx, vy, vz);
  Phantom p;
  p.sizeX = sx;
  p.sizeY = sy;
  p.sizeZ = sz;
  p.voxelSizeX = vx;
  p.voxelSizeY = vy;
  p.voxelSizeZ = vz;
  p.vessels.assign(p.voxelCount(), 0);
  return p;
}

// How a tube is turned into voxels: the value written, and whether a voxel
// needs its centre inside (the default) or half of its volume.
struct Pen
{
  std::uint8_t value = 1;
  bool partialVolume = false;
};

// Share of the voxel around q (extents vs) within `radius` of the segment
// a-b, sampled on a 4 x 4 x 4 grid.
double occupancy(Vec q, const double vs[3], Vec a, Vec b, double radius)
{
  const double r2 = radius * radius;
  int inside = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
      {
        const Vec s{q.x + ((i + 0.5) / 4.0 - 0.5) * vs[0], q.y + ((j + 0.5) / 4.0 - 0.5) * vs[1],
                    q.z + ((k + 0.5) / 4.0 - 0.5) * vs[2]};
        inside += pointSegmentDistanceSquared(s, a, b) <= r2;
      }
  return inside / 64.0;
}

// Sets every voxel whose centre lies within `radius` of the segment a-b (or,
// with partial volume, at least half of which does). Voxels already set keep
// their value.
void drawCapsule(Phantom& p, Vec a, Vec b, double radius, Pen pen = Pen())
{
  const double vs[3] = {p.voxelSizeX, p.voxelSizeY, p.voxelSizeZ};
  const unsigned n[3] = {p.sizeX, p.sizeY, p.sizeZ};
  // Half the voxel diagonal: the farthest a voxel's volume reaches from its
  // centre, so voxels whose centre is nearer the wall are sampled.
  const double half = pen.partialVolume ? 0.5 * std::sqrt(vs[0] * vs[0] + vs[1] * vs[1] + vs[2] * vs[2]) : 0.0;
  const double reach = radius + half;
  const double lo[3] = {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::min(a.z, b.z) - reach};
  const double hi[3] = {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach, std::max(a.z, b.z) + reach};
  long from[3], to[3];
  for (int i = 0; i < 3; ++i)
  {
    from[i] = std::max(0L, long(std::ceil(lo[i] / vs[i])));
    to[i] = std::min(long(n[i]) - 1, long(std::floor(hi[i] / vs[i])));
    if (from[i] > to[i])
      return;
  }
  const double r2 = radius * radius;
  const double inner2 = radius > half ? (radius - half) * (radius - half) : -1.0;
  const double outer2 = reach * reach;
  const Vec ab = b - a;
  const double len2 = dot(ab, ab);
  for (long z = from[2]; z <= to[2]; ++z)
    for (long y = from[1]; y <= to[1]; ++y)
    {
      std::uint8_t* row = &p.vessels[p.index(0, unsigned(y), unsigned(z))];
      for (long x = from[0]; x <= to[0]; ++x)
      {
        if (row[x])
          continue;
        const Vec q{x * vs[0], y * vs[1], z * vs[2]};
        double t = len2 > 0.0 ? dot(q - a, ab) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const Vec d = q - (a + t * ab);
        const double d2 = dot(d, d);
        bool inside;
        if (!pen.partialVolume)
          inside = d2 <= r2;
        else if (d2 <= inner2)
          inside = true;
        else if (d2 > outer2)
          inside = false;
        else
          inside = occupancy(q, vs, a, b, radius) >= 0.5;
        if (inside)
        {
          row[x] = pen.value;
          ++p.vesselVoxels;
        }
      }
    }
}

void drawBranch(Phantom& p, const Branch& b, Pen pen = Pen())
{
  if (b.points.size() == 1)
    drawCapsule(p, toVec(b.points[0]), toVec(b.points[0]), b.radius, pen);
  for (std::size_t i = 1; i < b.points.size(); ++i)
    drawCapsule(p, toVec(b.points[i - 1]), toVec(b.points[i]), b.radius, pen);
}

// The liver-like domain: an ellipsoid with a gentle separable deformation, so
// that the membership test of a voxel is a sum of three per-axis terms.
class Domain
{
public:
  Domain(const Phantom& p, Random& random)
  {
    const double extent[3] = {p.sizeX * double(p.voxelSizeX), p.sizeY * double(p.voxelSizeY),
                              p.sizeZ * double(p.voxelSizeZ)};
    const double vs[3] = {p.voxelSizeX, p.voxelSizeY, p.voxelSizeZ};
    const double shape[3] = {0.46, 0.41, 0.37};
    for (int i = 0; i < 3; ++i)
    {
      centre[i] = (extent[i] - vs[i]) / 2.0;
      semiAxis[i] = shape[i] * extent[i];
      frequency[i] = 2.0 * kPi / (extent[i] * random.uniform(0.5, 0.9));
      phase[i] = random.uniform(0.0, 2.0 * kPi);
    }
  }

  // Per-axis term; a point is inside at scale s when the three terms sum to
  // at most s^2.
  double term(int axis, double coordinate, double scale) const
  {
    const double q = (coordinate - centre[axis]) / semiAxis[axis];
    return q * q - scale * scale * kDeformation / 3.0 * std::sin(frequency[axis] * coordinate + phase[axis]);
  }
  bool inside(Vec p, double scale) const
  {
    return term(0, p.x, scale) + term(1, p.y, scale) + term(2, p.z, scale) <= scale * scale;
  }
  Vec centrePoint() const { return {centre[0], centre[1], centre[2]}; }
  // The point where the ray from the centre along u leaves the domain at
  // the given scale (bisection).
  Vec surfacePoint(Vec u, double scale) const
  {
    const Vec c = centrePoint();
    const Vec axis{u.x * semiAxis[0], u.y * semiAxis[1], u.z * semiAxis[2]};
    double lo = 0.0, hi = 2.0;
    for (int i = 0; i < 40; ++i)
    {
      const double mid = 0.5 * (lo + hi);
      if (inside(c + mid * axis, scale))
        lo = mid;
      else
        hi = mid;
    }
    return c + lo * axis;
  }

  static constexpr double kDeformation = 0.18;

private:
  double centre[3], semiAxis[3], frequency[3], phase[3];
};

struct Pending
{
  int parent;
  int tree;
  int generation;
  Vec start;
  Vec direction;
  double radius;
};

class TreeGrower
{
public:
  TreeGrower(Phantom& phantom, const Parameters& parameters, const Domain& domain, Random& random)
      : p(phantom), spheres(), par(parameters), domain(domain), random(random)
  {
    const double vs[3] = {par.voxelSizeX, par.voxelSizeY, par.voxelSizeZ};
    diagonal = std::sqrt(vs[0] * vs[0] + vs[1] * vs[1] + vs[2] * vs[2]);
    minRadius = par.minRadius > 0.0f ? par.minRadius : 1.05 * 0.5 * diagonal;
    const double smallestExtent = std::min({p.sizeX * vs[0], p.sizeY * vs[1], p.sizeZ * vs[2]});
    rootRadius = par.rootRadius > 0.0f ? par.rootRadius : 0.045 * smallestExtent;
  }

  void grow()
  {
    std::deque<Pending> queue;
    for (unsigned t = 0; t < par.trees; ++t)
    {
      // Roots sit on the domain's surface (scaled in a little) and point to
      // the centre, slightly off.
      for (int attempt = 0; attempt < 20; ++attempt)
      {
        const Vec u = normalized({random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)});
        const Vec start = domain.surfacePoint(u, kGrowthScale);
        const Vec direction = tilt(normalized(domain.centrePoint() - start), random.uniform(0.0, 0.3), random);
        const Pending root{-1, int(t), 0, start, direction, rootRadius};
        if (tryBranch(root, queue))
          break;
      }
    }
    while (!queue.empty())
    {
      const Pending next = queue.front();
      queue.pop_front();
      tryBranch(next, queue);
    }
  }

private:
  static constexpr double kGrowthScale = 0.9;

  // Builds and checks up to ten variants of the branch; keeps the first that
  // fits and queues its children.
  bool tryBranch(const Pending& pending, std::deque<Pending>& queue)
  {
    for (int attempt = 0; attempt < 10; ++attempt)
    {
      Vec direction = pending.direction;
      if (attempt > 0)
        direction = tilt(direction, random.uniform(0.0, 0.1 * attempt), random);
      std::vector<Vec> points;
      if (!buildPolyline(pending, direction, points))
        continue;
      if (par.avoidCollisions && collides(pending, points))
        continue;
      addBranch(pending, points, queue);
      return true;
    }
    return false;
  }

  bool buildPolyline(const Pending& pending, Vec direction, std::vector<Vec>& points) const
  {
    const double length = pending.radius * random.uniform(par.lengthMin, par.lengthMax);
    const int pieces = 3;
    points.clear();
    points.push_back(pending.start);
    Vec d = direction;
    Vec at = pending.start;
    for (int i = 0; i < pieces; ++i)
    {
      if (i > 0)
        d = tilt(d, random.uniform(0.0, 0.17), random);
      at = at + (length / pieces) * d;
      if (!domain.inside(at, kGrowthScale))
        break;
      points.push_back(at);
    }
    return points.size() >= 2;
  }

  bool collides(const Pending& pending, const std::vector<Vec>& points) const
  {
    const double margin = 1.01 * diagonal;
    Vec centre;
    const double reach = boundingSphere(points, centre);
    for (const Branch& other : p.branches)
    {
      const Sphere& s = spheres[std::size_t(other.id)];
      if (norm(s.centre - centre) > reach + s.radius + pending.radius + other.radius + margin)
        continue;
      if (other.id == pending.parent)
        continue;
      if (pending.parent >= 0 && other.parent == pending.parent)
        continue;
      const double limit = pending.radius + other.radius + margin;
      for (std::size_t i = 1; i < points.size(); ++i)
        for (std::size_t j = 1; j < other.points.size(); ++j)
          if (segmentSegmentDistance(points[i - 1], points[i], toVec(other.points[j - 1]),
                                     toVec(other.points[j])) < limit)
            return true;
    }
    return false;
  }

  void addBranch(const Pending& pending, const std::vector<Vec>& points, std::deque<Pending>& queue)
  {
    Branch b;
    b.id = int(p.branches.size());
    b.parent = pending.parent;
    b.tree = pending.tree;
    b.generation = pending.generation;
    b.radius = float(pending.radius);
    for (const Vec& v : points)
      b.points.push_back(toPoint(v));
    if (pending.parent >= 0)
      p.branches[std::size_t(pending.parent)].children.push_back(b.id);
    p.branches.push_back(b);
    Sphere s;
    s.radius = boundingSphere(points, s.centre);
    spheres.push_back(s);

    if (unsigned(pending.generation) + 1 > par.maxGenerations)
      return;
    // Murray's law splits the flow r^3 between the children; the branching
    // angles are the matching optimum, kept within 20 to 70 degrees.
    const double share = random.uniform(0.5, 0.85);
    const double r0 = pending.radius;
    const double r1 = r0 * std::cbrt(share), r2 = r0 * std::cbrt(1.0 - share);
    const auto angle = [r0](double ra, double rb) {
      const double c = (std::pow(r0, 4) + std::pow(ra, 4) - std::pow(rb, 4)) / (2.0 * r0 * r0 * ra * ra);
      const double a = std::acos(std::min(1.0, std::max(-1.0, c)));
      return std::min(70.0 * kPi / 180.0, std::max(20.0 * kPi / 180.0, a));
    };
    const Vec end = points.back();
    const Vec d = normalized(points.back() - points[points.size() - 2]);
    const Vec w = randomPerpendicular(d, random);
    const double a1 = angle(r1, r2), a2 = angle(r2, r1);
    const Vec d1 = normalized(std::cos(a1) * d + std::sin(a1) * w);
    const Vec d2 = normalized(std::cos(a2) * d - std::sin(a2) * w);
    if (r1 >= minRadius)
      queue.push_back({b.id, pending.tree, pending.generation + 1, end, d1, r1});
    if (r2 >= minRadius)
      queue.push_back({b.id, pending.tree, pending.generation + 1, end, d2, r2});
  }

  struct Sphere
  {
    Vec centre;
    double radius;
  };

  // A sphere around the polyline's points (centred at their mean).
  static double boundingSphere(const std::vector<Vec>& points, Vec& centre)
  {
    centre = {0.0, 0.0, 0.0};
    for (const Vec& v : points)
      centre = centre + v;
    centre = (1.0 / double(points.size())) * centre;
    double r = 0.0;
    for (const Vec& v : points)
      r = std::max(r, norm(v - centre));
    return r;
  }

  Phantom& p;
  std::vector<Sphere> spheres; // one per branch, for a quick rejection in collides
  const Parameters& par;
  const Domain& domain;
  Random& random;
  double diagonal, minRadius, rootRadius;
};

std::uint8_t systemLabel(const Phantom& p, int tree)
{
  return p.degradations.labelSystems ? std::uint8_t(std::min(255, tree + 1)) : std::uint8_t(1);
}

// The degradations after the trees are drawn (see VesselPhantom.h), in their
// documented order, each recorded in p.record.
class Degrader
{
public:
  Degrader(Phantom& phantom, std::uint64_t seed)
      : p(phantom), random(seed ^ 0x5DEECE66Dull), vs{phantom.voxelSizeX, phantom.voxelSizeY, phantom.voxelSizeZ}
  {
    largestVoxel = std::max({vs[0], vs[1], vs[2]});
    diagonal = std::sqrt(vs[0] * vs[0] + vs[1] * vs[1] + vs[2] * vs[2]);
    for (const Branch& b : p.branches)
    {
      Vec c{0.0, 0.0, 0.0};
      for (const Point& q : b.points)
        c = c + toVec(q);
      c = (1.0 / double(std::max<std::size_t>(1, b.points.size()))) * c;
      double r = 0.0;
      for (const Point& q : b.points)
        r = std::max(r, norm(toVec(q) - c));
      centres.push_back(c);
      reaches.push_back(r + b.radius);
    }
  }

  void apply()
  {
    const Degradations& d = p.degradations;
    if (d.contacts)
      addContacts(d.contacts, false);
    if (d.loops)
      addContacts(d.loops, true);
    if (d.cavities)
      addCavities(d.cavities);
    if (d.gaps)
      addGaps(d.gaps, d.gapWidth > 0.0f ? double(d.gapWidth) : 2.0 * largestVoxel);
    if (d.surfaceFlips > 0.0f)
      flipSurface(d.surfaceFlips);
    p.vesselVoxels = std::size_t(p.vessels.size() - std::size_t(std::count(p.vessels.begin(), p.vessels.end(), 0)));
  }

private:
  // Closest points of the centre-lines of two branches, and their arc
  // positions along them.
  double closest(const Branch& a, const Branch& b, Vec& ca, Vec& cb, double& sa, double& sb) const
  {
    double best = std::numeric_limits<double>::infinity();
    double startA = 0.0;
    for (std::size_t i = 1; i < a.points.size(); ++i)
    {
      const Vec a0 = toVec(a.points[i - 1]), a1 = toVec(a.points[i]);
      double startB = 0.0;
      for (std::size_t j = 1; j < b.points.size(); ++j)
      {
        const Vec b0 = toVec(b.points[j - 1]), b1 = toVec(b.points[j]);
        Vec u, v;
        const double dist = closestPoints(a0, a1, b0, b1, u, v);
        if (dist < best)
        {
          best = dist;
          ca = u;
          cb = v;
          sa = startA + norm(u - a0);
          sb = startB + norm(v - b0);
        }
        startB += norm(b1 - b0);
      }
      startA += norm(a1 - a0);
    }
    return best;
  }

  // Length along the tree's centre-lines between the point at arc position
  // sa on branch a and the one at sb on branch b (infinite across trees).
  double treeDistance(const Branch& a, double sa, const Branch& b, double sb) const
  {
    if (a.tree != b.tree)
      return std::numeric_limits<double>::infinity();
    std::vector<int> upA, upB;
    for (int id = a.id; id >= 0; id = p.branches[std::size_t(id)].parent)
      upA.push_back(id);
    for (int id = b.id; id >= 0; id = p.branches[std::size_t(id)].parent)
      upB.push_back(id);
    // Lengths of the branches strictly between the first of `up` and the
    // ancestor.
    const auto lengthBelow = [this](const std::vector<int>& up, int ancestor) {
      double sum = 0.0;
      for (std::size_t i = 1; i < up.size() && up[i] != ancestor; ++i)
        sum += p.branches[std::size_t(up[i])].length();
      return sum;
    };
    for (int common : upA)
      if (std::find(upB.begin(), upB.end(), common) != upB.end())
      {
        const double ancestorLength = p.branches[std::size_t(common)].length();
        if (common == a.id && common == b.id)
          return std::fabs(sa - sb);
        // Along the ancestor to its end, where its children start, then
        // down to the other point; or from both points up to that end.
        if (common == a.id)
          return ancestorLength - sa + lengthBelow(upB, common) + sb;
        if (common == b.id)
          return ancestorLength - sb + lengthBelow(upA, common) + sa;
        return sa + lengthBelow(upA, common) + sb + lengthBelow(upB, common);
      }
    return std::numeric_limits<double>::infinity();
  }

  // Bridges the closest pairs (wall-to-wall clearance up to four voxels) of
  // branches of different trees, or (`withinTrees`) of branches of one tree
  // so far apart along the tree (four times their radii and four voxels)
  // that the bridge closes a real cycle; every branch takes part in one
  // contact at most.
  void addContacts(unsigned wanted, bool withinTrees)
  {
    struct Candidate
    {
      double clearance;
      int a, b;
      Vec pa, pb;
    };
    const double limit = 4.0 * largestVoxel;
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < p.branches.size(); ++i)
      for (std::size_t j = i + 1; j < p.branches.size(); ++j)
      {
        const Branch& a = p.branches[i];
        const Branch& b = p.branches[j];
        if ((a.tree == b.tree) != withinTrees)
          continue;
        if (norm(centres[i] - centres[j]) > reaches[i] + reaches[j] + limit)
          continue;
        Vec pa{0.0, 0.0, 0.0}, pb{0.0, 0.0, 0.0};
        double sa = 0.0, sb = 0.0;
        const double clearance = closest(a, b, pa, pb, sa, sb) - a.radius - b.radius;
        if (clearance > limit)
          continue;
        if (withinTrees && treeDistance(a, sa, b, sb) < 4.0 * (a.radius + b.radius) + 4.0 * largestVoxel)
          continue;
        candidates.push_back({clearance, a.id, b.id, pa, pb});
      }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
      return x.clearance < y.clearance || (x.clearance == y.clearance && (x.a < y.a || (x.a == y.a && x.b < y.b)));
    });
    for (const Candidate& c : candidates)
    {
      if (wanted == 0)
        break;
      if (inContact.count(c.a) || inContact.count(c.b))
        continue;
      const Branch& a = p.branches[std::size_t(c.a)];
      const Branch& b = p.branches[std::size_t(c.b)];
      // Thick enough to stay 26-connected, at most half the thinner vessel.
      const double radius = std::max(0.5 * std::min(a.radius, b.radius), 1.05 * 0.5 * diagonal);
      // A bridge that would touch a third vessel joins more than the two;
      // one beside an earlier bridge would only thicken it.
      if (!bridgeIsClear(c.a, c.b, c.pa, c.pb, radius))
        continue;
      bool apart = true;
      for (const Contact& earlier : p.record.contacts)
        apart = apart && segmentSegmentDistance(c.pa, c.pb, toVec(earlier.pointA), toVec(earlier.pointB)) >=
                             4.0 * (a.radius + b.radius) + 4.0 * largestVoxel;
      if (!apart)
        continue;
      inContact.insert(c.a);
      inContact.insert(c.b);
      --wanted;
      Contact contact;
      contact.branchA = c.a;
      contact.branchB = c.b;
      contact.pointA = toPoint(c.pa);
      contact.pointB = toPoint(c.pb);
      contact.clearance = float(c.clearance);
      contact.radius = float(radius);
      // From centre-line to centre-line, so that it joins both tubes
      // however thin; each half carries the label of the vessel it leaves.
      const Vec from = c.pa, to = c.pb;
      const Vec middle = 0.5 * (from + to);
      const std::size_t before = p.vesselVoxels;
      Pen pen;
      pen.partialVolume = p.degradations.partialVolume;
      pen.value = systemLabel(p, a.tree);
      drawCapsule(p, from, middle, radius, pen);
      pen.value = systemLabel(p, b.tree);
      drawCapsule(p, middle, to, radius, pen);
      contact.voxels = p.vesselVoxels - before;
      p.record.contacts.push_back(contact);
    }
  }

  // No branch but a and b and their neighbours at branchings (parent,
  // children, siblings) comes within a voxel of the bridge a-b.
  bool bridgeIsClear(int a, int b, Vec pa, Vec pb, double radius) const
  {
    const Vec middle = 0.5 * (pa + pb);
    const double half = 0.5 * norm(pb - pa);
    const auto neighbour = [this](const Branch& other, int id) {
      const int parent = p.branches[std::size_t(id)].parent;
      return other.id == id || other.parent == id || other.id == parent || (parent >= 0 && other.parent == parent);
    };
    for (const Branch& other : p.branches)
    {
      if (neighbour(other, a) || neighbour(other, b) ||
          norm(centres[std::size_t(other.id)] - middle) > reaches[std::size_t(other.id)] + half + radius + largestVoxel)
        continue;
      for (std::size_t i = 1; i < other.points.size(); ++i)
        if (segmentSegmentDistance(pa, pb, toVec(other.points[i - 1]), toVec(other.points[i])) <=
            other.radius + radius + largestVoxel)
          return false;
    }
    return true;
  }

  // A point at arc length `at` along the branch's centre-line.
  static Vec pointAt(const Branch& b, double at)
  {
    for (std::size_t i = 1; i < b.points.size(); ++i)
    {
      const Vec a = toVec(b.points[i - 1]), c = toVec(b.points[i]);
      const double l = norm(c - a);
      if (at <= l || i + 1 == b.points.size())
        return l > 0.0 ? a + (std::min(at, l) / l) * (c - a) : a;
      at -= l;
    }
    return toVec(b.points.front());
  }

  // Picks a branch from the candidates not used yet (-1 when none is left).
  int pick(const std::vector<int>& candidates, std::set<int>& used)
  {
    std::vector<int> fresh;
    for (int c : candidates)
      if (!used.count(c))
        fresh.push_back(c);
    if (fresh.empty())
      return -1;
    const int chosen = fresh[std::size_t(random.next() % fresh.size())];
    used.insert(chosen);
    return chosen;
  }

  // Balls of background on the centre-line of branches of radius at least
  // 2.5 voxels, leaving a wall of at least 1.5 voxels, so they are enclosed.
  void addCavities(unsigned wanted)
  {
    std::vector<int> candidates;
    for (const Branch& b : p.branches)
      if (b.radius >= 2.5 * largestVoxel && b.points.size() >= 2)
        candidates.push_back(b.id);
    std::set<int> used;
    for (unsigned k = 0; k < wanted; ++k)
    {
      const int id = pick(candidates, used);
      if (id < 0)
        break;
      const Branch& b = p.branches[std::size_t(id)];
      const double length = b.length();
      const Vec centre = pointAt(b, length * random.uniform(0.25, 0.75));
      const double largest = std::min(b.radius - 1.5 * largestVoxel, 0.5 * b.radius);
      const double radius = random.uniform(std::min(largestVoxel, largest), largest);
      Cavity cavity;
      cavity.branch = b.id;
      cavity.centre = toPoint(centre);
      cavity.radius = float(radius);
      cavity.voxels = clear([&](Vec q) { return norm(q - centre) <= radius; }, centre, radius);
      p.record.cavities.push_back(cavity);
    }
  }

  // Sets to background every vessel voxel within `reach` of `centre` that
  // passes the test; returns how many.
  template <class Test>
  std::size_t clear(Test test, Vec centre, double reach)
  {
    const unsigned n[3] = {p.sizeX, p.sizeY, p.sizeZ};
    const double c[3] = {centre.x, centre.y, centre.z};
    long from[3], to[3];
    for (int i = 0; i < 3; ++i)
    {
      from[i] = std::max(0L, long(std::ceil((c[i] - reach) / vs[i])));
      to[i] = std::min(long(n[i]) - 1, long(std::floor((c[i] + reach) / vs[i])));
      if (from[i] > to[i])
        return 0;
    }
    std::size_t cleared = 0;
    for (long z = from[2]; z <= to[2]; ++z)
      for (long y = from[1]; y <= to[1]; ++y)
        for (long x = from[0]; x <= to[0]; ++x)
        {
          std::uint8_t& v = p.vessels[p.index(unsigned(x), unsigned(y), unsigned(z))];
          if (v && test(Vec{x * vs[0], y * vs[1], z * vs[2]}))
          {
            v = 0;
            ++cleared;
            --p.vesselVoxels;
          }
        }
    return cleared;
  }

  // Slabs `width` wide across a branch, clearing its tube and one voxel
  // around it, where no other tube reaches into the cleared region (so the
  // slab cuts the tree): on each branch the place farthest from the others.
  void addGaps(unsigned wanted, double width)
  {
    struct Site
    {
      Vec centre, direction;
    };
    std::vector<int> candidates;
    std::map<int, Site> sites;
    for (const Branch& b : p.branches)
    {
      const double reach = std::sqrt((b.radius + largestVoxel) * (b.radius + largestVoxel) + 0.25 * width * width);
      std::vector<int> near;
      for (const Branch& other : p.branches)
        if (other.id != b.id && norm(centres[std::size_t(other.id)] - centres[std::size_t(b.id)]) <=
                                    reaches[std::size_t(other.id)] + reaches[std::size_t(b.id)] + reach)
          near.push_back(other.id);
      const double length = b.length();
      double bestMargin = 0.0;
      Site best{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}};
      double start = 0.0;
      for (std::size_t i = 1; i < b.points.size(); ++i)
      {
        const Vec a = toVec(b.points[i - 1]), c = toVec(b.points[i]);
        const double l = norm(c - a);
        for (double at = 0.0; at < l; at += 0.5 * largestVoxel)
        {
          // The slab stays on the branch.
          if (start + at < 0.5 * width || start + at > length - 0.5 * width)
            continue;
          const Vec centre = a + (at / l) * (c - a);
          double margin = std::numeric_limits<double>::infinity();
          for (int id : near)
          {
            const Branch& other = p.branches[std::size_t(id)];
            for (std::size_t k = 1; k < other.points.size(); ++k)
              margin = std::min(margin, std::sqrt(pointSegmentDistanceSquared(centre, toVec(other.points[k - 1]),
                                                                              toVec(other.points[k]))) -
                                            other.radius - reach);
          }
          if (margin > bestMargin)
          {
            bestMargin = margin;
            best = {centre, normalized(c - a)};
          }
        }
        start += l;
      }
      if (bestMargin > 0.0)
      {
        candidates.push_back(b.id);
        sites[b.id] = best;
      }
    }
    std::set<int> used;
    for (unsigned k = 0; k < wanted; ++k)
    {
      const int id = pick(candidates, used);
      if (id < 0)
        break;
      const Branch& b = p.branches[std::size_t(id)];
      const Site site = sites[id];
      const double lateral = b.radius + largestVoxel;
      Gap gap;
      gap.branch = id;
      gap.centre = toPoint(site.centre);
      gap.direction = toPoint(site.direction);
      gap.width = float(width);
      gap.voxels = clear(
          [&](Vec q) {
            const double along = dot(q - site.centre, site.direction);
            const Vec off = (q - site.centre) - along * site.direction;
            return std::fabs(along) <= 0.5 * width && dot(off, off) <= lateral * lateral;
          },
          site.centre, std::sqrt(lateral * lateral + 0.25 * width * width));
      p.record.gaps.push_back(gap);
    }
  }

  // Every surface voxel (either side, face neighbours) changes side with
  // the given probability; a new vessel voxel takes the value of its first
  // vessel face neighbour.
  void flipSurface(double probability)
  {
    const std::vector<std::uint8_t> before = p.vessels;
    const long nx = p.sizeX, ny = p.sizeY, nz = p.sizeZ;
    const long step[3] = {1, nx, nx * ny};
    std::size_t i = 0;
    for (long z = 0; z < nz; ++z)
      for (long y = 0; y < ny; ++y)
        for (long x = 0; x < nx; ++x, ++i)
        {
          const long at[3] = {x, y, z}, size[3] = {nx, ny, nz};
          const bool vessel = before[i] != 0;
          std::uint8_t neighbour = 0;
          bool surface = false;
          for (int axis = 0; axis < 3 && !surface; ++axis)
            for (int side = -1; side <= 1 && !surface; side += 2)
            {
              const long c = at[axis] + side;
              if (c < 0 || c >= size[axis])
                continue;
              const std::uint8_t v = before[std::size_t(long(i) + side * step[axis])];
              if ((v != 0) != vessel)
              {
                surface = true;
                neighbour = v;
              }
            }
          if (!surface)
            continue;
          ++p.record.surfaceVoxels;
          if (random.uniform() >= probability)
            continue;
          if (vessel)
          {
            p.vessels[i] = 0;
            ++p.record.flippedToBackground;
          }
          else
          {
            p.vessels[i] = neighbour;
            ++p.record.flippedToVessel;
          }
        }
  }

  Phantom& p;
  Random random;
  const double vs[3];
  double largestVoxel, diagonal;
  std::vector<Vec> centres; // per branch: a bounding sphere of its tube
  std::vector<double> reaches;
  std::set<int> inContact;
};

} // namespace

double Branch::length() const
{
  double sum = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i)
  {
    const double dx = double(points[i].x) - points[i - 1].x, dy = double(points[i].y) - points[i - 1].y,
                 dz = double(points[i].z) - points[i - 1].z;
    sum += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return sum;
}

TreeTruth largestTree(const Phantom& phantom, int* treeCount)
{
  std::map<int, TreeTruth> trees;
  for (const Branch& b : phantom.branches)
  {
    TreeTruth& t = trees[b.tree];
    t.tree = b.tree;
    ++t.branches;
    t.branchings += b.children.size() >= 2 ? 1 : 0;
    t.length += b.length();
  }
  if (treeCount)
    *treeCount = static_cast<int>(trees.size());
  TreeTruth best;
  for (const auto& entry : trees)
    if (best.tree < 0 || entry.second.length > best.length)
      best = entry.second;
  return best;
}

bool Phantom::isVessel(int x, int y, int z) const
{
  if (x < 0 || y < 0 || z < 0 || unsigned(x) >= sizeX || unsigned(y) >= sizeY || unsigned(z) >= sizeZ)
    return false;
  return vessels[index(unsigned(x), unsigned(y), unsigned(z))] != 0;
}

Point Phantom::world(int x, int y, int z) const { return {x * voxelSizeX, y * voxelSizeY, z * voxelSizeZ}; }

float Phantom::distanceToCentreline(const Point& point, int* branch) const
{
  double best = std::numeric_limits<double>::infinity();
  int bestBranch = -1;
  const Vec q = toVec(point);
  for (const Branch& b : branches)
  {
    const std::size_t pieces = b.points.size() > 1 ? b.points.size() - 1 : b.points.size();
    for (std::size_t i = 0; i < pieces; ++i)
    {
      const Vec a = toVec(b.points[i]);
      const Vec c = b.points.size() > 1 ? toVec(b.points[i + 1]) : a;
      const double d = pointSegmentDistanceSquared(q, a, c);
      if (d < best)
      {
        best = d;
        bestBranch = b.id;
      }
    }
  }
  if (branch)
    *branch = bestBranch;
  return float(std::sqrt(best));
}

Phantom fromBranches(unsigned sizeX, unsigned sizeY, unsigned sizeZ, float voxelSizeX, float voxelSizeY,
                     float voxelSizeZ, const std::vector<Branch>& branches)
{
  Phantom p = emptyPhantom(sizeX, sizeY, sizeZ, voxelSizeX, voxelSizeY, voxelSizeZ);
  p.branches = branches;
  for (const Branch& b : p.branches)
    drawBranch(p, b);
  return p;
}

Phantom generate(const Parameters& par)
{
  Phantom p = emptyPhantom(par.sizeX, par.sizeY, par.sizeZ, par.voxelSizeX, par.voxelSizeY, par.voxelSizeZ);
  p.seed = par.seed;
  if (!(par.degradations.surfaceFlips >= 0.0f && par.degradations.surfaceFlips <= 1.0f))
    throw std::invalid_argument("phantom: the surface flip probability must lie in [0, 1]");
  p.degradations = par.degradations;
  Random random(par.seed);
  const Domain domain(p, random);
  TreeGrower(p, par, domain, random).grow();
  for (const Branch& b : p.branches)
  {
    Pen pen;
    pen.value = systemLabel(p, b.tree);
    pen.partialVolume = par.degradations.partialVolume;
    drawBranch(p, b, pen);
  }
  if (par.degradations.any())
    Degrader(p, par.seed).apply();

  if (par.tissue)
  {
    p.tissue.assign(p.voxelCount(), 0);
    std::vector<double> tx(p.sizeX), ty(p.sizeY), tz(p.sizeZ);
    for (unsigned x = 0; x < p.sizeX; ++x)
      tx[x] = domain.term(0, x * double(p.voxelSizeX), 1.0);
    for (unsigned y = 0; y < p.sizeY; ++y)
      ty[y] = domain.term(1, y * double(p.voxelSizeY), 1.0);
    for (unsigned z = 0; z < p.sizeZ; ++z)
      tz[z] = domain.term(2, z * double(p.voxelSizeZ), 1.0);
    std::size_t i = 0;
    for (unsigned z = 0; z < p.sizeZ; ++z)
      for (unsigned y = 0; y < p.sizeY; ++y)
      {
        const double yz = ty[y] + tz[z];
        for (unsigned x = 0; x < p.sizeX; ++x, ++i)
          if (tx[x] + yz <= 1.0 || p.vessels[i])
          {
            p.tissue[i] = 1;
            ++p.tissueVoxels;
          }
      }
  }
  return p;
}

namespace
{
Branch straightBranch(int id, int parent, float radius, Point a, Point b)
{
  Branch br;
  br.id = id;
  br.parent = parent;
  br.generation = parent < 0 ? 0 : 1;
  br.radius = radius;
  br.points = {a, b};
  return br;
}
} // namespace

Phantom straightTube(unsigned n, float radius)
{
  const float c = (n - 1) / 2.0f;
  const float margin = std::ceil(radius) + 2.0f;
  return fromBranches(n, n, n, 1, 1, 1, {straightBranch(0, -1, radius, {margin, c, c}, {n - 1 - margin, c, c})});
}

Phantom branchingTube(unsigned n, float radius)
{
  const float c = (n - 1) / 2.0f;
  const float margin = std::ceil(radius) + 2.0f;
  const float spread = std::min(0.3f * n, c - margin);
  std::vector<Branch> b = {straightBranch(0, -1, radius, {margin, c, c}, {c, c, c}),
                           straightBranch(1, 0, radius, {c, c, c}, {n - 1 - margin, c + spread, c}),
                           straightBranch(2, 0, radius, {c, c, c}, {n - 1 - margin, c - spread, c})};
  b[0].children = {1, 2};
  return fromBranches(n, n, n, 1, 1, 1, b);
}

Phantom torus(unsigned n, float majorRadius, float tubeRadius)
{
  const float c = (n - 1) / 2.0f;
  Branch ring;
  const int steps = 64;
  for (int i = 0; i <= steps; ++i)
  {
    const double phi = 2.0 * kPi * (i % steps) / steps;
    ring.points.push_back({float(c + majorRadius * std::cos(phi)), float(c + majorRadius * std::sin(phi)), c});
  }
  ring.radius = tubeRadius;
  return fromBranches(n, n, n, 1, 1, 1, {ring});
}

Phantom solidBlock(unsigned n, unsigned a, unsigned b, unsigned c)
{
  Phantom p = emptyPhantom(n, n, n, 1, 1, 1);
  const unsigned ox = (n - a) / 2, oy = (n - b) / 2, oz = (n - c) / 2;
  for (unsigned z = oz; z < oz + c && z < n; ++z)
    for (unsigned y = oy; y < oy + b && y < n; ++y)
      for (unsigned x = ox; x < ox + a && x < n; ++x)
      {
        p.vessels[p.index(x, y, z)] = 1;
        ++p.vesselVoxels;
      }
  return p;
}

Phantom hollowSphere(unsigned n, float innerRadius, float outerRadius)
{
  Phantom p = emptyPhantom(n, n, n, 1, 1, 1);
  const double c = (n - 1) / 2.0;
  for (unsigned z = 0; z < n; ++z)
    for (unsigned y = 0; y < n; ++y)
      for (unsigned x = 0; x < n; ++x)
      {
        const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
        if (d >= innerRadius && d <= outerRadius)
        {
          p.vessels[p.index(x, y, z)] = 1;
          ++p.vesselVoxels;
        }
      }
  return p;
}

void writeGroundTruth(const Phantom& p, std::ostream& out)
{
  char buffer[128];
  const auto f = [&buffer](float v) {
    std::snprintf(buffer, sizeof buffer, "%.9g", double(v));
    return std::string(buffer);
  };
  out << "ramulus-phantom 1\n";
  out << "size " << p.sizeX << ' ' << p.sizeY << ' ' << p.sizeZ << '\n';
  out << "voxelsize " << f(p.voxelSizeX) << ' ' << f(p.voxelSizeY) << ' ' << f(p.voxelSizeZ) << '\n';
  out << "seed " << p.seed << '\n';
  out << "vesselvoxels " << p.vesselVoxels << '\n';
  out << "tissuevoxels " << p.tissueVoxels << '\n';
  out << "branches " << p.branches.size() << '\n';
  for (const Branch& b : p.branches)
  {
    out << "branch " << b.id << " parent " << b.parent << " tree " << b.tree << " generation " << b.generation
        << " radius " << f(b.radius) << " points " << b.points.size() << '\n';
    for (const Point& q : b.points)
      out << f(q.x) << ' ' << f(q.y) << ' ' << f(q.z) << '\n';
  }
}

Phantom readGroundTruth(std::istream& in)
{
  const auto fail = []() -> Phantom { throw std::runtime_error("phantom: malformed ground-truth text"); };
  const auto expect = [&in](const char* word) {
    std::string w;
    if (!(in >> w) || w != word)
      throw std::runtime_error(std::string("phantom: malformed ground-truth text, expected ") + word);
  };
  Phantom p;
  int version = 0;
  std::size_t count = 0;
  expect("ramulus-phantom");
  if (!(in >> version) || version != 1)
    return fail();
  expect("size");
  in >> p.sizeX >> p.sizeY >> p.sizeZ;
  expect("voxelsize");
  in >> p.voxelSizeX >> p.voxelSizeY >> p.voxelSizeZ;
  expect("seed");
  in >> p.seed;
  expect("vesselvoxels");
  in >> p.vesselVoxels;
  expect("tissuevoxels");
  in >> p.tissueVoxels;
  expect("branches");
  if (!(in >> count))
    return fail();
  for (std::size_t i = 0; i < count; ++i)
  {
    Branch b;
    std::size_t points = 0;
    expect("branch");
    in >> b.id;
    expect("parent");
    in >> b.parent;
    expect("tree");
    in >> b.tree;
    expect("generation");
    in >> b.generation;
    expect("radius");
    in >> b.radius;
    expect("points");
    if (!(in >> points) || points > 1000000)
      return fail();
    for (std::size_t j = 0; j < points; ++j)
    {
      Point q;
      if (!(in >> q.x >> q.y >> q.z))
        return fail();
      b.points.push_back(q);
    }
    if (b.id != int(i) || b.parent >= int(i))
      return fail();
    p.branches.push_back(b);
  }
  for (const Branch& b : p.branches)
    if (b.parent >= 0)
      p.branches[std::size_t(b.parent)].children.push_back(b.id);
  if (!in)
    return fail();
  return p;
}

namespace
{
using Json = nlohmann::ordered_json;

// A float as the double of its shortest decimal form, so that the JSON holds
// "0.7" and not the 17 digits of 0.7f widened to double, and reads back as
// the same float. to_chars and from_chars ignore the locale.
double decimal(float v)
{
  char buffer[64];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, v);
  double d = double(v);
  std::from_chars(buffer, written.ptr, d);
  return d;
}

Json point(const Point& q)
{
  return Json::array({decimal(q.x), decimal(q.y), decimal(q.z)});
}

std::string systemName(const Phantom& p, int tree)
{
  if (!p.degradations.labelSystems)
    return "vessels";
  if (tree == 0)
    return "portal";
  if (tree == 1)
    return "hepatic";
  return "system " + std::to_string(tree + 1);
}
} // namespace

void writeGroundTruthJson(const Phantom& p, std::ostream& out)
{
  std::map<int, TreeTruth> trees;
  std::map<int, int> roots;
  for (const Branch& b : p.branches)
  {
    TreeTruth& t = trees[b.tree];
    t.tree = b.tree;
    ++t.branches;
    t.length += b.length();
    if (b.parent < 0 && !roots.count(b.tree))
      roots[b.tree] = b.id;
  }
  Json truth;
  truth["format"] = "ramulus-phantom-truth";
  truth["version"] = 1;
  truth["size"] = {p.sizeX, p.sizeY, p.sizeZ};
  truth["voxel_size"] = {decimal(p.voxelSizeX), decimal(p.voxelSizeY), decimal(p.voxelSizeZ)};
  truth["seed"] = p.seed;
  truth["vessel_voxels"] = p.vesselVoxels;
  truth["tissue_voxels"] = p.tissueVoxels;
  Json& systems = truth["systems"] = Json::array();
  for (const auto& t : trees)
    systems.push_back({{"tree", t.first}, {"name", systemName(p, t.first)}, {"label", int(systemLabel(p, t.first))}});
  Json& treeList = truth["trees"] = Json::array();
  for (const auto& t : trees)
    treeList.push_back({{"tree", t.first},
                        {"root", roots.count(t.first) ? roots[t.first] : -1},
                        {"branches", t.second.branches},
                        {"length", t.second.length}});
  Json& branches = truth["branches"] = Json::array();
  for (const Branch& b : p.branches)
  {
    Json points = Json::array();
    for (const Point& q : b.points)
      points.push_back(point(q));
    branches.push_back({{"id", b.id},
                        {"parent", b.parent},
                        {"tree", b.tree},
                        {"generation", b.generation},
                        {"radius", decimal(b.radius)},
                        {"length", b.length()},
                        {"children", b.children},
                        {"points", std::move(points)}});
  }
  Json& bifurcations = truth["bifurcations"] = Json::array();
  for (const Branch& b : p.branches)
    if (b.children.size() >= 2 && !b.points.empty())
      bifurcations.push_back(
        {{"branch", b.id}, {"children", b.children}, {"point", point(b.points.back())}, {"radius", decimal(b.radius)}});
  const Degradations& d = p.degradations;
  const DegradationRecord& r = p.record;
  const double largestVoxel = std::max({p.voxelSizeX, p.voxelSizeY, p.voxelSizeZ});
  Json& degradations = truth["degradations"] = Json::object();
  degradations["partial_volume"] = d.partialVolume;
  degradations["label_systems"] = d.labelSystems;
  degradations["surface_flips"] = decimal(d.surfaceFlips);
  degradations["surface_voxels"] = r.surfaceVoxels;
  degradations["flipped_to_background"] = r.flippedToBackground;
  degradations["flipped_to_vessel"] = r.flippedToVessel;
  degradations["gap_width"] = d.gapWidth > 0.0f ? decimal(d.gapWidth) : 2.0 * largestVoxel;
  Json& contacts = degradations["contacts"] = Json::array();
  for (const Contact& c : r.contacts)
  {
    const bool loop = p.branches[std::size_t(c.branchA)].tree == p.branches[std::size_t(c.branchB)].tree;
    contacts.push_back({{"branches", {c.branchA, c.branchB}},
                        {"points", {point(c.pointA), point(c.pointB)}},
                        {"clearance", decimal(c.clearance)},
                        {"radius", decimal(c.radius)},
                        {"voxels", c.voxels},
                        {"kind", loop ? "loop" : "between trees"}});
  }
  Json& cavities = degradations["cavities"] = Json::array();
  for (const Cavity& c : r.cavities)
    cavities.push_back(
      {{"branch", c.branch}, {"centre", point(c.centre)}, {"radius", decimal(c.radius)}, {"voxels", c.voxels}});
  Json& gaps = degradations["gaps"] = Json::array();
  for (const Gap& g : r.gaps)
    gaps.push_back({{"branch", g.branch},
                    {"centre", point(g.centre)},
                    {"direction", point(g.direction)},
                    {"width", decimal(g.width)},
                    {"voxels", g.voxels}});
  out << truth.dump(1) << '\n';
}

bool writeRaw(const Phantom& p, const std::string& path, bool withTissue)
{
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  std::vector<std::uint8_t> row(p.sizeX);
  bool ok = true;
  const bool tissue = withTissue && !p.tissue.empty();
  const std::uint8_t tissueValue = p.degradations.labelSystems ? 3 : 2;
  for (std::size_t start = 0; ok && start < p.vessels.size(); start += p.sizeX)
  {
    for (unsigned x = 0; x < p.sizeX; ++x)
    {
      const std::size_t i = start + x;
      row[x] = p.vessels[i] ? p.vessels[i] : (tissue && p.tissue[i] ? tissueValue : 0);
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return std::fclose(file) == 0 && ok;
}

} // namespace phantom
