#include "postprocessing/VesselTreeCleaner.h"

VesselTreeCleaner::~VesselTreeCleaner()
{
}
