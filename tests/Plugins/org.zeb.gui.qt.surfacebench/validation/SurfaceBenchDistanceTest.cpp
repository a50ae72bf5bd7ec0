// The distance stage against surfaces with known distances, and against a
// brute-force point-to-triangle oracle.

#include "SurfaceBenchTestSupport.h"

#include <zorvIOUtil.h>

#include <vtkDelaunay2D.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

using namespace surfacebench;

namespace
{
using sbdata::Vec3;

zorv::PointSet::Pointer pointSetOf(const std::vector<Vec3>& points)
{
  zorv::PointSet::Pointer set = zorv::PointSet::New();
  for (std::size_t i = 0; i < points.size(); ++i)
    set->SetPoint(static_cast<int>(i), zorv::PointSet::PointType(points[i].data()));
  return set;
}

// Loads the mesh through the toolkit's STL reader, as the run does.
zorv::Surface::Pointer surfaceOf(const sbdata::Mesh& mesh, const std::string& folder)
{
  const std::string path = folder + "/mesh.stl";
  EXPECT_TRUE(sbdata::writeStlBinary(mesh, path));
  return zorv::IOUtil::LoadSurface(path);
}

double dot(const Vec3& a, const Vec3& b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 sub(const Vec3& a, const Vec3& b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Closest point on a triangle (Ericson, Real-Time Collision Detection 5.1.5).
double squaredDistanceToTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c)
{
  const Vec3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  auto at = [&](double v, double w) {
    const Vec3 q{a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w};
    const Vec3 d = sub(p, q);
    return dot(d, d);
  };
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0)
    return at(0, 0);
  const Vec3 bp = sub(p, b);
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3)
    return at(1, 0);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0)
    return at(d1 / (d1 - d3), 0);
  const Vec3 cp = sub(p, c);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6)
    return at(0, 1);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0)
    return at(0, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
  {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return at(1 - w, w);
  }
  const double denominator = 1 / (va + vb + vc);
  return at(vb * denominator, vc * denominator);
}

// The mesh as the STL file stores it: float vertices.
sbdata::Mesh asFloats(sbdata::Mesh mesh)
{
  for (Vec3& v : mesh.vertices)
    for (double& c : v)
      c = static_cast<float>(c);
  return mesh;
}

class DistanceFixture : public sbtest::RunFixture
{
};
} // namespace

