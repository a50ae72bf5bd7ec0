#ifndef RAMULUS_POSTPROCESSING_VESSELIDRELABELING_H
#define RAMULUS_POSTPROCESSING_VESSELIDRELABELING_H

/// \file
/// \class VesselIDRelabeling
/// Relabeling of a vessel-ID volume: a 3-D, 16-bit unsigned image whose voxels
/// hold vessel ids (0 for background), such as the supplied tissue
/// classifier's output. Every non-zero voxel value v is replaced by the low 16
/// bits of rule->getNewLabel(v); zero voxels stay 0 and are never passed to the
/// rule. Voxels are visited in the image's linear element order (n[0] fastest).
///
/// Ownership: with copy false the given image is changed and returned; with
/// copy true it is cloned first (header, tags and pixel data), the clone is
/// relabeled and returned, the given image stays unchanged and the caller owns
/// the clone (release it with zorvIpPicFree). The rule is only read and stays
/// the caller's.
///
/// Error policy: every failure throws std::runtime_error. The checks on the
/// arguments come before any change (null image or rule, then dim != 3, then a
/// pixel type other than 16-bit unsigned; then an image whose byte size does
/// not fit in 32 bits, and one with pixels but no pixel data). A rule that
/// fails for a voxel's id ends relabel with its exception, with the voxels
/// before that one already relabeled; with copy true the partly relabeled clone is released first, so
/// the given image is unchanged and nothing leaks.
///
/// Speed: for the rules of this folder the labels are read from a table made
/// once per call, so the loop runs close to memory speed with the same result
/// as a call of the rule per voxel; any other rule is called per voxel.

#include "RamulusExport.h"
#include "descriptor/zorvIpPicDescriptor.h"
#include "postprocessing/AbstractRelabelingRule.h"

#include <vector>

class RAMULUS_EXPORT VesselIDRelabeling
{
public:
  /// Relabels pic in place (copy false) or a clone of it (copy true) and
  /// returns the relabeled image.
  static zorvIpPicDescriptor* relabel(zorvIpPicDescriptor* pic, AbstractRelabelingRule* rule, bool copy);

private:
  static const std::vector<unsigned int>* labelTableOf(const AbstractRelabelingRule& rule);
};

#endif
