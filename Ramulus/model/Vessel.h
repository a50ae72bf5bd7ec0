#ifndef RAMULUS_MODEL_VESSEL_H
#define RAMULUS_MODEL_VESSEL_H

// Vessels of the vessel tree model.
//
// A Vessel is one unbranched vessel segment: its centre-line samples in
// walking order, a lazily computed thinned-out copy of them (the reduced
// elements), an optional voxel list the library never touches, its
// attributes and two ids. Coordinates are voxel units during extraction and
// world units afterwards (see VesselElement).
//
// Ownership: a Vessel is normally held through ar<Vessel> handles (model/ar.h)
// and dies with its last handle; the tree nodes hold one count each. Its
// destructor is not virtual: do not derive from it.
//
// Error policy of the model folder: no operation of Vessel, the tree or the
// text format reports errors by exception, message or exit -- queries answer
// false, -1, null or an all-zero element, and the text readers leave the
// stream's fail state as the only sign of a bad text. The exceptions are the
// tree iterators (NoSuchElementException, IllegalArgumentException; see
// model/TreeIterator.h), the message of ar<T> when a destructor throws, and
// the message of VesselTreeTools::Clone for an empty tree.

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
  typedef std::vector<VesselElement>::iterator iterator;
  typedef std::vector<VesselElement>::iterator ElementIterator;

  Vessel();
  Vessel(const Vessel& other);
  Vessel& operator=(const Vessel& other);
  ~Vessel();

  // Same number of elements, pairwise equal positions in order, and equal
  // flags, segment, resection status and type. Ids, voxel lists, diameters
  // and extraProperty are not compared.
  bool operator==(const Vessel& other) const;
  bool operator!=(const Vessel& other) const;

  // Appends an element; the reduced elements become stale.
  void add(const VesselElement& element);
  // Erases the element at the given position (later ones move down; the
  // iterator itself is not changed); the reduced elements become stale.
  void remove(iterator& position);
  // A copy of element index, or an all-zero element outside the range.
  VesselElement getElement(int index);
  int getSize() const;
  // The element vector itself. Changing it through this reference does not
  // mark the reduced elements stale.
  std::vector<VesselElement>& getElementsList();

  iterator elementsBegin();
  iterator elementsEnd();
  // The elements without the first one, which repeats the branch point of
  // the parent vessel: the second element (or the end for an empty vessel).
  iterator uniqueElementsBegin();
  iterator uniqueElementsEnd();

  // The reduced elements, recomputed first when stale.
  iterator reducedEelementsBegin();
  iterator reducedEelementsEnd();
  int getReducedEelementsSize();

  std::vector<Vector3<float>>& getVoxelList();
  void addVoxel(Vector3<float>& voxel);
  void clearVoxel();

  VesselProperties& getProperties();
  const VesselProperties& getProperties() const;

  int getId() const;
  void setId(int id);
  int getCyclicId() const;
  void setCyclicId(int id);
  // Any cyclic id other than -1 counts as cyclic.
  bool isCyclic() const;

private:
  // Thins the elements out into the reduced elements: starting at element 0,
  // an element is kept when its direction from the last kept element deviates
  // by less than 0.2 rad from the last kept direction (initially the
  // unnormalised diagonal (1, 1, 1)), when it lies more than 4.0 away from the
  // last kept element, or when it is the last one. Vessels with fewer than four
  // elements are copied whole.
  void creatReducedElemets();
  // Erases, from the second element on, every element whose position equals
  // that of the element before it or whose diameter is below 0.1, restarting
  // after each erasure; the first element always stays.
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
