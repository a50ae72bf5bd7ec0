#include "VesselPhantom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <istream>
#include <limits>
#include <map>
#include <ostream>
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

// Distance between the segments p1-q1 and p2-q2 (closest points on both).
double segmentSegmentDistance(Vec p1, Vec q1, Vec p2, Vec q2)
{
  const Vec d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  const double eps = 1e-12;
  double s, t;
  if (a <= eps && e <= eps)
    return norm(r);
  if (a <= eps)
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
  return norm((p1 + s * d1) - (p2 + t * d2));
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

// Sets every voxel whose centre lies within `radius` of the segment a-b.
void drawCapsule(Phantom& p, Vec a, Vec b, double radius)
{
  const double vs[3] = {p.voxelSizeX, p.voxelSizeY, p.voxelSizeZ};
  const unsigned n[3] = {p.sizeX, p.sizeY, p.sizeZ};
  const double lo[3] = {std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, std::min(a.z, b.z) - radius};
  const double hi[3] = {std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius, std::max(a.z, b.z) + radius};
  long from[3], to[3];
  for (int i = 0; i < 3; ++i)
  {
    from[i] = std::max(0L, long(std::ceil(lo[i] / vs[i])));
    to[i] = std::min(long(n[i]) - 1, long(std::floor(hi[i] / vs[i])));
    if (from[i] > to[i])
      return;
  }
  const double r2 = radius * radius;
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
        if (dot(d, d) <= r2)
        {
          row[x] = 1;
          ++p.vesselVoxels;
        }
      }
    }
}

void drawBranch(Phantom& p, const Branch& b)
{
  if (b.points.size() == 1)
    drawCapsule(p, toVec(b.points[0]), toVec(b.points[0]), b.radius);
  for (std::size_t i = 1; i < b.points.size(); ++i)
    drawCapsule(p, toVec(b.points[i - 1]), toVec(b.points[i]), b.radius);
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
  Random random(par.seed);
  const Domain domain(p, random);
  TreeGrower(p, par, domain, random).grow();
  for (const Branch& b : p.branches)
    drawBranch(p, b);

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

bool writeRaw(const Phantom& p, const std::string& path, bool withTissue)
{
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  std::vector<std::uint8_t> row(p.sizeX);
  bool ok = true;
  const bool tissue = withTissue && !p.tissue.empty();
  for (std::size_t start = 0; ok && start < p.vessels.size(); start += p.sizeX)
  {
    for (unsigned x = 0; x < p.sizeX; ++x)
    {
      const std::size_t i = start + x;
      row[x] = p.vessels[i] ? 1 : (tissue && p.tissue[i] ? 2 : 0);
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return std::fclose(file) == 0 && ok;
}

} // namespace phantom
