#ifndef RAMULUS_H
#define RAMULUS_H

// Umbrella header: every exported class of the Ramulus library.

#include "RamulusExport.h"

// --- model ---
#include "model/ar.h"
#include "model/Vector3.h"
#include "model/Point3D.h"
#include "model/VesselElement.h"
#include "model/VesselProperties.h"
#include "model/Vessel.h"
#include "model/VesselElementID.h"
// --- end model ---

// --- descriptor, Utilities/IpFunc, volume ---
#include "descriptor/zorvIpPicDescriptor.h"
#include "Utilities/IpFunc/zorvIpFunc.h"
#include "volume/VolumeAccessor.h"
#include "volume/ThreeDPicAccessor.h"
// --- end descriptor, Utilities/IpFunc, volume ---

// --- skeleton ---
// --- end skeleton ---

// --- extraction ---
// --- end extraction ---

// --- postprocessing ---
// --- end postprocessing ---

// --- territory ---
// --- end territory ---

#endif
