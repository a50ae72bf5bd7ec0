#ifndef RAMULUS_TERRITORY_SUPPLIEDTISSUECLASSIFIER_H
#define RAMULUS_TERRITORY_SUPPLIEDTISSUECLASSIFIER_H

/// \file
/// \class SuppliedTissueClassifier
/// Vascular territories: which vessel supplies each tissue voxel.
///
/// For every voxel of a tissue volume whose value is not BACKGROUND the
/// classifier finds the nearest centre-line sample of a vessel tree and
/// records that sample's vessel id in a new 16-bit vessel-ID volume and,
/// optionally, the distance in a new float distance volume. Background voxels
/// keep 0 in both. cutVolume then restricts the distance volume to the
/// territory of chosen vessels.
///
/// Geometry. Voxel (x, y, z) of the tissue volume stands at the position
/// (x * spacingX + originX, y * spacingY + originY, z * spacingZ + originZ)
/// (single precision, spacing and origin taken from the tissue accessor).
/// The centre-line samples are brought into that space by the vessel-element
/// transform M (4 x 4, row-major, identity by default): p' = M * (p, 1), only
/// the first three rows used, formed in double and narrowed to float.
/// Distances are Euclidean, in the units of that space. Ties between equally
/// near samples go to the sample listed first by the sampler. A tissue voxel
/// whose position is not finite (NaN or infinite spacing or origin) gets
/// vessel id 0 and a NaN distance; samples that the transform leaves with a
/// non-finite coordinate are refused by the estimator.
///
/// Pieces (strategy objects, all replaceable):
///   sampler    lists the tree's samples (default EntireVesselTreeSampler);
///   estimator  answers the nearest-sample queries (default
///              KDTreeNextVesselEstimator, an exact kd-tree search);
///   measure    a distance measure handed to the estimator (default
///              EuclideanDistanceMeasure); the kd-tree does not call it.
/// The sample list is built once per estimator: the first computeSuppliedTissue
/// samples and transforms the tree and hands the list to the estimator; later
/// calls reuse it, so a later change of sampler or transform has no effect
/// until a new estimator is installed.
///
/// Ownership.
///   - The tissue volume passed to the constructor is deleted by the
///     destructor while ownerOfTissueVolume is set (the default!).
///   - The vessel-ID and distance volumes are created by computeSuppliedTissue
///     and deleted when replaced by the next computation or by the destructor
///     while the matching owner flag is set (default set). A caller who keeps
///     a result volume beyond the next computation or the classifier's life
///     clears that flag first. The destructor deletes the distance volume
///     only while distance calculation is also switched on: a caller who
///     switched it off keeps the volume computed before and frees it.
///   - Sampler and estimator belong to the classifier; the setters delete the
///     one they replace. The sample list belongs to the classifier through the
///     estimator: it is freed when the estimator is replaced or the classifier
///     destroyed (also a list that a new estimator already carries).
///   - The distance measure is shared with the estimator, which deletes it
///     when it dies; replacing the estimator therefore ends the measure too,
///     and the classifier then has none until setDistanceMeasure.
///   - Volumes returned by cutVolume belong to the caller.
///   - The tree is held through its counted handle.
///   Copying a classifier is disabled: a copy would share, and doubly delete,
///   every object above.
///
/// BACKGROUND is one process-wide value: every construction sets it to the
/// outside value of its tissue volume, and it is also the outside value of
/// every volume the classifier creates. The last construction wins, for all
/// classifiers alive.
///
/// Error policy: every refusal throws std::runtime_error carrying the message
/// (no line is printed); the failing call changes nothing, except that a
/// failure of computeSuppliedTissue after the result volumes were begun
/// leaves them as far as they got. Estimator refusals pass through unchanged.
///
/// Limits: every tissue extent must be below 32768 (voxel coordinates are
/// 16-bit), and a result volume's byte size must fit in 32 bits.
///
/// Speed. While the stock estimator (KDTreeNextVesselEstimator itself, not a
/// subclass) and a plain tissue accessor are installed and every voxel
/// position is finite, computeSuppliedTissue answers all voxels at once with
/// ExactTerritorySearch, on several threads, and leaves only voxels with four
/// or more equally near samples to the estimator; the result is bit for bit
/// the estimator's. Otherwise every tissue voxel is one estimator query.
/// While the classifier's own default estimator is installed it receives the
/// sample list (and builds its kd-tree) only when the first such voxel, or
/// the per-voxel path, needs it; the list is sampled once all the same.
///
/// Threading: no operation locks anything; use one thread at a time
/// (BACKGROUND and ANN's search state are process-wide). Inside
/// computeSuppliedTissue the fast path runs setThreads worker threads (all
/// cores by default); the estimator is only called from the calling thread.

