#ifndef SURFACEBENCH_REPORT_H
#define SURFACEBENCH_REPORT_H

// Pictures of the error of a validation run (surfacebench --report DIR).
//
// Per validated data set N of criterion folder F, below DIR/F/:
// - N_distance.png: the reconstruction points coloured by their distance to
//   the CT surface (shown grey and translucent), with a colour bar in mm;
// - N_histogram.png: the histogram of the distances;
// - N_distances.vtp: the points with the point-data array "Distance" (mm,
//   float), readable by ParaView and CloudCompare;
// and DIR/index.md, one page with the statistics table of every folder, the
// skipped data sets and their reasons, and the pictures.
//
// The distances are those of the statistics: the square root, in single
// precision, of each point's squared distance. Pictures are rendered
// off screen with VTK; without a display (DISPLAY unset) an Xvfb server is
// started for them when one is installed.

#include <SurfaceBenchValidation.h>

#include <vtkLookupTable.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <vtkRenderer.h>

#include <string>
#include <vector>

namespace surfacebench
{

/// Distances in mm from squared distances (square root in single precision).
std::vector<float> distancesFromSquared(const std::vector<double>& squared);

/// The points (ids in order) with one vertex cell each and the point-data
/// array "Distance" (float, mm).
vtkSmartPointer<vtkPolyData> distanceCloud(const zorv::PointSet* points, const std::vector<float>& distances);

/// The colour map of the distances: blue at `minimum` through cyan, green and
/// yellow to red at `maximum` (and beyond).
vtkSmartPointer<vtkLookupTable> distanceColours(double minimum, double maximum);

/// Adds to `renderer` the reference surface (grey, translucent; may be
/// null), the points of `cloud` coloured by their "Distance" array on the
/// scale 0 to `maximum`, and a colour bar "Distance [mm]" at the right
/// (the last 2-D actor).
void addDistanceScene(vtkRenderer* renderer, vtkPolyData* cloud, vtkPolyData* reference, double maximum,
                      double pointSize);

struct ReportOutcome
{
  bool complete = true;              ///< every file was written
  std::vector<std::string> problems; ///< what was not, and why
  std::string page;                  ///< DIR/index.md
};

/// Writes the report of `outcome` (run with ValidationInputs::keepDetails)
/// into `dir` (created when missing).
ReportOutcome writeReport(const ValidationOutcome& outcome, const std::string& dir);

} // namespace surfacebench

#endif
