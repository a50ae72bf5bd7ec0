#ifndef RAMULUS_TOOLS_PHANTOM_VESSELPHANTOM_H
#define RAMULUS_TOOLS_PHANTOM_VESSELPHANTOM_H

// Synthetic vessel phantoms with exact ground truth.
//
// A phantom is a binary volume of tubes (0 background, 1 vessel) together with
// the centre-lines and radii the tubes were drawn from. It serves the tests
// and benchmarks of skeletonization, tree extraction and territories, which
// compare what they find with what was drawn.
//
// Geometry. Voxel (x, y, z) is element (sizeY * z + y) * sizeX + x of the
// volume (x fastest), the layout of the library's image descriptors. World
// coordinates are voxel indices multiplied by the voxel sizes: the centre of
// voxel (x, y, z) lies at (x * voxelSizeX, y * voxelSizeY, z * voxelSizeZ).
// Centre-line points and radii are given in world units. A voxel belongs to a
// branch when its centre lies within the branch's radius of one of the
// straight pieces of its centre-line (a chain of capsules).
//
// Random vessel trees (`generate`). Each tree starts at a root on the surface
// of a deformed ellipsoid (the "liver") and grows inward; every branch is a
// polyline of a few slightly bent pieces of constant radius, whose length is a
// few times its radius. At its end a branch splits into two children whose
// radii follow Murray's law (r^3 = r1^3 + r2^3, so every child is thinner
// than its parent) and whose angles follow the matching optimum; growth stops
// below the minimum radius, at the generation limit, or where a branch would
// leave the ellipsoid. With `avoidCollisions` a branch that would come closer
// than one voxel to any other branch except its parent and its siblings is
// tried in other directions and dropped if none fits, so every tree is a true
// tree (one component, no loops) and separate trees do not touch. The
// optional tissue mask is the ellipsoid itself, which contains every tree.
//
// Determinism. The generator uses its own random number generator (no
// standard distributions), so a seed gives the same phantom with every
// standard library; the phantom is a function of the parameters alone.
//
// Cost. Drawing touches only the bounding boxes of the tubes; the tissue mask
// costs a few additions per voxel. A 512^3 phantom takes about half a second
// plus the memory of its volumes (1 byte per voxel each).
//
// Degradations (`Parameters::degradations`, all off by default). Real
// segmentations are not clean tubes; on request the generator spoils the
// drawn volume the way they are spoilt, and records what it did, while the
// centre-lines and radii stay the ground truth. They are applied in this
// order, with a random stream of their own (so a degraded phantom has the
// same trees as the clean one of the same seed):
//  - partial volume: a voxel is vessel when at least half of it (sampled on
//    a 4 x 4 x 4 grid) lies inside a tube, instead of its centre; together
//    with a small `minRadius` this gives thin vessels that break up where
//    they are thinner than a voxel, as thresholded images do;
//  - contacts: vessels of different trees that pass close to each other are
//    joined by a short bridge of vessel voxels between their walls (touching
//    vessels merged by the segmentation), and `loops` does the same for
//    branches of one tree that are neither parent, child nor sibling;
//  - cavities: small enclosed balls of background inside thick vessels;
//  - gaps: a slab across a vessel cleared of vessel voxels, which cuts the
//    tree into separate components;
//  - surface flips: every voxel on either side of the vessel surface (a
//    vessel voxel with a background face neighbour, or a background voxel
//    with a vessel face neighbour) changes side with the given probability.
// With `labelSystems` the vessel voxels carry the label of their tree's
// system instead of 1: tree 0 is the portal system (1), tree 1 the hepatic
// system (2), as segmentation tools deliver label images; with contacts the
// two labelled systems touch.
//
// The library is independent of Ramulus: it depends on the C++ standard
// library only.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace phantom
{

// A point in world units.
struct Point
{
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One vessel between two branchings: a polyline of constant radius. The
// first point of a child is the last point of its parent.
struct Branch
{
  int id = 0;          // index in Phantom::branches
  int parent = -1;     // id of the parent branch, -1 for a root
  int tree = 0;        // which tree (0 .. trees - 1)
  int generation = 0;  // 0 for a root, parent's + 1 otherwise
  float radius = 0.0f; // world units
  std::vector<Point> points;
  std::vector<int> children;

  // Length of the centre-line polyline in world units.
  double length() const;
};

// See "Degradations" above; every one is off by default.
struct Degradations
{
  bool partialVolume = false;
  // Bridges between the closest pairs of branches of different trees (at
  // most one per branch), and within one tree.
  unsigned contacts = 0;
  unsigned loops = 0;
  // Enclosed cavities in vessels of radius at least 2.5 voxels.
  unsigned cavities = 0;
  // Gaps cut across vessels, `gapWidth` world units wide (0 picks twice the
  // largest voxel size, which no 26-connected path crosses).
  unsigned gaps = 0;
  float gapWidth = 0.0f;
  // Probability that a surface voxel changes side (0 to 1).
  float surfaceFlips = 0.0f;
  // Vessel voxels hold their system's label (tree 0: 1, tree 1: 2, ...).
  bool labelSystems = false;

  bool any() const
  {
    return partialVolume || contacts || loops || cavities || gaps || surfaceFlips > 0.0f || labelSystems;
  }
};

// What the degradations did, for the ground truth.
struct Cavity
{
  int branch = -1;
  Point centre;
  float radius = 0.0f;
  std::size_t voxels = 0; // vessel voxels cleared
};
struct Gap
{
  int branch = -1;
  Point centre;    // on the branch's centre-line
  Point direction; // unit vector along the branch; the slab is |(q - centre) . direction| <= width / 2
  float width = 0.0f;
  std::size_t voxels = 0;
};
struct Contact
{
  int branchA = -1, branchB = -1;
  Point pointA, pointB; // closest centre-line points of the two branches
  float clearance = 0.0f; // wall-to-wall distance before bridging
  float radius = 0.0f;    // of the bridge
  std::size_t voxels = 0; // vessel voxels added
};
struct DegradationRecord
{
  std::vector<Contact> contacts; // between trees, then within trees (loops)
  std::vector<Cavity> cavities;
  std::vector<Gap> gaps;
  std::size_t surfaceVoxels = 0, flippedToBackground = 0, flippedToVessel = 0;
};

struct Parameters
{
  // Extents in voxels (each 1 to 4096) and voxel sizes in world units.
  unsigned sizeX = 128, sizeY = 128, sizeZ = 128;
  float voxelSizeX = 1.0f, voxelSizeY = 1.0f, voxelSizeZ = 1.0f;
  std::uint64_t seed = 1;
  // Number of separate trees (a liver has a portal and a hepatic one).
  unsigned trees = 2;
  // Radius of each root in world units; 0 picks 4.5 % of the smallest
  // physical extent.
  float rootRadius = 0.0f;
  // Branches thinner than this are not grown; 0 picks 1.05 times half the
  // voxel diagonal, the smallest radius that keeps a tube 26-connected.
  float minRadius = 0.0f;
  // Branch length in multiples of its radius, drawn uniformly.
  float lengthMin = 3.5f, lengthMax = 6.5f;
  // Maximum number of generations below a root (the root is generation 0).
  unsigned maxGenerations = 14;
  // Also build the liver-like tissue mask around the trees.
  bool tissue = false;
  // Keep branches one voxel apart from every branch but their parent and
  // siblings.
  bool avoidCollisions = true;
  Degradations degradations;
};

struct Phantom
{
  unsigned sizeX = 0, sizeY = 0, sizeZ = 0;
  float voxelSizeX = 1.0f, voxelSizeY = 1.0f, voxelSizeZ = 1.0f;
  std::uint64_t seed = 0;
  // sizeX * sizeY * sizeZ bytes, x fastest: 1 inside a tube (with labelled
  // systems the label of its tree, tree + 1), 0 elsewhere.
  std::vector<std::uint8_t> vessels;
  // Empty unless the tissue mask was asked for; then 1 inside the mask
  // (vessel voxels included), 0 elsewhere.
  std::vector<std::uint8_t> tissue;
  std::vector<Branch> branches;
  // The degradations asked for and what they did (empty when none).
  Degradations degradations;
  DegradationRecord record;
  std::size_t vesselVoxels = 0;
  std::size_t tissueVoxels = 0;

  std::size_t voxelCount() const { return std::size_t(sizeX) * sizeY * sizeZ; }
  std::size_t index(unsigned x, unsigned y, unsigned z) const
  {
    return (std::size_t(sizeY) * z + y) * sizeX + x;
  }
  bool isVessel(int x, int y, int z) const;
  // World position of a voxel centre.
  Point world(int x, int y, int z) const;
  // Distance in world units from p to the nearest centre-line of any branch,
  // and the id of that branch (-1 without branches).
  float distanceToCentreline(const Point& p, int* branch = nullptr) const;
};

// Ground truth of one tree of a phantom, for comparisons with what an
// analysis finds.
struct TreeTruth
{
  int tree = -1;
  int branches = 0;
  int branchings = 0; // branches with two or more children
  double length = 0.0; // total centre-line length, world units
};

// The tree with the longest total centre-line (the one an analysis started
// at the thickest vessel follows), and how many trees there are.
TreeTruth largestTree(const Phantom& phantom, int* treeCount = nullptr);

// A random vessel phantom as described above. Throws std::invalid_argument
// for extents of 0 or above 4096, for voxel sizes that are not positive and
// for a surface flip probability outside [0, 1].
Phantom generate(const Parameters& parameters);

// Draws the given branches (their ids, parents and children are taken as
// they are) into a volume of the given extents and voxel sizes; seed 0. The
// building block of `generate` and of hand-made shapes.
Phantom fromBranches(unsigned sizeX, unsigned sizeY, unsigned sizeZ, float voxelSizeX, float voxelSizeY,
                     float voxelSizeZ, const std::vector<Branch>& branches);

// Hand-made shapes with isotropic voxel size 1 (world = voxel index), for
// property tests. Each is centred in an n^3 volume with at least two voxels
// of background around it.
// A straight tube along x of the given radius (one branch).
Phantom straightTube(unsigned n, float radius);
// A Y: a trunk along x splitting into two arms (three branches).
Phantom branchingTube(unsigned n, float radius);
// A torus in the z-plane through the centre: major radius R, tube radius r;
// its centre-line is one closed branch (first point repeated at the end).
Phantom torus(unsigned n, float majorRadius, float tubeRadius);
// A solid axis-aligned block of a x b x c voxels (no branches).
Phantom solidBlock(unsigned n, unsigned a, unsigned b, unsigned c);
// The voxels whose centre distance d from the centre satisfies
// inner <= d <= outer (no branches): a ball with a cavity.
Phantom hollowSphere(unsigned n, float innerRadius, float outerRadius);

// Ground-truth text:
//   ramulus-phantom 1
//   size <sx> <sy> <sz>
//   voxelsize <vx> <vy> <vz>
//   seed <seed>
//   vesselvoxels <count>
//   tissuevoxels <count>
//   branches <count>
// then per branch a line
//   branch <id> parent <id|-1> tree <t> generation <g> radius <r> points <k>
// followed by k lines "<x> <y> <z>" in world units. Floats are written with
// 9 significant digits, so they read back exactly.
void writeGroundTruth(const Phantom& phantom, std::ostream& out);
// Reads what writeGroundTruth wrote (volumes are not part of it); throws
// std::runtime_error on malformed text.
Phantom readGroundTruth(std::istream& in);

// The ground truth as JSON (format "ramulus-phantom-truth", version 1), for
// evaluations in any language; world units throughout:
//   {"format": "ramulus-phantom-truth", "version": 1,
//    "size": [sx, sy, sz], "voxel_size": [vx, vy, vz], "seed": s,
//    "vessel_voxels": n, "tissue_voxels": n,
//    "systems": [{"tree": 0, "name": "portal", "label": 1}, ...],
//        (the label is 1 for every tree without labelled systems)
//    "trees": [{"tree": t, "root": branch id, "branches": n, "length": mm}],
//    "branches": [{"id", "parent", "tree", "generation", "radius", "length",
//                  "children": [...], "points": [[x, y, z], ...]}],
//    "bifurcations": [{"branch": parent id, "children": [...],
//                      "point": [x, y, z], "radius": parent radius}],
//    "degradations": {"partial_volume", "label_systems", "surface_flips",
//                     "surface_voxels", "flipped_to_background",
//                     "flipped_to_vessel", "gap_width",
//                     "contacts": [{"branches": [a, b], "points": [[..], [..]],
//                                   "clearance", "radius", "voxels", "kind":
//                                   "between trees" | "loop"}],
//                     "cavities": [{"branch", "centre", "radius", "voxels"}],
//                     "gaps": [{"branch", "centre", "direction", "width",
//                               "voxels"}]}}
// A branch's points run from its parent's end to its own end; its radius is
// constant. Numbers are written in the shortest form that reads back
// exactly, whatever the locale.
void writeGroundTruthJson(const Phantom& phantom, std::ostream& out);

// Writes the raw volume, x fastest, one byte per voxel: 0 background, 1
// vessel (with labelled systems the label), and with `withTissue` 2 (3 with
// labelled systems) for tissue voxels that are not vessel.
// Returns false when the file cannot be written.
bool writeRaw(const Phantom& phantom, const std::string& path, bool withTissue);

} // namespace phantom

#endif