#include "RamulusExport.h"
#include "model/ArVesselTree.h"
#include "model/Vessel.h"
#include "model/VesselElementID.h"
#include "model/ar.h"
#include "volume/ThreeDPicAccessor.h"

#include <functional>

class AbstractDistanceMeasure;
class AbstractNextVesselEstimator;
class AbstractVesselTreeSampler;

class RAMULUS_EXPORT SuppliedTissueClassifier
{
public:
  /// Classifier over `volume` (null is refused) and `tree`. Sets BACKGROUND
  /// to the volume's outside value and installs the default estimator,
  /// measure and sampler. Takes ownership of `volume` (see
  /// setOwnerOfTissueVolume).
  SuppliedTissueClassifier(const ThreeDPicAccessor<unsigned char>* volume, const ar<Tree<ar<Vessel>>>& tree);

  SuppliedTissueClassifier(const SuppliedTissueClassifier&) = delete;
  SuppliedTissueClassifier& operator=(const SuppliedTissueClassifier&) = delete;

  /// Deletes the volumes it owns, the sample list, the estimator (and with it
  /// the measure) and the sampler.
  ~SuppliedTissueClassifier();

  /// Computes the vessel-ID volume and, if enabled, the distance volume.
  void computeSuppliedTissue();

  /// Worker threads of the fast path of computeSuppliedTissue: 0 (the
  /// default) is one per core, 1 computes on the calling thread alone.
  void setThreads(unsigned threads);
  /// Called during computeSuppliedTissue with the fraction of the volume done
  /// (0 to 1, non-decreasing), possibly from a worker thread but never from
  /// two at once; an empty function (the default) is not called.
  void setProgressFunction(std::function<void(double)> progress);

  /// The current vessel-ID volume, or null before the first computation.
  ThreeDPicAccessor<unsigned short>* getVesselIDVolume() const;
  /// The current distance volume, or null before the first computation or
  /// while distance calculation is switched off.
  ThreeDPicAccessor<float>* getDistanceVolume() const;

  /// Whether computeSuppliedTissue also makes the distance volume.
  void setCalculateDistanceVolume(bool calculate);

  /// The owner flags (see the class description): with a flag set the
  /// classifier deletes that volume.
  void setOwnerOfTissueVolume(bool owner);
  void setOwnerOfVesselIDVolume(bool owner);  ///< See setOwnerOfTissueVolume.
  void setOwnerOfDistanceVolume(bool owner);  ///< See setOwnerOfTissueVolume.
  bool isOwnerOfTissueVolume() const;         ///< Whether the classifier deletes the tissue volume.
  bool isOwnerOfVesselIDVolume() const;       ///< Whether the classifier deletes the vessel-ID volume.
  bool isOwnerOfDistanceVolume() const;       ///< Whether the classifier deletes the distance volume.

  /// Copies the sixteen values (row-major). Takes effect only while the
  /// estimator has no sample list yet.
  void setVesselElementTransform(const double transform[4][4]);

  /// Takes ownership of `sampler` and deletes the current one (null refused;
  /// passing the current sampler again changes nothing). Takes effect only
  /// while the estimator has no sample list yet.
  void setVesselTreeSampler(AbstractVesselTreeSampler* sampler);

