// The extension module ramulus._ramulus: NumPy volumes in, NumPy volumes and
// plain Python data out. The Python package (ramulus/__init__.py) builds its
// user-facing objects on what these functions return.
//
// Every long call releases the GIL. Errors are Python exceptions: ValueError
// for bad arguments, MemoryError when memory runs out; nothing here ends the
// process, so every input is checked before the library sees it.
#include "ArrayBridge.h"

#include <Ramulus/Ramulus.h>

#include "AnalyzeCommand.h"
#include "LibraryBridge.h"
#include "OutputSet.h"
#include "Progress.h"
#include "RelabelCommand.h"
#include "TerritoriesCommand.h"
#include "StageTimes.h"
#include "UserError.h"
#include "VesselPhantom.h"

#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>

namespace py = pybind11;
using namespace ramulus_python;

namespace
{
py::dict skeletonize(const py::array& mask, const py::object& spacing, const std::string& axesName,
                     bool manyNeighboursFirst)
{
  const Axes axes = parseAxes(axesName);
  const Extent e = extentOf(mask, axes, "mask");
  const auto s = readTriple(spacing, "spacing", true);
  ImageGeometry geometry;
  geometry.size = {e.x, e.y, e.z};
  LibraryBridge::Descriptor input = LibraryBridge::makeDescriptor(geometry, ZORV_PIC_UNSIGNED_INT, 8);
  readMask(mask, axes, "mask", static_cast<std::uint8_t*>(input->data));

  std::vector<std::uint8_t> skeleton(e.count());
  std::vector<std::int32_t> points;
  std::vector<float> distances;
  {
    py::gil_scoped_release released;
    // The skeletonizer takes the input descriptor over as its volume, which
    // ends as the skeleton; the volume and distance field are ours to free.
    SelleSkeletonizer skeletonizer(input.release(), manyNeighboursFirst, false);
    LibraryBridge::Descriptor volume(skeletonizer.getVolumePic()), field(skeletonizer.getDistanceFieldPic());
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
                     const std::string& axesName, const py::dict& degradations)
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
  phantom::Degradations& d = parameters.degradations;
  d.partialVolume = degradations["partial_volume"].cast<bool>();
  d.contacts = degradations["contacts"].cast<unsigned>();
  d.loops = degradations["loops"].cast<unsigned>();
  d.cavities = degradations["cavities"].cast<unsigned>();
  d.gaps = degradations["gaps"].cast<unsigned>();
  d.gapWidth = degradations["gap_width"].cast<float>();
  d.surfaceFlips = degradations["surface_flips"].cast<float>();
  d.labelSystems = degradations["label_systems"].cast<bool>();
  parameters.minRadius = degradations["min_radius"].cast<float>();
  if (!(parameters.minRadius >= 0.0f) || !std::isfinite(parameters.minRadius))
    throw py::value_error("min_radius must be a finite radius of 0 (automatic) or more");
  if (!(d.surfaceFlips >= 0.0f && d.surfaceFlips <= 1.0f))
    throw py::value_error("surface_flips must be a probability from 0 to 1");
  if (!(d.gapWidth >= 0.0f) || !std::isfinite(d.gapWidth))
    throw py::value_error("gap_width must be a finite width of 0 (automatic) or more");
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
  std::ostringstream truth;
  phantom::writeGroundTruthJson(p, truth);
  result["ground_truth"] = py::module_::import("json").attr("loads")(truth.str());
  return result;
}
// The result of an analysis as the tool holds it before writing: the forest,
// its geometry and the skeleton.
struct NativeForest
{
  AnalyzeCommand::Result result;
  std::vector<unsigned char> skeleton;
  Extent extent;
  Axes axes = Axes::ZYX;
};

ImageGeometry geometryOf(const Extent& e, const std::array<double, 3>& spacing, const std::array<double, 3>& origin,
                         const std::array<double, 9>& direction)
{
  ImageGeometry g;
  g.size = {e.x, e.y, e.z};
  g.spacing = spacing;
  g.origin = origin;
  g.direction = direction;
  return g;
}

// The voxels of a volume the Python side has already laid out x fastest
// (contiguous in the declared axis order) in one of the dtypes the selection
// reads. Taken apart while the GIL is held; visit() then runs without it.
struct Voxels
{
  const void* data = nullptr;
  char kind = 0;
  py::ssize_t size = 0;

  Voxels(const py::array& volume, Axes axes)
  {
    const bool xFastest = axes == Axes::ZYX ? (volume.flags() & py::array::c_style) != 0
                                            : (volume.flags() & py::array::f_style) != 0;
    if (!xFastest)
      throw py::value_error("internal: the volume is not laid out x fastest");
    data = volume.data();
    kind = volume.dtype().kind();
    size = volume.dtype().itemsize();
  }

