#ifndef RAMULUS_SKELETON_SELLESKELETONIZER_H
#define RAMULUS_SKELETON_SELLESKELETONIZER_H

/// \file
/// \class SelleSkeletonizer
/// Distance-ordered thinning of a binary 3-D object to a skeleton of lines one
/// voxel thick, after
///   D. Selle, B. Preim, A. Schenk, H.-O. Peitgen: "Analysis of vasculature
///   for liver surgical planning", IEEE Transactions on Medical Imaging
///   21(11), 2002, pp. 1344-1357.
/// The border is peeled layer by layer in the order of the distance to the
/// background: a distance vector is propagated inward from the surface (a
/// vector distance transform with anisotropic voxel sizes), and each pass
/// hands the border voxels whose distance is within the pass's threshold to
/// the ordered border voxel processor, which deletes every voxel whose removal
/// keeps the topology (LobregtEulerCharacteristicEvaluator cites the Euler
/// test) and is not a line end.
///
/// Results (valid until the skeletonizer is destroyed):
/// - the volume (getVolume, getVolumePic): 0 background or deleted, 1 a
///   skeleton voxel, and possibly 3 for object voxels that no border layer
///   reached before the loop stopped (it stops after the second pass without
///   deletions, even when passes with deletions lie between them);
/// - the distance field (getDistanceField): every voxel that was ever on the
///   border holds the distance its record had when written;
/// - getSkeletalVoxels: the records of the voxels kept by the last pass; each
///   record's distance equals the distance field at its voxel.
///
/// Algorithm (skeletonize). init: every object voxel with a 0 face neighbour
/// becomes a border record whose vector is the voxel size of the finest axis
/// (in the volume's voxel size order) along which it touches the background;
/// every other object voxel is marked 3. Then passes until the second pass
/// without deletions (the flag is never cleared): divideNewBorder splits the
/// border at the threshold iteration x minVoxelSize into currentBorder and
/// deferredBorder; the processor thins currentBorder; computeNewBorder builds
/// the next border from the deferred voxels (whose vector may shorten), the
/// survivors and the object voxels (value 3) next to currentBorder, each new
/// one taking the best vector of its face neighbours in the previous border.
///
/// Order and determinism: the border map iterates in voxel order (z, then y,
/// then x), so currentBorder and deferredBorder list their voxels in memory
/// order; init scans the volume in memory order too. Distances are computed in
/// single precision without fused multiply-add. The same input gives the same
/// skeleton byte for byte on every run and machine, and for any number of
/// threads (the new layers of this class's own steps are built in slabs of
/// planes, a few slabs at a time on TBB's threads).
///
/// Ownership: every DistancePoint3D belongs to the border map it is in;
/// computeNewBorder destroys the records of deleted voxels and the destructor
/// all others. Records are made in the skeletonizer's RecordPool (chunks,
/// slots reused); a record that a subclass made with new is deleted. getSkeletalVoxels' list and its records belong to the
/// skeletonizer. Images: see Skeletonizer.
///
/// Error policy: construction as Skeletonizer; a voxel without face neighbour
/// in the previous border writes a line to std::cout and keeps its distance.
///
/// Virtual operations: those of Skeletonizer, then init,
/// getNextDistancePoint3D, divideNewBorder, computeNewBorder, isBorderVoxel,
/// getSkeletalVoxels.

#include "RamulusExport.h"
#include "skeleton/BorderVoxelHashMap.h"
#include "skeleton/RecordPool.h"
#include "skeleton/Skeletonizer.h"

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

class RAMULUS_EXPORT SelleSkeletonizer : public Skeletonizer
{
public:
  /// Takes the image as Skeletonizer does; `manyNeighboursFirst` selects the
  /// processor's deletion order.
  SelleSkeletonizer(zorvIpPicDescriptor* inputImage, bool manyNeighboursFirst, bool withoutDistanceField);
  ~SelleSkeletonizer() override;

