#ifndef RAMULUS_ANALYSIS_RAMULUSANALYSIS_H
#define RAMULUS_ANALYSIS_RAMULUSANALYSIS_H

/// \file
/// The analysis layer in one include (link Ramulus::RamulusAnalysis):
///   InputPreparation.h  voxel values -> vessel systems; small components, cavities
///   DistanceMap.h       exact Euclidean distance map, anisotropic voxels
///   ForestAnalysis.h    segmentation -> forest of vessel trees (analyzeForest)
///   SpurPruner.h        removal of short terminal branches
///   Cycles.h            cyclic ids kept true after cleaning
///   Forest.h            the forest, its per-tree facts, reading and writing
/// Everything lives in namespace ramulus::analysis.

#include "analysis/Cycles.h"
#include "analysis/DistanceMap.h"
#include "analysis/ExtractionLimits.h"
#include "analysis/Forest.h"
#include "analysis/ForestAnalysis.h"
#include "analysis/Grid.h"
#include "analysis/InputPreparation.h"
#include "analysis/SpurPruner.h"

#endif