  template <typename F>
  void visit(F&& f) const
  {
    if (kind == 'u' && size == 1)
      return f(static_cast<const std::uint8_t*>(data));
    if (kind == 'u' && size == 2)
      return f(static_cast<const std::uint16_t*>(data));
    if (kind == 'i' && size == 2)
      return f(static_cast<const std::int16_t*>(data));
    if (kind == 'i' && size == 4)
      return f(static_cast<const std::int32_t*>(data));
    if (kind == 'f' && size == 4)
      return f(static_cast<const float*>(data));
    if (kind == 'f' && size == 8)
      return f(static_cast<const double*>(data));
    throw std::invalid_argument("internal: unexpected voxel type");
  }
};

std::shared_ptr<NativeForest> analyze(const py::array& volume, const py::object& spacing, const py::object& origin,
                                      const py::object& direction, const std::string& axesName,
                                      const py::dict& settings)
{
  auto forest = std::make_shared<NativeForest>();
  forest->axes = parseAxes(axesName);
  forest->extent = extentOf(volume, forest->axes, "volume");
  const ImageGeometry geometry = geometryOf(forest->extent, readTriple(spacing, "spacing", true),
                                            readTriple(origin, "origin", false), readDirection(direction));
  AnalyzeCommand::Options options;
  options.segmentation = settings["name"].cast<std::string>();
  const std::string selection = settings["selection"].cast<std::string>();
  if (selection == "threshold")
  {
    options.hasThreshold = true;
    options.threshold = settings["threshold"].cast<double>();
  }
  else if (selection == "label")
  {
    // One exact label, one system, as `ramulus analyze --label`.
    options.selection.mode = ramulus::analysis::Selection::Labels;
    ramulus::analysis::VesselSystem system;
    system.name = "vessels";
    system.label = settings["threshold"].cast<double>();
    options.selection.systems = {system};
  }
  else if (selection == "labels")
  {
    options.selection.mode = ramulus::analysis::Selection::Labels;
    options.selection.systems = AnalyzeCommand::parseSystems(settings["systems"].cast<std::string>());
  }
  if (!settings["start"].is_none())
  {
    options.hasStart = true;
    const auto v = settings["start"].cast<std::vector<long>>();
    options.start = {v.at(0), v.at(1), v.at(2)};
  }
  if (!settings["start_mm"].is_none())
  {
    options.hasStartMm = true;
    options.startMm = readTriple(settings["start_mm"], "start_mm", false);
  }
  options.minVoxels = settings["min_voxels"].cast<std::size_t>();
  options.fill = settings["fill"].cast<bool>();
  options.maxCavityVoxels = settings["max_cavity"].cast<std::size_t>();
  options.spurFactor = settings["spur_factor"].cast<double>();
  options.pruneCycles = settings["prune_cycles"].cast<bool>();
  options.clean = settings["clean"].cast<bool>();
  options.relevance = settings["relevance"].cast<float>();
  options.keepCycles = settings["keep_cycles"].cast<bool>();
  options.cleaningIterations = settings["cleaning_iterations"].cast<long>();
  options.manyNeighboursFirst = settings["many_neighbours_first"].cast<bool>();

  AnalyzeCommand::startIndex(options, geometry);
  const Voxels voxelsOfVolume(volume, forest->axes);
  {
    py::gil_scoped_release released;
    std::vector<std::uint8_t> systemIndex;
    std::vector<std::size_t> perSystem;
    voxelsOfVolume.visit([&](const auto* voxels) {
      AnalyzeCommand::selectSystems(options, voxels, geometry.voxelCount(), systemIndex, perSystem);
    });
    Progress progress(false);
    StageTimes times;
    forest->result = AnalyzeCommand::analyzeSelected(options, geometry, systemIndex, perSystem, progress, times,
                                                     forest->skeleton);
    forest->result.tree = LibraryBridge::flattenForest(forest->result.trees, forest->result.geometry);
  }
  return forest;
}

// Every vessel of the forest as plain data, tree by tree in preorder.
py::list vesselsOf(const NativeForest& forest)
{
  py::list vessels;
  for (const FlatVessel& v : forest.result.tree.vessels)
  {
    const std::size_t n = v.samples.size();
    std::vector<double> points;
    std::vector<double> radii, diameters;
    points.reserve(3 * n);
    for (const FlatSample& s : v.samples)
    {
      points.insert(points.end(), s.position.begin(), s.position.end());
      radii.push_back(s.diameter / 2.0);
      diameters.push_back(s.libraryDiameter);
    }
    py::dict d;
    d["id"] = v.id;
    d["parent"] = v.parentId;
    d["tree"] = v.tree;
    d["type"] = v.type;
    d["segment"] = v.segment;
    d["resection_status"] = v.resectionStatus;
    d["cyclic_id"] = v.cyclicId;
    d["cyclic_element"] = v.cyclicElement;
    d["points"] = arrayFromVector(std::move(points), {py::ssize_t(n), 3});
    d["radii"] = arrayFromVector(std::move(radii), {py::ssize_t(n)});
    d["diameters"] = arrayFromVector(std::move(diameters), {py::ssize_t(n)});
    d["length"] = v.length();
    d["straight_length"] = v.straightLength();
    d["tortuosity"] = v.tortuosity();
    vessels.append(d);
  }
  return vessels;
}

py::list treesOf(const NativeForest& forest)
{
  py::list trees;
  for (std::size_t t = 0; t < forest.result.info.size(); ++t)
  {
    const ramulus::analysis::TreeInfo& info = forest.result.info[t];
    py::dict d;
    d["index"] = t;
    d["system"] = info.system;
    d["type"] = static_cast<int>(info.type);
    d["root_voxel"] = py::make_tuple(info.rootVoxel[0], info.rootVoxel[1], info.rootVoxel[2]);
    d["root_from_start"] = info.rootFromStart;
    d["skeleton_voxels"] = info.skeletonVoxels;
    d["extracted_vessels"] = info.extractedVessels;
    d["removed_spurs"] = info.removedSpurs;
    trees.append(d);
  }
  return trees;
}

void writeForestFiles(NativeForest& forest, const std::string& folder)
{
  py::gil_scoped_release released;
  OutputSet outputs;
  outputs.expectFolder(folder);
  AnalyzeCommand::writeOutputs(forest.result, forest.skeleton, folder, forest.result.treeFile.empty()
                                 ? std::string("numpy array") : forest.result.treeFile, ".nii.gz", outputs);
  outputs.commit();
}
// The geometry of a volume given with the forest: the caller's spacing,
// origin and direction, or the forest's own grid when spacing is None.
ImageGeometry volumeGeometry(const NativeForest& forest, const Extent& e, const py::object& spacing,
                             const py::object& origin, const py::object& direction, const char* what)
{
  if (spacing.is_none())
  {
    const ImageGeometry& g = forest.result.geometry;
    if (g.size[0] != e.x || g.size[1] != e.y || g.size[2] != e.z)
      throw py::value_error(std::string(what) + " has " + std::to_string(e.x) + " x " + std::to_string(e.y) + " x " +
                            std::to_string(e.z) + " voxels, the forest's segmentation " + std::to_string(g.size[0]) +
                            " x " + std::to_string(g.size[1]) + " x " + std::to_string(g.size[2]) +
                            ": give its spacing (and origin, direction) to place the forest in it");
    return g;
  }
  return geometryOf(e, readTriple(spacing, "spacing", true),
                    origin.is_none() ? std::array<double, 3>{{0, 0, 0}} : readTriple(origin, "origin", false),
                    readDirection(direction));
}

py::dict territories(const py::array& tissue, const NativeForest& forest, const std::string& system,
                     const py::object& spacing, const py::object& origin, const py::object& direction,
                     const std::string& axesName, const py::object& transform, double minInside,
                     const std::vector<long>& cut, unsigned threads, bool distance)
{
  const Axes axes = parseAxes(axesName);
  const Extent e = extentOf(tissue, axes, "tissue");
  const ImageGeometry geometry = volumeGeometry(forest, e, spacing, origin, direction, "tissue");
  if (!(minInside >= 0.0 && minInside <= 100.0))
    throw py::value_error("min_inside must be a percentage from 0 to 100");
  TerritoriesCommand::Options options;
  options.tissue = "tissue array";
  options.tree = "forest";
  options.system = system;
  options.minInsidePercent = minInside;
  options.cut = cut;
  options.threads = threads;
  options.wantDistance = distance;
  Affine registration;
  const bool hasRegistration = !transform.is_none();
  if (hasRegistration)
  {
    py::array_t<double, py::array::c_style | py::array::forcecast> m =
      py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(transform);
    if (!m || m.ndim() != 2 || m.shape(0) != 4 || m.shape(1) != 4)
      throw py::value_error("transform must be a 4 x 4 matrix (physical mm of the forest's image to the tissue's)");
    for (int i = 0; i < 16; ++i)
    {
      registration.m[i / 4][i % 4] = m.data()[i];
      if (!std::isfinite(registration.m[i / 4][i % 4]))
        throw py::value_error("transform must hold finite numbers");
    }
  }
  LibraryBridge::Descriptor mask = LibraryBridge::makeDescriptor(geometry, ZORV_PIC_UNSIGNED_INT, 8);
  readMask(tissue, axes, "tissue", static_cast<std::uint8_t*>(mask->data));

  std::vector<std::uint16_t> ids;
  std::vector<float> distances;
  std::vector<std::uint8_t> cutMask;
  TerritoriesCommand::Result result;
  std::string table;
  {
    py::gil_scoped_release released;
    Progress progress(false);
    StageTimes times;
    TerritoriesCommand::computeInMemory(
      options, forest.result.trees, forest.result.geometry, hasRegistration ? &registration : nullptr,
      std::move(mask), geometry, progress, times, [&](const TerritoriesCommand::Volumes& v) {
        ids.assign(v.ids, v.ids + e.count());
        if (v.distance)
          distances.assign(v.distance, v.distance + e.count());
        cutMask = v.cutMask;
        result = v.result;
      });
    table = TerritoriesCommand::tableOf(options, result);
  }
  py::dict d;
  d["ids"] = volumeFromVector(std::move(ids), e, axes);
  d["distance"] = distance ? py::object(volumeFromVector(std::move(distances), e, axes)) : py::object(py::none());
  d["cut_mask"] = cut.empty() ? py::object(py::none()) : py::object(volumeFromVector(std::move(cutMask), e, axes));
  d["table_csv"] = table;
  d["tissue_voxels"] = result.tissueVoxels;
  d["voxel_ml"] = result.voxelMl;
  d["samples"] = result.samples;
  d["samples_inside"] = result.samplesInside;
  return d;
}

py::array relabel(const py::array& ids, const NativeForest& forest, const std::string& by,
                  const std::string& axesName)
{
  const Axes axes = parseAxes(axesName);
  const Extent e = extentOf(ids, axes, "ids");
  RelabelCommand::checkRule(by);
  std::vector<std::int32_t> values(e.count());
  readLabels(ids, axes, "ids", values.data());
  ImageGeometry geometry;
  geometry.size = {e.x, e.y, e.z};
  LibraryBridge::Descriptor pic = LibraryBridge::makeDescriptor(geometry, ZORV_PIC_UNSIGNED_INT, 16);
  auto* voxels = static_cast<std::uint16_t*>(pic->data);
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    if (values[i] > 65535)
      throw py::value_error("ids is not a vessel-ID volume: it holds the value " + std::to_string(values[i]));
    voxels[i] = static_cast<std::uint16_t>(values[i]);
  }
  std::vector<std::int32_t>().swap(values);
  {
    py::gil_scoped_release released;
    RelabelCommand::relabelInMemory(forest.result.trees, by, pic.get(), "ids", "forest");
  }
  std::vector<std::uint16_t> out(voxels, voxels + e.count());
  return volumeFromVector(std::move(out), e, axes);
}
} // namespace

