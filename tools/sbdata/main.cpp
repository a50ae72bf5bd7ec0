// sbdata: writes a synthetic Surface Bench reference data set.
//
//   sbdata <output folder> [--points N] [--cells C] [--noise SD] [--seed S]
//
// Creates <output folder>/reference (criterion folders) and
// <output folder>/reconstructions, and prints one line per data set with the
// numbers a validation run must find.

#include "SyntheticData.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
const char* const Usage = "usage: sbdata <output folder> [--points N] [--cells C] [--noise SD] [--seed S]";

int usage()
{
  std::cerr << Usage << std::endl;
  return 2;
}

bool number(const char* text, double& value)
{
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end && *end == '\0' && end != text;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
    return usage();
  const std::string out = argv[1];
  if (out == "--help" || out == "-h")
  {
    std::cout << Usage << std::endl;
    return 0;
  }
  // An option where the folder belongs is a mistake, not a folder name.
  if (out.empty() || out[0] == '-')
    return usage();
  sbdata::DataSetOptions options;
  for (int i = 2; i < argc; i += 2)
  {
    const std::string flag = argv[i];
    double value = 0;
    if (i + 1 >= argc || !number(argv[i + 1], value))
      return usage();
    if (flag == "--points" && value >= 3 && value <= 1e8)
      options.pointsPerDataSet = static_cast<int>(value);
    else if (flag == "--cells" && value >= 1 && value <= 2000)
      options.planeCells = static_cast<int>(value);
    else if (flag == "--noise" && value >= 0)
      options.noiseSd = value;
    else if (flag == "--seed" && value >= 0)
      options.seed = static_cast<std::uint64_t>(value);
    else
      return usage();
  }
  const auto truths = sbdata::writeReferenceDataSet(out + "/reference", out + "/reconstructions", options);
  if (truths.empty())
  {
    std::cerr << "sbdata: cannot write the data set below " << out << std::endl;
    return 1;
  }
  std::cout << "reference folder:       " << out << "/reference\n"
            << "reconstruction folder:  " << out << "/reconstructions\n";
  for (const auto& t : truths)
    std::cout << t.folder << " ID " << t.id << " (" << t.name << "): " << t.expectedPointCount
              << " points kept, coverage " << t.expectedCoverage << "%\n";
  return 0;
}
