#ifndef RAMULUS_POSTPROCESSING_ABSTRACTRELABELINGRULE_H
#define RAMULUS_POSTPROCESSING_ABSTRACTRELABELINGRULE_H

/// \file
/// \class AbstractRelabelingRule
/// A mapping from vessel ids to new labels, applied voxel by voxel to a
/// vessel-ID volume by VesselIDRelabeling::relabel.
///
/// Error policy: an implementation reports an id it cannot map by writing a
/// line to std::cout and throwing std::runtime_error (the rules of this
/// folder write "Range overflow: <id>"). getNewLabel is const: relabel only
/// reads the rule and never takes ownership of it.

#include "RamulusExport.h"

class RAMULUS_EXPORT AbstractRelabelingRule
{
public:
  virtual ~AbstractRelabelingRule();

  /// The label for a vessel id; never called for id 0 (background) by relabel.
  virtual unsigned int getNewLabel(const unsigned int& id) const = 0;
};

#endif
