// The extension module ramulus._ramulus: NumPy volumes in, NumPy volumes and
// plain Python data out. The Python package (ramulus/__init__.py) builds its
// user-facing objects on what these functions return.
//
// Every long call releases the GIL. Errors are Python exceptions: ValueError
// for bad arguments, MemoryError when memory runs out; nothing here ends the
// process, so every input is checked before the library sees it.
#include "ArrayBridge.h"

#include <Ramulus/Ramulus.h>

#include "VesselPhantom.h"

#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <new>

namespace py = pybind11;
using namespace ramulus_python;

namespace
{
struct PicDeleter
{
  void operator()(zorvIpPicDescriptor* pic) const { zorvIpPicFree(pic); }
};
using Pic = std::unique_ptr<zorvIpPicDescriptor, PicDeleter>;

// A zero-filled x-fastest 8-bit descriptor of the extent.
Pic newBytePic(const Extent& e)
{
  Pic pic(zorvIpPicNew());
  if (!pic)
    throw std::bad_alloc();
  pic->type = ZORV_PIC_UNSIGNED_INT;
  pic->bitsPerElement = 8;
  pic->dim = 3;
  pic->n[0] = static_cast<std::uint32_t>(e.x);
  pic->n[1] = static_cast<std::uint32_t>(e.y);
  pic->n[2] = static_cast<std::uint32_t>(e.z);
  if (!_zorvIpPicAllocData(pic.get(), 1))
    throw py::value_error("a volume of " + std::to_string(e.x) + " x " + std::to_string(e.y) + " x " +
                          std::to_string(e.z) + " voxels is too large for the library's 32-bit sizes or for the "
                          "memory available");
  return pic;
}

py::dict skeletonize(const py::array& mask, const py::object& spacing, const std::string& axesName,
                     bool manyNeighboursFirst)
{
  const Axes axes = parseAxes(axesName);
  const Extent e = extentOf(mask, axes, "mask");
  const auto s = readTriple(spacing, "spacing", true);
  Pic input = newBytePic(e);
  readMask(mask, axes, "mask", static_cast<std::uint8_t*>(input->data));

  std::vector<std::uint8_t> skeleton(e.count());
  std::vector<std::int32_t> points;
  std::vector<float> distances;
  {
    py::gil_scoped_release released;
    // The skeletonizer takes the input descriptor over as its volume, which
    // ends as the skeleton; the volume and distance field are ours to free.
    SelleSkeletonizer skeletonizer(input.release(), manyNeighboursFirst, false);
    Pic volume(skeletonizer.getVolumePic()), field(skeletonizer.getDistanceFieldPic());
    skeletonizer.setVolumeVoxelSizeX(static_cast<float>(s[0]));
    skeletonizer.setVolumeVoxelSizeY(static_cast<float>(s[1]));
    skeletonizer.setVolumeVoxelSizeZ(static_cast<float>(s[2]));
    skeletonizer.skeletonize();
    const auto* v = static_cast<const std::uint8_t*>(volume->data);
    for (std::size_t i = 0; i < skeleton.size(); ++i)
      skeleton[i] = v[i] == 1 ? 1 : 0;
    const std::list<DistancePoint3D*>* voxels = skeletonizer.getSkeletalVoxels();
    points.reserve(voxels->size() * 3);
    distances.reserve(voxels->size());
    for (const DistancePoint3D* p : *voxels)
    {
      points.insert(points.end(), {p->getX(), p->getY(), p->getZ()});
      distances.push_back(p->getDistance());
    }
    // The skeletonizer's destructor runs before the volume and field go.
  }
  const py::ssize_t n = static_cast<py::ssize_t>(distances.size());
  py::dict result;
  result["image"] = volumeFromVector(std::move(skeleton), e, axes);
  result["points"] = arrayFromVector(std::move(points), {n, 3});
  result["distances"] = arrayFromVector(std::move(distances), {n});
  return result;
}

py::dict branchToDict(const phantom::Branch& b)
{
  std::vector<float> points;
  for (const phantom::Point& p : b.points)
    points.insert(points.end(), {p.x, p.y, p.z});
  py::dict d;
  d["id"] = b.id;
  d["parent"] = b.parent;
  d["tree"] = b.tree;
  d["generation"] = b.generation;
  d["radius"] = b.radius;
  d["children"] = b.children;
  d["points"] = arrayFromVector(std::move(points), {py::ssize_t(b.points.size()), 3});
  d["length"] = b.length();
  return d;
}

py::dict makePhantom(unsigned size, std::uint64_t seed, unsigned trees, const py::object& spacing, bool tissue,
                     const std::string& axesName)
{
  const Axes axes = parseAxes(axesName);
  if (size < 8 || size > 4096)
    throw py::value_error("size must be from 8 to 4096 voxels");
  if (trees < 1 || trees > 64)
    throw py::value_error("trees must be from 1 to 64");
  const auto s = readTriple(spacing, "spacing", true);
  phantom::Parameters parameters;
  parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
  parameters.voxelSizeX = static_cast<float>(s[0]);
  parameters.voxelSizeY = static_cast<float>(s[1]);
  parameters.voxelSizeZ = static_cast<float>(s[2]);
  parameters.seed = seed;
  parameters.trees = trees;
  parameters.tissue = tissue;
  phantom::Phantom p;
  {
    py::gil_scoped_release released;
    p = phantom::generate(parameters);
  }
  const Extent e{p.sizeX, p.sizeY, p.sizeZ};
  py::dict result;
  result["vessels"] = volumeFromVector(std::move(p.vessels), e, axes);
  result["tissue"] = tissue ? py::object(volumeFromVector(std::move(p.tissue), e, axes)) : py::object(py::none());
  py::list branches;
  for (const phantom::Branch& b : p.branches)
    branches.append(branchToDict(b));
  result["branches"] = branches;
  result["spacing"] = py::make_tuple(s[0], s[1], s[2]);
  return result;
}
} // namespace

PYBIND11_MODULE(_ramulus, m)
{
  m.doc() = "Native core of the ramulus package; use the functions of `ramulus` itself.";
  m.def("skeletonize", &skeletonize, py::arg("mask"), py::arg("spacing"), py::arg("axes"),
        py::arg("many_neighbours_first"));
  m.def("phantom", &makePhantom, py::arg("size"), py::arg("seed"), py::arg("trees"), py::arg("spacing"),
        py::arg("tissue"), py::arg("axes"));
}
