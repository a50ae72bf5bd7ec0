#include "SurfaceBenchValidation.h"

// VTK's thread pool first: its TBB backend's headers declare a function named
// like Qt's `emit` keyword macro.
#include <vtkSMPThreadLocalObject.h>
#include <vtkSMPTools.h>

#include "SurfaceBenchFiles.h"
#include "SurfaceBenchTriangleIndex.h"

#include <zeblog.h>
#include <zorvIOUtil.h>
#include <zorvImage.h>
#include <zorvPointLocator.h>
#include <zorvSurface.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <vtkCellLocator.h>
#include <vtkDelaunay2D.h>
#include <vtkGenericCell.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <limits>
#include <new>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace surfacebench
{

const char* const WarningTitle = "Warning";
const char* const OutOfMemoryReason = "out of memory";

namespace
{

const char* const NoFoldersText = "No valid input Folders were found. Please select a valid Folder!";
const char* const NoMappingText =
  "mapping.csv not found! Please select the correct data folder containing the mapping.csv file and data sets, "
  "e.g. Stereo_SD_d_all.";

#define SB_LOG(level) zeblog::PseudoStream(level, __FILE__, __LINE__, __func__)

QString toQString(const std::string& text)
{
  return QString::fromLocal8Bit(text.c_str());
}

std::string toStdString(const QString& text)
{
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Directories only, no symbolic links, without "." and "..", in the file
// system's order.
QStringList subDirectories(const QDir& dir)
{
  return dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
}

bool isDirectoryPath(const std::string& path)
{
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool canOpen(const std::string& path)
{
  if (isDirectoryPath(path))
    return false;
  std::ifstream in(path);
  return static_cast<bool>(in);
}

// Silences VTK's warning output for the lifetime of the object.
class QuietVtk
{
public:
  QuietVtk() : m_Previous(vtkObject::GetGlobalWarningDisplay()) { vtkObject::GlobalWarningDisplayOff(); }
  ~QuietVtk() { vtkObject::SetGlobalWarningDisplay(m_Previous); }

private:
  int m_Previous;
};

} // namespace

SurfaceBenchValidation::SurfaceBenchValidation(zorv::DataStorage::Pointer storage, WarningSink warn,
                                               zorv::ProgressBar* progressBar,
                                               zorv::RenderingManager* renderingManager)
  : m_Storage(storage),
    m_Warn(std::move(warn)),
    m_ProgressBar(progressBar ? progressBar : zorv::ProgressBar::GetInstance()),
    m_RenderingManager(renderingManager ? renderingManager : zorv::RenderingManager::GetInstance())
{
}

const std::vector<std::string>& SurfaceBenchValidation::criterionFolders()
{
  static const std::vector<std::string> names{"Stereo_SD_d_all",   "Stereo_SD_d_distance", "Stereo_SD_d_angle",
                                              "Stereo_SD_d_smoke", "Stereo_SD_d_blood",    "Stereo_SD_d_complete"};
  return names;
}

bool SurfaceBenchValidation::isValidFolderName(const std::string& name)
{
  const std::vector<std::string>& names = criterionFolders();
  return std::find(names.begin(), names.end(), name) != names.end();
}

namespace
{
// The mask pixel of (u, v) under the documented convention: column u, row v
// from the first stored row, first channel; truncated towards zero; NaN
// outside the image or without a mask.
double maskValue(const zorv::Image* mask, float u, float v)
{
  if (!mask)
    return std::nan("");
  const double iu = std::trunc(static_cast<double>(u));
  const double iv = std::trunc(static_cast<double>(v));
  // Outside every image: keeps the conversion to an index well defined.
  if (!(iu >= -1.0 && iu <= 2147483647.0 && iv >= -1.0 && iv <= 2147483647.0))
    return std::nan("");
  zorv::Image::IndexType index;
  index[0] = static_cast<zorv::Image::IndexType::IndexValueType>(iu);
  index[1] = static_cast<zorv::Image::IndexType::IndexValueType>(iv);
  index[2] = 0;
  return mask->GetPixelValueByIndex(index, 0);
}
} // namespace

bool keepsRecord(const zorv::Image* mask, const XyzRecord& record)
{
  if (record.x == 0 && record.y == 0 && record.z == 0)
    return false;
  return maskValue(mask, record.u, record.v) == 0;
}

namespace
{
// Interleaves the low 21 bits of x and y.
std::uint64_t mortonKey(std::uint32_t x, std::uint32_t y)
{
  std::uint64_t key = 0;
  for (int bit = 20; bit >= 0; --bit)
    key = (key << 2) | (static_cast<std::uint64_t>((x >> bit) & 1U) << 1) | ((y >> bit) & 1U);
  return key;
}

using Coordinates = std::vector<std::array<double, 3>>;

// The points of time step 0, in ascending id order; empty for null.
Coordinates coordinatesOf(const zorv::PointSet* points)
{
  Coordinates coordinates;
  if (!points)
    return coordinates;
  coordinates.reserve(static_cast<std::size_t>(points->GetSize(0)));
  for (const auto& point : points->GetPoints(0))
    coordinates.push_back({point.second[0], point.second[1], point.second[2]});
  return coordinates;
}

// Indices of the points sorted along a Morton curve over their x-y box;
// points of equal key keep their order.
std::vector<std::size_t> mortonOrder(const Coordinates& points)
{
  double bounds[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < points.size(); ++i)
    for (int axis = 0; axis < 2; ++axis)
    {
      if (i == 0 || points[i][axis] < bounds[2 * axis])
        bounds[2 * axis] = points[i][axis];
      if (i == 0 || points[i][axis] > bounds[2 * axis + 1])
        bounds[2 * axis + 1] = points[i][axis];
    }
  const double scale = (1U << 21) - 1;
  const double sx = bounds[1] > bounds[0] ? scale / (bounds[1] - bounds[0]) : 0;
  const double sy = bounds[3] > bounds[2] ? scale / (bounds[3] - bounds[2]) : 0;
  std::vector<std::pair<std::uint64_t, std::size_t>> keyed(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    keyed[i] = {mortonKey(static_cast<std::uint32_t>((points[i][0] - bounds[0]) * sx),
                          static_cast<std::uint32_t>((points[i][1] - bounds[2]) * sy)),
                i};
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> order(points.size());
  for (std::size_t i = 0; i < keyed.size(); ++i)
    order[i] = keyed[i].second;
  return order;
}

// True when the (x, y) projections of the points, taken in the given order,
// do not all lie on one line. Such input has no triangulation, and
// vtkDelaunay2D fails on it (reporting errors and leaking its working
// memory), so it is not handed over.
bool spansAnArea(const Coordinates& points, const std::vector<std::size_t>& order)
{
  if (order.size() < 3)
    return false;
  const std::array<double, 3>& a = points[order[0]];
  std::size_t i = 1;
  while (i < order.size() && points[order[i]][0] == a[0] && points[order[i]][1] == a[1])
    ++i;
  if (i == order.size())
    return false;
  const std::array<double, 3>& b = points[order[i]];
  for (std::size_t k = i + 1; k < order.size(); ++k)
  {
    const std::array<double, 3>& c = points[order[k]];
    if ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) != 0)
      return true;
  }
  return false;
}

// The queries of a point set in Morton order; empty when there is nothing
// to measure.
struct Queries
{
  vtkPolyData* polyData = nullptr;
  Coordinates points;
  std::vector<std::size_t> order;
};

Queries prepareQueries(const zorv::Surface* surface, const zorv::PointSet* points)
{
  Queries q;
  vtkPolyData* polyData = surface ? surface->GetVtkPolyData(0) : nullptr;
  if (!polyData || polyData->GetNumberOfCells() == 0 || !points || points->GetSize(0) == 0)
    return q;
  q.polyData = polyData;
  q.points = coordinatesOf(points);
  // Neighbouring queries one after another (Morton order in x-y) keep the
  // search structure's cells in the cache; results go back to their own
  // places.
  q.order = mortonOrder(q.points);
  // The cell structure and the bounds are made here, once: afterwards
  // reading cells into a worker's own vtkGenericCell is thread-safe.
  q.polyData->BuildCells();
  double bounds[6];
  q.polyData->GetBounds(bounds);
  return q;
}

unsigned int workerCount(unsigned int threads, std::size_t queries, std::size_t perWorker)
{
  if (threads == 0)
  {
    const unsigned int hardware = std::max(1U, std::thread::hardware_concurrency());
    threads = static_cast<unsigned int>(std::min<std::size_t>(hardware, std::max<std::size_t>(1, queries / perWorker)));
  }
  return static_cast<unsigned int>(std::min<std::size_t>(std::max(1U, threads), queries));
}

// Runs measure(begin, end) over the positions [0, count) of the Morton
// order in `workers` slices of equal size, one slice a task on VTK's thread
// pool (under its sequential backend all on the calling thread). All slices
// have finished on return.
template <typename Functor>
void forEachSlice(std::size_t count, unsigned int workers, Functor& measure)
{
  struct Slices
  {
    std::size_t count;
    std::size_t workers;
    Functor& measure;
    void operator()(vtkIdType first, vtkIdType last)
    {
      for (auto w = static_cast<std::size_t>(first); w < static_cast<std::size_t>(last); ++w)
        measure(static_cast<vtkIdType>(count * w / workers), static_cast<vtkIdType>(count * (w + 1) / workers));
    }
  } slices{count, workers, measure};
  vtkSMPTools::For(0, static_cast<vtkIdType>(workers), 1, slices);
}
} // namespace

std::vector<double> squaredDistancesWithCellLocators(const zorv::Surface* surface, const zorv::PointSet* points,
                                                     unsigned int threads)
{
  const Queries q = prepareQueries(surface, points);
  std::vector<double> squared(q.points.size(), 0.0);
  if (q.points.empty())
    return squared;
  // About 20000 queries per worker at least: below that a worker costs more
  // (locator build) than it saves.
  threads = workerCount(threads, q.points.size(), 20000);
  // vtkCellLocator queries are not thread-safe: every thread builds and
  // queries a locator of its own over the shared polygon data.
  vtkSMPThreadLocalObject<vtkCellLocator> locators;
  vtkSMPThreadLocalObject<vtkGenericCell> cells;
  auto measure = [&q, &squared, &locators, &cells](vtkIdType begin, vtkIdType end) {
    vtkCellLocator* locator = locators.Local();
    if (!locator->GetDataSet())
    {
      locator->SetDataSet(q.polyData);
      locator->CacheCellBoundsOn();
      locator->BuildLocator();
    }
    vtkGenericCell* cell = cells.Local();
    for (vtkIdType i = begin; i < end; ++i)
    {
      double closest[3];
      vtkIdType cellId = -1;
      int subId = 0;
      double dist2 = 0;
      const std::size_t n = q.order[static_cast<std::size_t>(i)];
      locator->FindClosestPoint(q.points[n].data(), closest, cell, cellId, subId, dist2);
      squared[n] = dist2;
    }
  };
  forEachSlice(q.points.size(), threads, measure);
  return squared;
}

std::vector<double> squaredDistancesToSurface(const zorv::Surface* surface, const zorv::PointSet* points,
                                              unsigned int threads)
{
  const Queries q = prepareQueries(surface, points);
  if (q.points.empty())
    return {};
  const std::unique_ptr<TriangleIndex> index = TriangleIndex::build(q.polyData);
  if (!index)
    return squaredDistancesWithCellLocators(surface, points, threads);
  std::vector<double> squared(q.points.size(), 0.0);
  // One shared index: a worker costs only its scratch memory.
  threads = workerCount(threads, q.points.size(), 2000);
  auto measure = [&q, &squared, &index](vtkIdType begin, vtkIdType end) {
    TriangleIndex::Scratch scratch(*index);
    for (vtkIdType i = begin; i < end; ++i)
    {
      const std::size_t n = q.order[static_cast<std::size_t>(i)];
      squared[n] = index->squaredDistance(q.points[n].data(), scratch);
    }
  };
  forEachSlice(q.points.size(), threads, measure);
  return squared;
}

zorv::Surface::Pointer triangulateReconstruction(const zorv::PointSet* points)
{
  const Coordinates coordinates = coordinatesOf(points);
  const std::vector<std::size_t> order = mortonOrder(coordinates);
  vtkNew<vtkPoints> vtkpoints;
  vtkpoints->SetDataTypeToDouble();
  for (std::size_t i : order)
    vtkpoints->InsertNextPoint(coordinates[i].data());
  vtkNew<vtkPolyData> cloud;
  cloud->SetPoints(vtkpoints);
  vtkSmartPointer<vtkPolyData> triangles = vtkSmartPointer<vtkPolyData>::New();
  if (spansAnArea(coordinates, order))
  {
    vtkNew<vtkDelaunay2D> delaunay;
    delaunay->SetInputData(cloud);
    {
      QuietVtk quiet;
      delaunay->Update();
    }
    triangles->ShallowCopy(delaunay->GetOutput());
  }
  else
    triangles->ShallowCopy(cloud);
  zorv::Surface::Pointer surface = zorv::Surface::New();
  surface->SetVtkPolyData(triangles);
  return surface;
}

float SurfaceBenchValidation::checkCover(zorv::PointSet::Pointer CT_decimated, zorv::PointSet::Pointer reconstr_pointset)
{
  const int c = CT_decimated ? CT_decimated->GetSize(0) : 0;
  if (c == 0)
    return 0.0f;
  zorv::PointLocator::Pointer locator = zorv::PointLocator::New();
  locator->SetPoints(CT_decimated);
  std::unordered_set<zorv::PointLocator::IdType> covered;
  if (reconstr_pointset)
  {
    for (const auto& entry : reconstr_pointset->GetPoints(0))
    {
      zorv::PointLocator::IdType id = -1;
      zorv::PointLocator::DistanceType distance = 0;
      if (locator->FindClosestPointAndDistance(entry.second, &id, &distance) && distance < 100)
        covered.insert(id);
    }
  }
  return static_cast<float>(covered.size()) * 100.0f / static_cast<float>(c);
}

zorv::DataNode::Pointer SurfaceBenchValidation::getOrCreateNode(const std::string& name, zorv::BaseData* data)
{
  if (!m_Storage)
    return nullptr;
  zorv::DataNode::Pointer node = m_Storage->GetNamedNode(name);
  if (node)
  {
    node->SetData(data);
    return node;
  }
  node = zorv::DataNode::New();
  node->SetData(data);
  node->SetName(name);
  node->SetBoolProperty("binary", false);
  m_Storage->Add(node);
  return node;
}

ValidationOutcome SurfaceBenchValidation::run(const ValidationInputs& inputs)
{
  ValidationOutcome outcome;
  outcome.reconstructionFolder = inputs.reconstructionFolder;
  outcome.referenceFolder = inputs.referenceFolder;

  // Criterion folders.
  std::vector<std::string> folders;
  unsigned int steps = 0;
  std::string base = inputs.referenceFolder;
  if (!inputs.referenceFolder.empty())
  {
    QDir dir(toQString(inputs.referenceFolder));
    const std::string ownName = toStdString(dir.dirName());
    if (isValidFolderName(ownName))
    {
      folders.push_back(ownName);
      steps = static_cast<unsigned int>(subDirectories(dir).size());
      QDir parent(dir);
      if (parent.cdUp())
        base = toStdString(parent.path());
      else
        base = toStdString(QFileInfo(dir.absolutePath()).path());
    }
    else
    {
      for (const QString& name : subDirectories(dir))
      {
        const std::string folder = toStdString(name);
        if (!isValidFolderName(folder))
          continue;
        folders.push_back(folder);
        steps += static_cast<unsigned int>(subDirectories(QDir(dir.filePath(name))).size());
      }
    }
  }
  outcome.referenceFolder = base;
  outcome.steps = steps;
  m_ProgressBar->AddStepsToDo(steps);

  if (folders.empty())
  {
    if (m_Warn)
      m_Warn(WarningTitle, NoFoldersText);
    return outcome;
  }
  outcome.foundFolders = true;

  SB_LOG(0) << "Found " << folders.size() << " valid folders with " << steps << " reconstructions.";

  for (const std::string& F : folders)
  {
    FolderResult folderResult;
    folderResult.name = F;
    const std::string folderPath = base + "//" + F;
    folderResult.resultFile = folderPath + "//results_" + F + ".csv";

    // The folder's text collects what the run appends to the result file;
    // it reaches the file as a whole at the end of the folder.
    std::ostringstream results;
    writeResultHeader(results);

    const std::string mappingPath = folderPath + "//mapping.csv";
    // A folder of that name cannot be opened as a file.
    std::ifstream mapping;
    if (!isDirectoryPath(mappingPath))
      mapping.open(mappingPath);
    if (!mapping.is_open())
    {
      SB_LOG(2) << "Path wrong: " << mappingPath << " cannot be found";
      if (m_Warn)
        m_Warn(WarningTitle, NoMappingText);
    }
    else
    {
      folderResult.mappingFound = true;
      const MappingParse parsed = parseMapping(mapping, F);
      for (const MappingEntry& entry : parsed.entries)
      {
        m_ProgressBar->Progress(1);
        DataSetReport report;
        report.name = entry.name;
        report.id = entry.id;
        report.idInternal = entry.idInternal;
        if (!isSafeDataSetName(entry.name))
        {
          SB_LOG(2) << "Data set name " << entry.name << " in " << mappingPath
                    << " is refused: a name must not hold a path separator or be \"..\"";
          report.skipReason = "the name is refused (it holds a path separator or is \"..\")";
          folderResult.dataSets.push_back(std::move(report));
          continue;
        }
        ValidationRecord record;
        bool validated = false;
        try
        {
          validated = processDataSet(base, inputs, F, entry, record, outcome.reconstruction, report);
        }
        catch (const std::bad_alloc&)
        {
          SB_LOG(2) << "Out of memory while validating " << entry.name << ": the data set is skipped";
          report = DataSetReport{};
          report.name = entry.name;
          report.id = entry.id;
          report.idInternal = entry.idInternal;
          report.skipReason = OutOfMemoryReason;
          validated = false;
        }
        report.validated = validated;
        if (validated)
        {
          writeResultRow(results, record);
          folderResult.records.push_back(record);
        }
        folderResult.dataSets.push_back(std::move(report));
      }
      if (!parsed.complete)
        SB_LOG(2) << "Incomplete data-set entry in " << mappingPath << " is ignored";

      if (!folderResult.records.empty())
        results << overallStatistics(folderResult.records, F) << "\n";
    }

    std::string error;
    const auto waiting = [this, &folderResult]() {
      const std::string text = "Waiting for another run writing " + folderResult.resultFile;
      if (m_Notice)
        m_Notice(text);
      else
        SB_LOG(1) << text;
    };
    folderResult.resultWritten = appendWhole(folderPath, folderResult.resultFile, results.str(), waiting, error);
    if (!folderResult.resultWritten)
    {
      folderResult.resultError = error;
      SB_LOG(2) << "Result file " << folderResult.resultFile << " cannot be written: " << error;
    }
    outcome.folders.push_back(std::move(folderResult));
  }

  m_ProgressBar->Progress(10000);
  return outcome;
}

bool SurfaceBenchValidation::processDataSet(const std::string& base, const ValidationInputs& inputs,
                                            const std::string& F, const MappingEntry& entry,
                                            ValidationRecord& record, zorv::PointSet::Pointer& reconstruction,
                                            DataSetReport& report)
{
  const std::string& N = entry.name;
  const std::string& E = inputs.reconstructionFolder;

  // Reconstruction file: with the reference data first, then below E (only
  // when a reconstruction folder was given).
  std::vector<std::string> candidates{base + "//" + F + "//" + N + "//" + N + "_result.xyz"};
  if (!E.empty())
  {
    candidates.push_back(E + "//" + F + "//" + N + "//" + N + "_result.xyz");
    candidates.push_back(E + "//" + F + "//" + N + "_result.xyz");
    candidates.push_back(E + "//" + N + "_result.xyz");
  }
  std::string xyzPath;
  for (const std::string& candidate : candidates)
    if (canOpen(candidate))
    {
      xyzPath = candidate;
      break;
    }
  if (xyzPath.empty())
  {
    SB_LOG(0) << N << "_result.xyz cannot be found";
    report.skipReason = N + "_result.xyz cannot be found";
    return false;
  }
  report.reconstructionFile = xyzPath;

  const std::string maskPath =
    base + "//" + F + "//" + N + "//" + N + (inputs.rectified ? "_MASK_REC_eval.png" : "_MASK_eval.png");
  std::string maskError;
  zorv::Image::Pointer mask = zorv::IOUtil::LoadImage(maskPath, &maskError);
  if (!mask)
    SB_LOG(2) << "Mask " << maskPath << " cannot be loaded: every point of " << N << " is excluded";

  // The points, streamed from the file: only the kept ones are held.
  zorv::PointSet::Pointer points = zorv::PointSet::New();
  int k = 0;
  bool overLimit = false;
  {
    std::ifstream xyz(xyzPath, std::ios::binary);
    report.reading = readXyz(xyz, [&](const XyzRecord& r) {
      if (!keepsRecord(mask, r))
        return true;
      if (static_cast<std::uint64_t>(k) >= inputs.maxPoints || k == std::numeric_limits<int>::max())
      {
        overLimit = true;
        return false;
      }
      zorv::PointSet::PointType p;
      p[0] = r.x;
      p[1] = r.y;
      p[2] = r.z;
      points->SetPoint(k++, p);
      return true;
    });
  }
  report.pointsKept = static_cast<std::uint64_t>(k);
  if (report.reading.stop != XyzStop::EndOfText && !overLimit)
    SB_LOG(1) << xyzPath << " holds text that is not a number: reading stopped there";
  if (overLimit)
  {
    SB_LOG(2) << xyzPath << " holds more than " << inputs.maxPoints << " points: " << N << " is skipped";
    report.skipReason = "more than " + std::to_string(inputs.maxPoints) + " points (the limit per data set)";
    return false;
  }
  reconstruction = points;

  const std::string F_ID = F + "_" + std::to_string(entry.id);
  const std::string ctBase = base + "//" + F + "//" + F_ID + "//" + F_ID;
  zorv::Surface::Pointer surface = zorv::IOUtil::LoadSurface(ctBase + "_CT_cut.stl");
  zorv::PointSet::Pointer coveragePoints = zorv::IOUtil::LoadPointSet(ctBase + "_CT_cut_coverage.mps");
  if (!surface)
  {
    report.skipReason = "the CT surface " + ctBase + "_CT_cut.stl cannot be loaded (missing, or no triangles)";
    return false;
  }
  if (reconstruction->GetSize(0) <= 2)
  {
    if (!mask)
      report.skipReason = "the mask " + maskPath + " cannot be loaded (" + maskError + ")";
    else
      report.skipReason = std::to_string(reconstruction->GetSize(0)) + " point(s) left after the mask (3 needed)";
    return false;
  }

  std::vector<double> squared = squaredDistancesToSurface(surface, reconstruction);
  record = computeDistanceStatistics(squared);
  record.id = entry.id;
  record.idInternal = entry.idInternal;
  record.coverage = coveragePoints ? checkCover(coveragePoints, points) : 0.0f;
  if (!coveragePoints)
    report.notes.push_back("coverage 0: the coverage points " + ctBase +
                           "_CT_cut_coverage.mps cannot be loaded (missing or broken)");
  if (inputs.keepDetails)
  {
    report.points = points;
    report.reference = surface;
    report.squaredDistances = std::move(squared);
  }

  display(base, inputs, F, N, surface, reconstruction, report);
  return true;
}

void SurfaceBenchValidation::display(const std::string& base, const ValidationInputs& inputs, const std::string& F,
                                     const std::string& N, zorv::Surface* reference,
                                     const zorv::PointSet* reconstruction, DataSetReport& report)
{
  zorv::Surface::Pointer triangulated = triangulateReconstruction(reconstruction);

  if (zorv::DataNode::Pointer node = getOrCreateNode(N + "_reference", reference))
  {
    node->SetOpacity(0.7f);
    node->SetVisibility(false);
  }
  if (zorv::DataNode::Pointer node = getOrCreateNode(N + "_reconstruction", triangulated))
  {
    node->SetColor(1.0f, 0.2f, 0.6f);
    node->SetVisibility(false);
  }
  m_RenderingManager->InitializeViews(triangulated->GetGeometry(0));

  if (inputs.saveSurfaces)
  {
    const std::string path = base + "//" + F + "//" + N + "//" + N + "_SURFACE.stl";
    std::string error;
    const bool saved = replaceWhole(base + "//" + F, path,
                                    [&triangulated](const std::string& temporary) {
                                      return zorv::IOUtil::SaveSurface(triangulated, temporary);
                                    },
                                    error);
    if (!saved)
    {
      SB_LOG(2) << "Surface " << path << " cannot be saved: " << error;
      report.notes.push_back("the surface " + path + " is not saved: " + error);
      report.surfaceNotSaved = true;
    }
  }

  const std::string bar(56, '!');
  SB_LOG(0) << bar;
  SB_LOG(0) << "Validation of " << N << "_result.xyz" << " is completed";
  SB_LOG(0) << bar;
}

} // namespace surfacebench
