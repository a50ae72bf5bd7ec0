#ifndef RAMULUS_H
#define RAMULUS_H

/// \file
/// Umbrella header: every exported class of the Ramulus library.

#include "RamulusExport.h"

// Vessel tree model: handles, vectors, points, vessels, trees, iterators, text format
#include "model/ar.h"
#include "model/Vector3.h"
#include "model/Point3D.h"
#include "model/VesselElement.h"
#include "model/VesselProperties.h"
#include "model/Vessel.h"
#include "model/VesselElementID.h"
#include "model/Tree.h"
#include "model/LinkedTree.h"
#include "model/TreeIterator.h"
#include "model/ArVesselTree.h"
#include "model/VesselTreeIO.h"
#include "model/VesselTreeTools.h"

// Image volumes: descriptor, pixel type conversion, volume accessors
#include "descriptor/zorvIpPicDescriptor.h"
#include "Utilities/IpFunc/zorvIpFunc.h"
#include "volume/VolumeAccessor.h"
#include "volume/ThreeDPicAccessor.h"

// Skeletonization
#include "skeleton/DistancePoint3D.h"
#include "skeleton/Skeletonizer.h"
#include "skeleton/SelleSkeletonizer.h"
#include "skeleton/CleaningSelleSkeletonizer.h"

// Tree extraction
#include "extraction/TreeExtractor.h"
#include "extraction/BreadthFirstTreeExtractor.h"

// Tree post-processing: cleaning, relabeling
#include "postprocessing/VesselTreeCleaner.h"
#include "postprocessing/RelevanceVesselTreeCleaner.h"
#include "postprocessing/AbstractRelabelingRule.h"
#include "postprocessing/IdToSegmentRelabelingRule.h"
#include "postprocessing/IdToTypeRelabelingRule.h"
#include "postprocessing/IdToResectionStatusRelabelingRule.h"
#include "postprocessing/VesselIDRelabeling.h"

// Vascular territories
#include "territory/AbstractDistanceMeasure.h"
#include "territory/AbstractNextVesselEstimator.h"
#include "territory/AbstractVesselTreeSampler.h"
#include "territory/EntireVesselTreeSampler.h"
#include "territory/EuclideanDistanceMeasure.h"
#include "territory/HepaVesselTreeSampler.h"
#include "territory/KDTreeNextVesselEstimator.h"
#include "territory/OnlyDefinedHepaVesselTreeSampler.h"
#include "territory/OnlyDefinedPortaVesselTreeSampler.h"
#include "territory/PortaVesselTreeSampler.h"
#include "territory/ResectionStatusVesselTreeSampler.h"
#include "territory/SuppliedTissueClassifier.h"
#include "territory/TissueElement.h"

#endif