TEST_F(DistanceFixture, MeasuresTheHeightAboveAPlane)
{
  zorv::Surface::Pointer plane = surfaceOf(sbdata::planeMesh(-50, 50, -50, 50, 10), root);
  ASSERT_TRUE(plane);
  sbdata::Random random(3);
  std::vector<Vec3> points;
  for (int i = 0; i < 500; ++i)
    points.push_back({random.uniform() * 90 - 45, random.uniform() * 90 - 45, random.normal(5)});
  const std::vector<double> squared = squaredDistancesToSurface(plane, pointSetOf(points));
  ASSERT_EQ(squared.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(std::sqrt(squared[i]), std::abs(points[i][2]), 1e-9) << i;
}

TEST_F(DistanceFixture, MeasuresTheRadialDistanceOutsideAnInscribedSphereMesh)
{
  // Every vertex lies on the sphere, so from a point straight out of a vertex
  // that vertex is the closest point of the (convex) mesh.
  const Vec3 centre{10, -5, 3};
  const double radius = 40;
  const sbdata::Mesh mesh = sbdata::sphereMesh(centre, radius, 3);
  zorv::Surface::Pointer sphere = surfaceOf(mesh, root);
  ASSERT_TRUE(sphere);
  sbdata::Random random(5);
  std::vector<Vec3> points;
  std::vector<double> expected;
  for (std::size_t v = 0; v < mesh.vertices.size(); v += 7)
  {
    const Vec3 vertex{double(float(mesh.vertices[v][0])), double(float(mesh.vertices[v][1])),
                      double(float(mesh.vertices[v][2]))};
    const Vec3 direction = sub(vertex, centre);
    const double length = std::sqrt(dot(direction, direction));
    const double t = 0.5 + random.uniform() * 20;
    points.push_back({vertex[0] + direction[0] / length * t, vertex[1] + direction[1] / length * t,
                      vertex[2] + direction[2] / length * t});
    expected.push_back(t);
  }
  const std::vector<double> squared = squaredDistancesToSurface(sphere, pointSetOf(points));
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(static_cast<float>(std::sqrt(squared[i])), static_cast<float>(expected[i]), 1e-5) << i;
}

TEST_F(DistanceFixture, MeasuresDistancesToATiltedBoxAlongFaceNormalsAndToCorners)
{
  const Vec3 centre{5, 5, 5};
  const Vec3 half{20, 10, 5};
  const double angle = 33;
  zorv::Surface::Pointer box = surfaceOf(sbdata::tiltedBoxMesh(centre, half, angle, 3), root);
  ASSERT_TRUE(box);
  const std::array<double, 9> r = sbdata::tiltRotation(angle);
  auto world = [&](const Vec3& local) {
    Vec3 w;
    for (int row = 0; row < 3; ++row)
      w[row] = centre[row] + r[3 * row] * local[0] + r[3 * row + 1] * local[1] + r[3 * row + 2] * local[2];
    return w;
  };
  sbdata::Random random(11);
  std::vector<Vec3> points;
  std::vector<double> expected;
  for (int i = 0; i < 300; ++i)
  {
    const int axis = i % 3, sign = (i / 3) % 2 ? 1 : -1;
    Vec3 local;
    for (int k = 0; k < 3; ++k)
      local[k] = (random.uniform() * 1.8 - 0.9) * half[k];
    const double t = random.uniform() * 15;
    local[axis] = sign * (half[axis] + t); // straight out of a face
    points.push_back(world(local));
    expected.push_back(t);
  }
  // Beyond a corner along the diagonal: the corner is closest.
  const Vec3 corner{half[0] + 3, half[1] + 4, half[2] + 12};
  points.push_back(world(corner));
  expected.push_back(13);
  // Inside the box: the nearest face.
  points.push_back(world({0, 0, 1}));
  expected.push_back(4);

  const std::vector<double> squared = squaredDistancesToSurface(box, pointSetOf(points));
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(std::sqrt(squared[i]), expected[i], 2e-5) << i;
}

TEST_F(DistanceFixture, AgreesWithABruteForceSearchOverEveryTriangle)
{
  const sbdata::Mesh meshes[] = {sbdata::sphereMesh({0, 0, 0}, 25, 2), sbdata::tiltedBoxMesh({0, 0, 0}, {15, 8, 20}, 70, 2),
                                 sbdata::planeMesh(-30, 30, -20, 20, 6)};
  sbdata::Random random(19);
  for (const sbdata::Mesh& mesh : meshes)
  {
    zorv::Surface::Pointer surface = surfaceOf(mesh, root);
    ASSERT_TRUE(surface);
    const sbdata::Mesh stored = asFloats(mesh);
    std::vector<Vec3> points;
    for (int i = 0; i < 200; ++i)
      points.push_back({random.uniform() * 100 - 50, random.uniform() * 100 - 50, random.uniform() * 100 - 50});
    const std::vector<double> squared = squaredDistancesToSurface(surface, pointSetOf(points));
    for (std::size_t i = 0; i < points.size(); ++i)
    {
      double best = 1e300;
      for (const auto& t : stored.triangles)
        best = std::min(best, squaredDistanceToTriangle(points[i], stored.vertices[t[0]], stored.vertices[t[1]],
                                                        stored.vertices[t[2]]));
      EXPECT_NEAR(squared[i], best, 1e-7 * std::max(1.0, best)) << i;
    }
  }
}

TEST(SquaredDistances, AreEmptyWithoutSurfaceOrPoints)
{
  EXPECT_TRUE(squaredDistancesToSurface(nullptr, zorv::PointSet::New()).empty());
  EXPECT_TRUE(squaredDistancesToSurface(zorv::Surface::New(), zorv::PointSet::New()).empty());
}

TEST(Triangulation, GivesTheSameTrianglesAsDelaunayInIdOrder)
{
  sbdata::Random random(23);
  zorv::PointSet::Pointer points = zorv::PointSet::New();
  vtkNew<vtkPoints> inIdOrder;
  inIdOrder->SetDataTypeToDouble();
  for (int i = 0; i < 400; ++i)
  {
    const double p[3] = {random.uniform() * 50, random.uniform() * 30, random.normal(1)};
    points->SetPoint(i, zorv::PointSet::PointType(p));
    inIdOrder->InsertNextPoint(p);
  }
  vtkNew<vtkPolyData> cloud;
  cloud->SetPoints(inIdOrder);
  vtkNew<vtkDelaunay2D> reference;
  reference->SetInputData(cloud);
  reference->Update();

  // Triangles as sorted coordinate triples, independent of point order.
  auto triangles = [](vtkPolyData* data) {
    std::set<std::vector<double>> result;
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < data->GetNumberOfCells(); ++c)
    {
      data->GetCellPoints(c, ids);
      std::vector<std::array<double, 3>> corners;
      for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
      {
        std::array<double, 3> p;
        data->GetPoint(ids->GetId(k), p.data());
        corners.push_back(p);
      }
      std::sort(corners.begin(), corners.end());
      std::vector<double> flat;
      for (const auto& p : corners)
        flat.insert(flat.end(), p.begin(), p.end());
      result.insert(flat);
    }
    return result;
  };
  zorv::Surface::Pointer surface = triangulateReconstruction(points);
  EXPECT_EQ(surface->GetVtkPolyData()->GetNumberOfPoints(), 400);
  EXPECT_EQ(triangles(surface->GetVtkPolyData()), triangles(reference->GetOutput()));
  EXPECT_EQ(triangulateReconstruction(zorv::PointSet::New())->GetVtkPolyData()->GetNumberOfPolys(), 0);
}

