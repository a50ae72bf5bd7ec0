#ifndef RAMULUS_MODEL_VESSELTREEIO_H
#define RAMULUS_MODEL_VESSELTREEIO_H

/// \file
/// The vessel tree text format ("QUNO-ZEB 2000 Tree").
///
/// A whole tree is written as the header line, "{ ", the root's node text at
/// depth 1 (if there is a root), and "}" with a flushed end of line. A node at
/// depth d is 3d spaces, its vessel text, a space, then "-" for a leaf or its
/// children at depth d + 2 between "<" and ">" lines, separated by "|" lines.
/// A vessel is written as
///   " { " f " " s " " segment " " type " " resectionStatus " " "   " id " "
///   cyclicId " " elementCount " " elements... " } "
/// with the flags as "t"/"f", and each element as
///   " [ " x " " y " " z " " diameter " " extraValue " ] ".
/// Floats use the stream's own formatting, which the writers never change
/// (six significant digits on a fresh stream). Voxel lists, reduced elements
/// and extraProperty are not part of the text.
///
/// Reading is token by token with formatted extraction, so line breaks and
/// indentation carry no meaning; header words and punctuation are consumed
/// without being compared. An element with only four numbers before its "]"
/// keeps the fifth value of the element before it (0 for the first). A
/// resectionStatus below 1 reads as 1; a flag other than "t" reads as false.
///
/// Bad or truncated text: there are no messages and no exceptions; the
/// stream's fail state is the only sign, and every reader stops at the first
/// failure (no endless loop, and nothing is allocated up front from a count in
/// the text). What a partly read tree holds:
///   - if the stream fails or ends before the root's vessel text begins, the
///     tree has no root;
///   - otherwise every node whose text was begun is in the tree, in order,
///     and each has a vessel; a vessel holds the fields read before the
///     failure (the others keep their defaults) and only the elements whose
///     text was read completely.
/// Such a tree can be written and read back like any other.
///
/// Ownership: reading into an empty tree handle creates a new owning
/// LinkedTree in it; reading into a vessel handle always replaces the vessel
/// with a new one (the previous one is released). The writers need a handle
/// that holds an object, and every node must hold a vessel.

#include "RamulusExport.h"
#include "model/TreeForward.h"
#include "model/Vessel.h"
#include "model/ar.h"

#include <iosfwd>

RAMULUS_EXPORT std::ostream& operator<<(std::ostream& os, ar<Tree<ar<Vessel>>>& tree); ///< Writes the tree text.
RAMULUS_EXPORT std::istream& operator>>(std::istream& is, ar<Tree<ar<Vessel>>>& tree); ///< Reads a tree text (into a new tree when the handle is empty).
RAMULUS_EXPORT std::ostream& operator<<(std::ostream& os, ar<Vessel>& vessel);         ///< Writes one vessel's text.
RAMULUS_EXPORT std::istream& operator>>(std::istream& is, ar<Vessel>& vessel);         ///< Reads one vessel's text into a new vessel.

#endif