  /// Frees the current estimator's sample list, deletes the current estimator
  /// (and with it the measure it holds) and takes ownership of `estimator`
  /// (null refused; passing the current estimator again changes nothing). The
  /// new estimator is not given the classifier's measure. The next
  /// computation samples and transforms the tree again unless `estimator`
  /// already carries a list, which then belongs to the classifier.
  void setNextVesselEstimator(AbstractNextVesselEstimator* estimator);

  /// Deletes the classifier's current measure (if it still has one), keeps
  /// `measure` and hands it to the estimator, which owns it from then on
  /// (null refused; passing the current measure again changes nothing).
  void setDistanceMeasure(AbstractDistanceMeasure* measure);

  /// The classifier's distance volume restricted to the territory of the
  /// vessels of `tree` (typically a subtree of the classifier's tree): a new
  /// volume, owned by the caller, holding the distance of every voxel whose
  /// vessel id belongs to a vessel of `tree`, 0.0 elsewhere.
  ThreeDPicAccessor<float>* cutVolume(const ar<Tree<ar<Vessel>>>& tree) const;
  /// As above for the vessel ids of a sample list.
  ThreeDPicAccessor<float>* cutVolume(const VesselElementList& list) const;
  /// The same on given volumes of equal extents (refused otherwise).
  static ThreeDPicAccessor<float>* cutVolume(ThreeDPicAccessor<float>& distanceVolume,
                                             ThreeDPicAccessor<unsigned short>& vesselIDVolume,
                                             const ar<Tree<ar<Vessel>>>& tree);
  /// The core: keeps distanceVolume's value wherever vesselIDVolume holds a
  /// non-zero id that occurs in `list`; vessel id 0 never belongs to a
  /// territory.
  static ThreeDPicAccessor<float>* cutVolume(ThreeDPicAccessor<float>& distanceVolume,
                                             ThreeDPicAccessor<unsigned short>& vesselIDVolume,
                                             const VesselElementList& list);

private:
  /// New zero-filled volumes of the given extents, owning their descriptors,
  /// with BACKGROUND as outside value, default spacing and origin.
  static ThreeDPicAccessor<unsigned short>* createVesselIDVolume(const unsigned int& x, const unsigned int& y,
                                                                 const unsigned int& z);
  static ThreeDPicAccessor<float>* createDistanceVolume(const unsigned int& x, const unsigned int& y,
                                                        const unsigned int& z);

  void transformVesselElements(VesselElementList& list) const;
  bool computeWithExactSearch(const float* coordinateX, const float* coordinateY, const float* coordinateZ);
  /// Whether the kd-tree build for `list` may wait until a query needs it.
  bool mayDeferSearchStructure(const VesselElementList& list) const;
  /// Hands a deferred sample list to the estimator (which builds its tree).
  void handOverDeferredSamples();

  static unsigned char BACKGROUND;

  const ThreeDPicAccessor<unsigned char>* tissueVolume;
  ThreeDPicAccessor<unsigned short>* vesselIDVolume;
  ThreeDPicAccessor<float>* distanceVolume;
  AbstractNextVesselEstimator* nextVesselEstimator;
  AbstractDistanceMeasure* distanceMeasure;
  AbstractVesselTreeSampler* vesselTreeSampler;
  ar<Tree<ar<Vessel>>> vesselTree;
  double vesselElementTransform[4][4];
  bool calculateDistanceVolume;
  bool ownerOfTissueVolume;
  bool ownerOfVesselIDVolume;
  bool ownerOfDistanceVolume;
  unsigned threads = 0;
  std::function<void(double)> progressFunction;
  // The classifier's own default estimator is still installed (no caller
  // holds a pointer to it).
  bool defaultEstimator = true;
  // The sample list while the default estimator has not been given it yet:
  // the fast path needs its kd-tree only for voxels with four or more
  // equally near samples, so the tree is built when the first such voxel
  // appears (or when the per-voxel path runs). Owned like the estimator's.
  VesselElementList* deferredSamples = nullptr;
};

#endif