TEST(Triangulation, GivesNoTrianglesForPointsOnALineInXY)
{
  // Collinear in (x, y) (heights differ), with a repeated first point.
  zorv::PointSet::Pointer points = zorv::PointSet::New();
  const double p[5][3] = {{10, 10, 1}, {10, 10, 3}, {12, 12, 1}, {14, 14, 2}, {20, 20, 0}};
  for (int i = 0; i < 5; ++i)
    points->SetPoint(i, zorv::PointSet::PointType(p[i]));
  zorv::Surface::Pointer surface = triangulateReconstruction(points);
  EXPECT_EQ(surface->GetVtkPolyData()->GetNumberOfPolys(), 0);
  EXPECT_EQ(surface->GetVtkPolyData()->GetNumberOfPoints(), 5);
}

TEST_F(DistanceFixture, GivesTheSameDistancesWithAnyNumberOfWorkers)
{
  zorv::Surface::Pointer sphere = surfaceOf(sbdata::sphereMesh({0, 0, 0}, 20, 3), root);
  ASSERT_TRUE(sphere);
  sbdata::Random random(29);
  std::vector<Vec3> points;
  for (int i = 0; i < 3001; ++i)
    points.push_back({random.uniform() * 60 - 30, random.uniform() * 60 - 30, random.uniform() * 60 - 30});
  const zorv::PointSet::Pointer set = pointSetOf(points);
  const std::vector<double> one = squaredDistancesToSurface(sphere, set, 1);
  ASSERT_EQ(one.size(), points.size());
  for (unsigned int workers : {2U, 3U, 7U, 0U})
    EXPECT_EQ(squaredDistancesToSurface(sphere, set, workers), one) << workers;
}

TEST_F(DistanceFixture, TheSharedIndexGivesBitForBitTheCellLocatorsDistances)
{
  // Surfaces of several shapes; queries at random near and far, on vertices,
  // edge midpoints and face centres (exact ties between neighbouring
  // triangles), and far outside the surface's box.
  sbdata::Mesh wavy = sbdata::planeMesh(0, 200, 0, 200, 60);
  for (Vec3& v : wavy.vertices)
    v[2] = 4 * std::sin(v[0] / 9) * std::cos(v[1] / 13);
  const std::vector<std::pair<const char*, sbdata::Mesh>> meshes = {
    {"plane", sbdata::planeMesh(-50, 50, -20, 30, 17)},
    {"sphere", sbdata::sphereMesh({3, -2, 5}, 40, 3)},
    {"tilted box", sbdata::tiltedBoxMesh({10, 20, 30}, {30, 12, 5}, 33, 4)},
    {"wavy", wavy},
  };
  sbdata::Random random(11);
  for (const auto& named : meshes)
  {
    SCOPED_TRACE(named.first);
    const sbdata::Mesh& mesh = named.second;
    zorv::Surface::Pointer surface = surfaceOf(mesh, root);
    ASSERT_TRUE(surface);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const Vec3& v : mesh.vertices)
      for (int a = 0; a < 3; ++a)
      {
        lo[a] = std::min(lo[a], v[a]);
        hi[a] = std::max(hi[a], v[a]);
      }
    std::vector<Vec3> queries;
    for (int i = 0; i < 6000; ++i)
    {
      Vec3 q;
      for (int a = 0; a < 3; ++a)
      {
        const double span = std::max(hi[a] - lo[a], 1.0);
        q[a] = lo[a] - 0.3 * span + random.uniform() * 1.6 * span;
      }
      queries.push_back(q);
    }
    for (std::size_t t = 0; t < mesh.triangles.size(); t += 7)
    {
      const Vec3& a = mesh.vertices[mesh.triangles[t][0]];
      const Vec3& b = mesh.vertices[mesh.triangles[t][1]];
      const Vec3& c = mesh.vertices[mesh.triangles[t][2]];
      queries.push_back(a);
      queries.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
      queries.push_back({(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3});
    }
    queries.push_back({1e4, -1e4, 3e3});
    queries.push_back({lo[0] - 500, (lo[1] + hi[1]) / 2, hi[2] + 1});
    const zorv::PointSet::Pointer points = pointSetOf(queries);
    const std::vector<double> expected = squaredDistancesWithCellLocators(surface, points, 1);
    for (unsigned int threads : {1U, 3U, 0U})
    {
      const std::vector<double> got = squaredDistancesToSurface(surface, points, threads);
      ASSERT_EQ(got.size(), expected.size());
      std::size_t differing = 0, first = 0;
      for (std::size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0 && differing++ == 0)
          first = i;
      EXPECT_EQ(differing, 0u) << "threads " << threads << ", first at query " << first << ": " << got[first]
                               << " vs " << expected[first];
    }
  }
}
