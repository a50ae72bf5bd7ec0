#include "extraction/TreeExtractor.h"

TreeExtractor::~TreeExtractor() {}
