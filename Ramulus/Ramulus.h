#ifndef RAMULUS_H
#define RAMULUS_H

// Umbrella header: every exported class of the Ramulus library.

#include "RamulusExport.h"

// --- model ---
// --- end model ---

// --- descriptor, Utilities/IpFunc, volume ---
#include "descriptor/zorvIpPicDescriptor.h"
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
