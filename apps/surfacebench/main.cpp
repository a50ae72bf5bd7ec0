#include "SurfaceBenchRunner.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
  return surfacebench::runHeadless(argc, argv, std::cout, std::cerr, ::isatty(2) != 0);
}
