#include "postprocessing/AbstractRelabelingRule.h"

AbstractRelabelingRule::~AbstractRelabelingRule()
{
}
