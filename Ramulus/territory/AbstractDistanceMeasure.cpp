#include "territory/AbstractDistanceMeasure.h"

AbstractDistanceMeasure::~AbstractDistanceMeasure() {}
