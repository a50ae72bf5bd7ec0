#ifndef SURFACEBENCH_VALIDATION_H
#define SURFACEBENCH_VALIDATION_H

// The Surface Bench validation run, shared by the view's slot
// QzorvSurfaceBenchView::pushBtnValidate and the headless runner
// `surfacebench`, so that both execute the very same code.
//
// A run walks the criterion folders of the reference folder, reads each
// folder's mapping.csv, loads each data set's reconstruction (*_result.xyz),
// drops the points excluded by the evaluation mask, measures the distances
// to the CT reference surface and the coverage of the CT coverage points,
// appends rows and overall statistics to results_<folder>.csv, adds display
// nodes to the data storage and, when asked, saves the triangulated
// reconstruction as <data set>_SURFACE.stl.
//
// Conventions:
// - Mask pixel (u, v) is column u and row v counted from the first row stored
//   in the mask file, first channel; u and v are truncated towards zero. A
//   point whose pixel lies outside the mask image counts as excluded. A mask
//   that cannot be loaded excludes every point of its data set (logged, level
//   2), so that data set ends without a record.
// - The coverage limit 100 is compared with the point locator's squared
//   Euclidean distance, i.e. it means 10 mm.
// - A data-set name from mapping.csv that holds "/" or "\", or is "..", is
//   refused with a log line (level 2); the run goes on with the next entry.
// - The last record of a .xyz file is kept when its five numbers were read,
//   even if the file ends right after the last digit. A UTF-8 byte-order
//   mark at the start of mapping.csv or a .xyz file is ignored.
// - Result files: the text of a run for one criterion folder (header, rows,
//   overall statistics, exactly as they would be appended one by one) is
//   appended as a whole after the folder's last data set, under the folder's
//   advisory lock (SurfaceBenchFiles.h): a kill or a full disk loses that
//   text, never a part of it or anything earlier, and concurrent runs append
//   one after the other. A result file or saved surface that is a symbolic
//   link, or lies in a folder that leads out of the criterion folder, is not
//   written (logged, level 2).
// - Bounded memory: a .xyz file is streamed; at most `maxPoints` points are
//   kept per data set (more skip it); masks are held at their pixel size and
//   refused above zorv::MaxPngSampleBytes; running out of memory ends that
//   data set (logged, level 2) and the run goes on.
// - Everything the run skipped, and why, is in the outcome (DataSetReport).
//
// Ownership and threads: the run holds references to the data storage it is
// given and uses the progress bar and rendering manager it is given (by
// default the process-wide ones); it runs synchronously on the caller's
// thread (the GUI thread in the workbench) and calls the warning sink, the
// log and the toolkit there; the warning sink may block (a modal message
// box). Only the distance measurement of a large reconstruction fans out to
// worker threads (VTK's thread pool, vtkSMPTools), which read the shared
// search structure and write nothing but their own scratch memory and result
// slots, and have all finished before it returns.

#include "SurfaceBenchInput.h"
#include "SurfaceBenchStatistics.h"