PYBIND11_MODULE(_ramulus, m)
{
  m.doc() = "Native core of the ramulus package; use the functions of `ramulus` itself.";
  m.def("skeletonize", &skeletonize, py::arg("mask"), py::arg("spacing"), py::arg("axes"),
        py::arg("many_neighbours_first"));
  // Tool errors are bad input: ValueError with the tool's text.
  py::register_exception<UserError>(m, "RamulusError", PyExc_ValueError);

  py::class_<NativeForest, std::shared_ptr<NativeForest>>(m, "NativeForest")
    .def("vessels", &vesselsOf)
    .def("trees", &treesOf)
    .def("skeleton", [](const NativeForest& f) {
      std::vector<std::uint8_t> copy(f.skeleton.begin(), f.skeleton.end());
      return volumeFromVector(std::move(copy), f.extent, f.axes);
    })
    .def("geometry", [](const NativeForest& f) {
      const ImageGeometry& g = f.result.geometry;
      return py::make_tuple(py::make_tuple(g.spacing[0], g.spacing[1], g.spacing[2]),
                            py::make_tuple(g.origin[0], g.origin[1], g.origin[2]),
                            std::vector<double>(g.direction.begin(), g.direction.end()),
                            py::make_tuple(g.size[0], g.size[1], g.size[2]));
    })
    .def("write", &writeForestFiles, py::arg("folder"))
    .def("write_graphml", [](const NativeForest& f, const std::string& path) {
      FlatTreeWriters::writeGraphMl(f.result.tree, path);
    });
  m.def("analyze", &analyze, py::arg("volume"), py::arg("spacing"), py::arg("origin"), py::arg("direction"),
        py::arg("axes"), py::arg("settings"));
  m.def("territories", &territories, py::arg("tissue"), py::arg("forest"), py::arg("system"), py::arg("spacing"),
        py::arg("origin"), py::arg("direction"), py::arg("axes"), py::arg("transform"), py::arg("min_inside"),
        py::arg("cut"), py::arg("threads"), py::arg("distance"));
  m.def("relabel", &relabel, py::arg("ids"), py::arg("forest"), py::arg("by"), py::arg("axes"));
  m.def("phantom", &makePhantom, py::arg("size"), py::arg("seed"), py::arg("trees"), py::arg("spacing"),
        py::arg("tissue"), py::arg("axes"), py::arg("degradations"));
}