  /// Thins the volume in place. Calling it again starts over on the thinned
  /// volume (the records and the list of the earlier run are released).
  void skeletonize() override;
  ///@{
  /// Set the size on the volume accessor only (the distance-field accessor
  /// keeps its sizes), then minVoxelSize = the volume's smallest size.
  void setVolumeVoxelSizeX(float size) override;
  void setVolumeVoxelSizeY(float size) override;
  void setVolumeVoxelSizeZ(float size) override;
  ///@}

protected:
  virtual void init(); ///< The first border and the marking of the other object voxels (see above).
  /// The record of the previous border among the six face neighbours of
  /// (x, y, z) that offers the shortest vector towards it (the first found
  /// keeps a tie), or null with a message on std::cout.
  virtual DistancePoint3D* getNextDistancePoint3D(short x, short y, short z);
  virtual void divideNewBorder();  ///< Splits the border into currentBorder and deferredBorder (see above).
  virtual void computeNewBorder(); ///< Builds the next border (see above).
  /// True when any of the six face-neighbour values is 0.
  virtual bool isBorderVoxel(unsigned char* faceNeighbours);

public:
  /// The records kept by the last pass, or null before skeletonize; the list
  /// and its records belong to the skeletonizer. It is the std::list that
  /// BreadthFirstTreeExtractor::getTree takes, so the two calls chain directly;
  /// thinning itself works on vectors, and the list is made from the last
  /// pass's vector on the first request after a change.
  virtual std::list<DistancePoint3D*>* getSkeletalVoxels();

protected:
  ///@{
  /// Shared steps of skeletonize and its cleaning variant (not virtual): start
  /// a run (release an earlier one, iteration 1, init), and replace the
  /// skeletal list by the processor's result for currentBorder.
  void startRun();
  void processCurrentBorder();
  ///@}
  /// The whole run: startRun, then passes (divideNewBorder,
  /// processCurrentBorder, `afterProcessing` unless empty, computeNewBorder,
  /// next iteration) until the second pass without deletions. Not virtual:
  /// skeletonize of either class is this loop with its own step after the
  /// processing.
  void runPasses(const std::function<void()>& afterProcessing);
  /// Drops the published copy of skeletalVoxels; called whenever the vector
  /// changes (a new pass, a clean-up of it, a new run).
  void skeletalVoxelsChanged();
  /// The candidate vector from q towards (x, y, z) and its squared length.
  void candidate(const DistancePoint3D* q, short x, short y, short z, float& cx, float& cy, float& cz,
                 float& squared) const;
  /// Deletes every record and both lists' contents (destructor, new run).
  void releaseRecords();
  /// Destroys every record of border and leaves it empty.
  void destroyBorderRecords();
  void updateMinVoxelSize(); ///< minVoxelSize := the volume's smallest voxel size.
  /// The volume values of the six face neighbours of (x, y, z): x - 1, x + 1,
  /// y - 1, y + 1, z - 1, z + 1.
  void faceValues(short x, short y, short z, unsigned char* values) const;
  /// A distance vector and its squared length.
  struct BorderVector
  {
    float x;       ///< x component
    float y;       ///< y component
    float z;       ///< z component
    float squared; ///< squared length, as DistancePoint3D::squaredLength gives it
  };
  /// A record of previousBorder for the ordered walks: its voxel as z, y, x
  /// in 16 bits each (ascending numbers are ascending voxels) and its vector.
  struct PreviousEntry
  {
    std::uint64_t order; ///< the voxel
    BorderVector vector; ///< the record's vector
  };
  /// A candidate vector that a voxel of the previous border offers to a face
  /// neighbour of the new layer (see addNewLayerOrdered).
  struct LayerOffer
  {
    std::uint64_t order; ///< the new voxel, as PreviousEntry::order
    BorderVector vector; ///< the candidate towards it
  };
  /// A forward walk over previousEntries (see nearestInPrevious).
  struct PreviousCursor
  {
    std::size_t position = 0; ///< entries before it come before every voxel still to be asked
  };
  /// candidate for a record at (qx, qy, qz) with the vector v, into c.
  void candidateFrom(const BorderVector& v, short qx, short qy, short qz, short x, short y, short z,
                     BorderVector& c) const;
  /// The nearest face neighbour that probe finds (see the .cpp).
  template <class Probe> int nearestFace(short x, short y, short z, Probe probe, BorderVector& best) const;
  /// f(x, y, z) for each face neighbour of currentBorder holding 3 (see the .cpp).
  template <class F> void forEachUnreachedNeighbour(F f);
  /// getNextDistancePoint3D for voxels asked in ascending order, through one
  /// ordered lookup of previousBorder per face direction.
  bool nearestInPrevious(PreviousCursor* cursors, short x, short y, short z, BorderVector& best,
                         std::size_t& position) const;
  /// The deferred part of computeNewBorder when this class's own steps run.
  void shortenDeferredOrdered(DistancePoint3DList& next);
  /// The new layer of computeNewBorder when this class's own steps run (see
  /// there), appended to `next` in ascending voxel order: each voxel of the
  /// previous border offers its candidates to its new neighbours.
  void addNewLayerOrdered(DistancePoint3DList& next);
  /// A slab of the new layer: its planes [zFirst, zLast) and the positions
  /// of the voxels of planes zFirst - 1 to zLast in currentBorder and
  /// deferredBorder.
  struct LayerWindow
  {
    int zFirst;              ///< the first plane
    int zLast;               ///< behind the last plane
    std::size_t current[2];  ///< [begin, end) in currentBorder
    std::size_t deferred[2]; ///< [begin, end) in deferredBorder
  };
  /// The buffers of one slab in flight (see addNewLayerOrdered).
  struct LayerScratch
  {
    std::vector<LayerOffer> runs[12]; ///< the offers by list and direction
    std::vector<LayerOffer> found;    ///< the slab's new voxels and vectors
  };
  /// The new voxels of a slab with their vectors, ascending, into
  /// scratch.found; marks them in the volume and writes their distances (the
  /// volume and the field are read and written in the slab's planes only).
  void newLayerSlab(const LayerWindow& window, LayerScratch& scratch);
  /// Prefetches a record further on in `list` than position r, and its rows.
  void prefetchAhead(const DistancePoint3DList& list, std::size_t r) const;

  std::uint32_t iteration;             ///< the pass, from 1
  float minVoxelSize;                  ///< the volume's smallest voxel size
  BorderVoxelHashMap* border;          ///< the border being built
  BorderVoxelHashMap* previousBorder;  ///< the border of the last pass
  DistancePoint3DList currentBorder;   ///< this pass's voxels within the threshold
  DistancePoint3DList deferredBorder;  ///< this pass's voxels beyond the threshold
  DistancePoint3DList* skeletalVoxels; ///< the records kept by the last pass
  /// The published list of getSkeletalVoxels, null until requested.
  std::list<DistancePoint3D*>* skeletalVoxelList;
  /// The position of (x, y, z) in previousEntries or kNoEntry, asked in
  /// ascending voxel order through `cursor`.
  std::size_t previousAt(PreviousCursor& cursor, short x, short y, short z) const;
  /// previousBorder's records in map order, while computeNewBorder runs in
  /// its ordered form with deferred voxels (for their lookups).
  std::vector<PreviousEntry> previousEntries;
  /// The slab buffers of addNewLayerOrdered, kept from pass to pass of a run.
  std::vector<LayerScratch> layerScratch;
  /// Where the records are made (see RecordPool); declared last, so that it
  /// outlives every use in the destructor.
  RecordPool records;
};

#endif
