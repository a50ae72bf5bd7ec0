#include "territory/AbstractNextVesselEstimator.h"

AbstractNextVesselEstimator::~AbstractNextVesselEstimator() {}