#include <zorvDataNode.h>
#include <zorvDataStorage.h>
#include <zorvImage.h>
#include <zorvPointSet.h>
#include <zorvProgressBar.h>
#include <zorvRenderingManager.h>
#include <zorvSurface.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace surfacebench
{

/// What the view takes from its controls.
struct ValidationInputs
{
  std::string referenceFolder;      ///< text of lineEdit_2, as entered
  std::string reconstructionFolder; ///< text of lineEdit, as entered (may be empty)
  bool saveSurfaces = false;        ///< checkBox
  bool rectified = false;           ///< checkBox_rectified
  /// Most points kept of one data set; a data set with more is skipped.
  std::uint64_t maxPoints = DefaultMaxPoints;
  /// Keep, per validated data set, the measured points, the CT surface and
  /// the squared distances in the outcome (for pictures of the error).
  bool keepDetails = false;

  static constexpr std::uint64_t DefaultMaxPoints = 20000000;
};

/// Shows a warning: the view opens QMessageBox::warning(parent, title, text),
/// the runner prints it.
using WarningSink = std::function<void(const std::string& title, const std::string& text)>;

/// The title the run gives every warning.
extern const char* const WarningTitle;
/// DataSetReport::skipReason of a data set that ran out of memory.
extern const char* const OutOfMemoryReason;

/// What became of one mapping.csv entry.
struct DataSetReport
{
  std::string name;                ///< N
  int id = 0;
  int idInternal = 0;
  bool validated = false;          ///< its row was made
  std::string skipReason;          ///< why not, when not validated
  std::vector<std::string> notes;  ///< input problems of a validated data set (e.g. coverage 0)
  bool surfaceNotSaved = false;    ///< saving the surface was asked for and failed
  std::string reconstructionFile;  ///< the .xyz file read (empty when none was found)
  XyzReadSummary reading;          ///< how reading the .xyz file went
  std::uint64_t pointsKept = 0;    ///< points after the mask and the (0, 0, 0) test
  // With ValidationInputs::keepDetails, for a validated data set:
  zorv::PointSet::Pointer points;  ///< the measured points
  zorv::Surface::Pointer reference; ///< the CT surface
  std::vector<double> squaredDistances; ///< in point order
};

/// The records made in one criterion folder.
struct FolderResult
{
  std::string name;                     ///< criterion folder name
  std::string resultFile;               ///< B//F//results_F.csv
  bool mappingFound = false;
  bool resultWritten = false;           ///< this run's text reached the result file
  std::string resultError;              ///< why not, when not
  std::vector<ValidationRecord> records; ///< in processing order
  std::vector<DataSetReport> dataSets;  ///< every mapping entry, in order
};

/// What a run hands back.
struct ValidationOutcome
{
  bool foundFolders = false;         ///< false: the "No valid input Folders" warning was shown
  std::string referenceFolder;       ///< the base folder B (the parent when a criterion folder was chosen)
  std::string reconstructionFolder;  ///< E as taken from the inputs
  unsigned int steps = 0;            ///< progress steps announced (number of data-set folders)
  /// The point set of the data set processed last (the view's
  /// `reconstruction` member); null when no data set was processed.
  zorv::PointSet::Pointer reconstruction;
  std::vector<FolderResult> folders;  ///< in processing order
};

class SurfaceBenchValidation
{
public:
  /// `storage` receives the display nodes (null: nothing is displayed).
  /// `warn` may be empty (warnings are then dropped). A null progress bar or
  /// rendering manager selects the process-wide instance.
  SurfaceBenchValidation(zorv::DataStorage::Pointer storage, WarningSink warn,
                         zorv::ProgressBar* progressBar = nullptr,
                         zorv::RenderingManager* renderingManager = nullptr);

  /// Performs one validation run. The view afterwards sets its members from
  /// the outcome: referenceFolder, reconstructionFolder and reconstruction
  /// (only when the outcome's reconstruction is not null, so an earlier point
  /// set stays when nothing was processed).
  ValidationOutcome run(const ValidationInputs& inputs);

  /// Receives notices that need no answer (e.g. "waiting for another run
  /// writing ..."); by default they are logged (level 1).
  void setNoticeSink(std::function<void(const std::string&)> notice) { m_Notice = std::move(notice); }

  /// Finds the node of that name in the data storage and attaches `data` to
  /// it, or creates it (data attached, name set, bool property "binary"
  /// false) and adds it without parent. Null without a data storage.
  zorv::DataNode::Pointer getOrCreateNode(const std::string& name, zorv::BaseData* data);

  /// Coverage in percent: the share of the points of `CT_decimated` that are
  /// the nearest coverage point of some point of `reconstr_pointset` with a
  /// squared distance below 100. 0 when CT_decimated is null or empty.
  /// The view's slot checkCover calls this.
  static float checkCover(zorv::PointSet::Pointer CT_decimated, zorv::PointSet::Pointer reconstr_pointset);

  /// The six criterion folder names, in the order messages list them.
  static const std::vector<std::string>& criterionFolders();
  /// True for exactly the criterion folder names (case-sensitive).
  static bool isValidFolderName(const std::string& name);

private:
  bool processDataSet(const std::string& base, const ValidationInputs& inputs, const std::string& folder,
                      const MappingEntry& entry, ValidationRecord& record,
                      zorv::PointSet::Pointer& reconstruction, DataSetReport& report);
  void display(const std::string& base, const ValidationInputs& inputs, const std::string& folder,
               const std::string& name, zorv::Surface* reference, const zorv::PointSet* reconstruction,
               DataSetReport& report);

  zorv::DataStorage::Pointer m_Storage;
  WarningSink m_Warn;
  zorv::ProgressBar* m_ProgressBar;
  zorv::RenderingManager* m_RenderingManager;
  std::function<void(const std::string&)> m_Notice;
};

// ---- Building blocks of the run (exposed for tests and fuzzing) ----

// mapping.csv entries, data-set names and .xyz records: SurfaceBenchInput.h.

/// The run's point filter: true when a .xyz record is kept, i.e. its point
/// is not (0, 0, 0) and its mask pixel (see the conventions above) is 0. A
/// null mask, or a pixel outside the mask image, keeps nothing.
bool keepsRecord(const zorv::Image* mask, const XyzRecord& record);

/// Squared distance of every point of `points` (time step 0, ascending ids)
/// to the closest point on any cell of the surface's polygon data (time step
/// 0): the value vtkCellLocator::FindClosestPoint gives. Empty when either
/// is null or empty. The points are measured by `threads` workers (0: one
/// per processor core, at least 2000 points each) over one shared, read-only
/// TriangleIndex, in Morton order; a surface the index does not take (cells
/// other than well-shaped triangles) is measured with
/// squaredDistancesWithCellLocators. All workers have finished when the
/// function returns, and the result does not depend on their number.
std::vector<double> squaredDistancesToSurface(const zorv::Surface* surface, const zorv::PointSet* points,
                                              unsigned int threads = 0);

/// The same with vtkCellLocator::FindClosestPoint itself: every worker (0:
/// one per core, at least 20000 points each) builds a locator of its own.
std::vector<double> squaredDistancesWithCellLocators(const zorv::Surface* surface, const zorv::PointSet* points,
                                                     unsigned int threads = 0);

/// The displayed reconstruction surface: a vtkDelaunay2D (default settings)
/// triangulation of the points of time step 0, wrapped in a new surface.
/// The points are handed to the triangulation in the order of a Morton
/// curve over (x, y), which gives the same triangles (for points in general
/// position) many times faster than random order; the surface's point list
/// is in that order. Never null; no triangles for fewer than 3 points.
zorv::Surface::Pointer triangulateReconstruction(const zorv::PointSet* points);

} // namespace surfacebench

#endif
