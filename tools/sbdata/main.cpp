// sbdata: writes a synthetic Surface Bench reference data set; see
// `sbdata --help` for the options.
//
// Creates <output folder>/reference (criterion folders) and
// <output folder>/reconstructions, and prints one line per data set with the
// numbers a validation run must find.

#include "SyntheticData.h"

#include <CommandLine.h>
#include <ExitCode.h>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
  CLI::App app("Writes a synthetic Surface Bench reference data set: OUTPUT/reference (criterion folders) and\n"
               "OUTPUT/reconstructions, and prints per data set the numbers a validation run must find.",
               "sbdata");
  cmdline::configure(app);
  std::string out;
  sbdata::DataSetOptions options;
  app.add_option("OUTPUT", out, "the folder to write into")->required()->check(cmdline::nonEmpty());
  app.add_option("--points", options.pointsPerDataSet, "points per data set")
    ->type_name("N")
    ->check(cmdline::wholeNumber(3, 100000000))
    ->capture_default_str();
  app.add_option("--cells", options.planeCells, "the CT surface is a plane patch of 2 C^2 triangles")
    ->type_name("C")
    ->check(cmdline::wholeNumber(1, 2000))
    ->capture_default_str();
  app.add_option("--noise", options.noiseSd, "standard deviation of the reconstructed height in mm")
    ->type_name("SD")
    ->check(cmdline::numberWhere([](double v) { return v >= 0.0; }, "", "must be 0 or more"))
    ->capture_default_str();
  app.add_option("--seed", options.seed, "random seed")
    ->type_name("S")
    ->check(cmdline::wholeNumber(0, 9223372036854775807LL))
    ->capture_default_str();
  int exitCode = 0;
  if (!cmdline::parse(app, argc, argv, exitCode))
    return exitCode;

  const auto truths = sbdata::writeReferenceDataSet(out + "/reference", out + "/reconstructions", options);
  if (truths.empty())
  {
    std::cerr << "sbdata: cannot write the data set below " << out << std::endl;
    return exitcode::OutputError;
  }
  std::cout << "reference folder:       " << out << "/reference\n"
            << "reconstruction folder:  " << out << "/reconstructions\n";
  for (const auto& t : truths)
    std::cout << t.folder << " ID " << t.id << " (" << t.name << "): " << t.expectedPointCount
              << " points kept, coverage " << t.expectedCoverage << "%\n";
  return exitcode::Success;
}
