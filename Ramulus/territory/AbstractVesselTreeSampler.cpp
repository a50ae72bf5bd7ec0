#include "territory/AbstractVesselTreeSampler.h"

AbstractVesselTreeSampler::~AbstractVesselTreeSampler() {}
