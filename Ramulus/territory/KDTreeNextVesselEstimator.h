#ifndef RAMULUS_TERRITORY_KDTREENEXTVESSELESTIMATOR_H
#define RAMULUS_TERRITORY_KDTREENEXTVESSELESTIMATOR_H

/// \file
/// \class KDTreeNextVesselEstimator
/// Exact nearest-sample search with a kd-tree of the ANN library.
///
/// Method: the sample positions are copied once per list into an ANN point
/// array (doubles) and organised in an `ANNkd_tree` with bucket size 1 and the
/// split rule ANN_KD_SUGGEST, ANN's sliding-midpoint rule
///   [AM98] S. Arya, D. M. Mount, N. S. Netanyahu, R. Silverman, A. Y. Wu,
///          "An optimal algorithm for approximate nearest neighbor searching in
///          fixed dimensions", J. ACM 45(6):891-923, 1998;
///   [MM99] S. Maneewongvatana, D. M. Mount, "It's okay to be skinny, if your
///          friends are fat", 4th CGC Workshop on Computational Geometry, 1999.
/// Each query is one `annkSearch` with error bound 0, i.e. an exact search,
/// for the k = min(3, list size) nearest samples by squared Euclidean
/// distance. Of the returned samples the nearest wins and, among several at
/// exactly the same distance, the one listed first (lowest point index). The
/// extra neighbours serve only this tie-break: when more than three samples
/// share the nearest distance, the search decides which three are seen, and
/// the earliest of those wins.
///
/// Positions are compared in the units they come in; the estimator does no
/// scaling. A sample's diameter plays no part.
///
/// Query with a non-finite position: a position with a NaN coordinate (or an
/// infinite one) has no nearest sample. The element then receives vessel id 0
/// (the id of background in vessel-ID volumes) and a NaN distance; no index
/// outside the sample table is ever read.
///
/// Ownership: the list given to setVesselElementList stays the caller's; the
/// estimator keeps its pointer for getVesselElementList but copies positions
/// and ids, so queries never read the list. The distance measure is owned and
/// deleted by the destructor. Copying is disabled (the ANN structures are
/// owned).
///
/// Allocation: the query point and the result buffers are allocated once per
/// list and reused, so a query allocates nothing of ours. (ANN's annkSearch
/// itself allocates and frees a small candidate heap inside every search;
/// its public interface offers no way to reuse one.)
///
/// Error policy: setDistanceMeasure and setVesselElementList refuse bad
/// arguments with std::runtime_error (messages quoted in the .cpp) and leave
/// the estimator unchanged; estimateNextVessel must only be called after a
/// successful setVesselElementList and checks nothing.
///
/// Threading: ANN searches through process-wide state of the ANN library, so
/// no two searches (of any estimator) may run at the same time.
///
/// ANN's own types stay out of this header: its point types are plain double
/// arrays and the tree is forward-declared, so callers need no ANN headers.

#include "RamulusExport.h"
#include "territory/AbstractNextVesselEstimator.h"

#include <list>
#include <vector>

class ANNkd_tree;

class RAMULUS_EXPORT KDTreeNextVesselEstimator : public AbstractNextVesselEstimator
{
public:
  /// An empty estimator: no list, no measure, no search structure.
  KDTreeNextVesselEstimator();

  KDTreeNextVesselEstimator(const KDTreeNextVesselEstimator&) = delete;
  KDTreeNextVesselEstimator& operator=(const KDTreeNextVesselEstimator&) = delete;

  /// The measure stored last, or null. Stays owned by the estimator.
  AbstractDistanceMeasure* getDistanceMeasure() override;

  /// Releases the ANN structures and deletes the measure; the list is not
  /// touched.
  ~KDTreeNextVesselEstimator() override;

  /// Stores `measure` and owns it from now on. Null is refused. A measure
  /// stored before is not deleted here.
  void setDistanceMeasure(AbstractDistanceMeasure* measure) override;

  /// (Re)builds the kd-tree over `theList` (copied; the list stays the
  /// caller's and is never freed here). Null and empty lists are refused, and
  /// so is a list with a NaN or infinite sample coordinate.
  void setVesselElementList(std::list<VesselElementID>* theList) override;

  /// The list given last, or null.
  std::list<VesselElementID>* getVesselElementList() override;

  /// Nearest sample to element.getPosition(): writes its vessel id and the
  /// Euclidean distance (computed in double, narrowed to float).
  TissueElement& estimateNextVessel(TissueElement& element) override;

private:
  void releaseSearchStructure();

  std::list<VesselElementID>* elementList;
  AbstractDistanceMeasure* distanceMeasure;
  std::vector<unsigned short> vesselIds; ///< vesselId of the sample behind each point index
  bool annInitialized;
  int k;
  int dimension;
  double** dataPoints;        ///< ANN point array: one (x, y, z) per sample, list order
  double* queryPoint;         ///< ANN point, scratch for queries
  int* neighbourIndices;      ///< k point indices of the last query
  double* neighbourDistances; ///< k squared distances of the last query
  ANNkd_tree* kdTree;
};

#endif
