#ifndef RAMULUS_MODEL_VESSEL_H
#define RAMULUS_MODEL_VESSEL_H

/// \file
/// \class Vessel
/// Vessels of the vessel tree model.
///
/// A Vessel is one unbranched vessel segment: its centre-line samples in
/// walking order, a lazily computed thinned-out copy of them (the reduced
/// elements), an optional voxel list the library never touches, its
/// attributes and two ids. Coordinates are voxel units during extraction and
/// world units afterwards (see VesselElement).
///
/// Ownership: a Vessel is normally held through ar<Vessel> handles (model/ar.h)
/// and dies with its last handle; the tree nodes hold one count each. Its
/// destructor is not virtual: do not derive from it.
///
/// Error policy of the model folder: no operation of Vessel, the tree or the
/// text format reports errors by exception, message or exit -- queries answer
/// false, -1, null or an all-zero element, and the text readers leave the
/// stream's fail state as the only sign of a bad text. The exceptions are the
/// tree iterators (NoSuchElementException, IllegalArgumentException; see
/// model/TreeIterator.h), the message of ar<T> when a destructor throws, and
/// the message of VesselTreeTools::Clone for an empty tree.

#include "RamulusExport.h"
#include "model/Vector3.h"
#include "model/VesselElement.h"
#include "model/VesselProperties.h"
#include "model/ar.h"

#include <iosfwd>
#include <vector>

class RAMULUS_EXPORT Vessel
{
public:
  typedef std::vector<VesselElement>::iterator iterator;        ///< Position in an element vector.
  typedef std::vector<VesselElement>::iterator ElementIterator; ///< Same as iterator.

  Vessel();
  Vessel(const Vessel& other);            ///< Copies elements, voxels, attributes and ids.
  Vessel& operator=(const Vessel& other); ///< Copies elements, voxels, attributes and ids.
  ~Vessel();

  /// Same number of elements, pairwise equal positions in order, and equal
  /// flags, segment, resection status and type. Ids, voxel lists, diameters
  /// and extraProperty are not compared.
  bool operator==(const Vessel& other) const;
  bool operator!=(const Vessel& other) const; ///< Not operator==.

  /// Appends an element; the reduced elements become stale.
  void add(const VesselElement& element);
  /// Erases the element at the given position (later ones move down; the
  /// iterator itself is not changed); the reduced elements become stale.
  void remove(iterator& position);
  /// A copy of element index, or an all-zero element outside the range.
  VesselElement getElement(int index);
  int getSize() const; ///< Number of elements.
  /// The element vector itself. Changing it through this reference does not
  /// mark the reduced elements stale.
  std::vector<VesselElement>& getElementsList();

  iterator elementsBegin(); ///< First element.
  iterator elementsEnd();   ///< Behind the last element.
  /// The elements without the first one, which repeats the branch point of
  /// the parent vessel: the second element (or the end for an empty vessel).
  iterator uniqueElementsBegin();
  iterator uniqueElementsEnd(); ///< Behind the last element.

  ///@{
  /// The reduced elements, recomputed first when stale.
  iterator reducedEelementsBegin();
  iterator reducedEelementsEnd();
  int getReducedEelementsSize();
  ///@}

  std::vector<Vector3<float>>& getVoxelList(); ///< The voxel list (the library never touches it).
  void addVoxel(Vector3<float>& voxel);         ///< Appends to the voxel list.
  void clearVoxel();                            ///< Empties the voxel list.

  VesselProperties& getProperties();             ///< The attributes, for reading and writing.
  const VesselProperties& getProperties() const; ///< The attributes.

  int getId() const;        ///< The vessel id.
  void setId(int id);       ///< Sets the vessel id.
  int getCyclicId() const;  ///< Id of the vessel this one runs into, -1 for none.
  void setCyclicId(int id); ///< Sets the cyclic id.
  /// Any cyclic id other than -1 counts as cyclic.
  bool isCyclic() const;

private:
  /// Thins the elements out into the reduced elements: starting at element 0,
  /// an element is kept when its direction from the last kept element deviates
  /// by less than 0.2 rad from the last kept direction (initially the
  /// unnormalised diagonal (1, 1, 1)), when it lies more than 4.0 away from the
  /// last kept element, or when it is the last one. Vessels with fewer than four
  /// elements are copied whole.
  void creatReducedElemets();
  /// Erases, from the second element on, every element whose position equals
  /// that of the element before it or whose diameter is below 0.1, restarting
  /// after each erasure; the first element always stays.
  void clear();

  friend class VesselTestAccess;
  friend RAMULUS_EXPORT std::istream& operator>>(std::istream& is, ar<Vessel>& vessel);

  std::vector<Vector3<float>> voxelList;
  std::vector<VesselElement> elements;
  std::vector<VesselElement> reducedElements;
  VesselProperties properties;
  bool reducedValid;
  int id;
  int cyclicId;
};

#endif
