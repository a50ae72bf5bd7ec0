#include "SurfaceBenchRunner.h"

#include "SurfaceBenchReport.h"

#include <Progress.h>

#include <SurfaceBenchValidation.h>
#include <zeblog.h>
#include <zorvDataStorage.h>
#include <zorvProgressBar.h>

#include <vtkSMPTools.h>

#include <CommandLine.h>
#include <ExitCode.h>

#include <filesystem>
#include <iomanip>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <vector>

namespace surfacebench
{
namespace
{
const char* const Description =
  "Validates surface reconstructions (*_result.xyz) against CT reference surfaces and appends one row per\n"
  "data set and overall statistics to results_<criterion folder>.csv in every criterion folder.";

const char* const Footer =
  "The reference folder is one criterion folder or a folder that holds several. Criterion folders are\n"
  "named Stereo_SD_d_all, Stereo_SD_d_distance, Stereo_SD_d_angle, Stereo_SD_d_smoke, Stereo_SD_d_blood\n"
  "or Stereo_SD_d_complete (exactly). A criterion folder F holds:\n"
  "\n"
  "  F/mapping.csv                      data sets: tokens \"F ID_internal ID N\" (white-space separated;\n"
  "                                     other tokens, such as a header line, are skipped)\n"
  "  F/F_<ID>/F_<ID>_CT_cut.stl         CT reference surface of data set ID\n"
  "  F/F_<ID>/F_<ID>_CT_cut_coverage.mps  CT coverage points (missing: coverage 0)\n"
  "  F/<N>/<N>_MASK_eval.png            evaluation mask: a point is kept where the mask is 0\n"
  "  F/<N>/<N>_MASK_REC_eval.png        the same for rectified coordinates (--rectified)\n"
  "  F/<N>/<N>_result.xyz               the reconstruction: numbers \"u v x y z\" (pixel, point in mm)\n"
  "\n"
  "Example:\n"
  "\n"
  "  reference/Stereo_SD_d_blood/mapping.csv        Stereo_SD_d_blood 1 1 blood_01\n"
  "  reference/Stereo_SD_d_blood/Stereo_SD_d_blood_1/Stereo_SD_d_blood_1_CT_cut.stl\n"
  "  reference/Stereo_SD_d_blood/Stereo_SD_d_blood_1/Stereo_SD_d_blood_1_CT_cut_coverage.mps\n"
  "  reference/Stereo_SD_d_blood/blood_01/blood_01_MASK_eval.png\n"
  "  reference/Stereo_SD_d_blood/blood_01/blood_01_result.xyz\n"
  "\n"
  "A reconstruction not stored with the reference data is looked for in the reconstruction folder E as\n"
  "E/F/<N>/<N>_result.xyz, E/F/<N>_result.xyz or E/<N>_result.xyz.\n"
  "\n"
  "Results are appended: every run adds a header line, its rows and the statistics blocks to each\n"
  "results_F.csv, as a whole (a killed run adds nothing); concurrent runs on one folder take turns.\n"
  "Log lines go to standard output, warnings, errors and the summary of skipped data sets to standard\n"
  "error.\n"
  "\n"
  "Exit codes:\n"
  "  0  every data set found was validated and every result file written\n"
  "  1  nothing was validated (no criterion folder, no mapping.csv, no usable data set, a missing folder)\n"
  "  2  wrong arguments\n"
  "  3  some data sets were skipped (listed on standard error with the reason), a folder has no\n"
  "     mapping.csv, or a surface asked for could not be saved\n"
  "  4  a result file could not be written (the rows of that folder are lost, earlier rows are kept)\n"
  "  5  the report (--report) is incomplete (what is missing is said on standard error)";

bool isDirectory(const std::string& path)
{
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::string readingText(const DataSetReport& d)
{
  return std::to_string(d.reading.records) + " record(s) read (" + describeStop(d.reading) + ")";
}

void printSummary(std::ostream& out, const ValidationOutcome& outcome)
{
  out << "\nSummary\n";
  for (const FolderResult& folder : outcome.folders)
  {
    out << folder.name << ": " << folder.records.size() << " data set(s), "
        << (folder.resultWritten ? "results in " : "results NOT written to ") << folder.resultFile
        << (folder.mappingFound ? "" : " (mapping.csv not found)") << "\n";
    for (const DataSetReport& d : folder.dataSets)
    {
      out << "  " << d.name << ": ";
      if (d.skipReason == OutOfMemoryReason)
        out << "out of memory";
      else if (d.reconstructionFile.empty())
        out << "no reconstruction file";
      else
        out << readingText(d) << ", " << d.pointsKept << " point(s) kept";
      out << (d.validated ? "" : ", skipped") << "\n";
    }
    if (folder.records.empty())
      continue;
    const char* titles[] = {"ID", "ID_internal", "Mean[mm]", "SD[mm]", "RMS[mm]", "Median[mm]", "Max[mm]",
                            "Min[mm]", "#Points", "Coverage[%]"};
    for (const char* title : titles)
      out << std::setw(12) << title;
    out << "\n";
    for (const ValidationRecord& r : folder.records)
      out << std::setw(12) << r.id << std::setw(12) << r.idInternal << std::setw(12) << r.mean << std::setw(12)
          << r.sd << std::setw(12) << r.rms << std::setw(12) << r.median << std::setw(12) << r.max
          << std::setw(12) << r.min << std::setw(12) << r.pointCount << std::setw(12) << r.coverage << "\n";
  }
}

// Problems on standard error; returns the exit code of the run.
int reportProblems(std::ostream& out, std::ostream& err, const ValidationOutcome& outcome)
{
  std::size_t found = 0, validated = 0;
  bool unwritten = false;
  bool missingMapping = false;
  std::size_t unsaved = 0;
  for (const FolderResult& folder : outcome.folders)
  {
    if (!folder.mappingFound)
    {
      missingMapping = true;
      err << "surfacebench: " << folder.name << ": mapping.csv not found, no data set validated\n";
    }
    else if (folder.dataSets.empty())
      err << "surfacebench: " << folder.name << ": mapping.csv names no data set (entries start with \""
          << folder.name << "\")\n";
    if (!folder.resultWritten)
    {
      unwritten = true;
      err << "surfacebench: " << folder.name << ": results NOT written to " << folder.resultFile << ": "
          << folder.resultError << "\n";
    }
    for (const DataSetReport& d : folder.dataSets)
    {
      ++found;
      const std::string who = "surfacebench: " + folder.name + "/" + d.name + ": ";
      if (d.validated)
        ++validated;
      else
        err << who << "skipped: " << d.skipReason << "\n";
      if (!d.reconstructionFile.empty())
      {
        if (d.reading.stop != XyzStop::EndOfText && d.reading.stop != XyzStop::Stopped)
          err << who << "reading " << d.reconstructionFile << " stopped at " << describeStop(d.reading) << " after "
              << d.reading.records << " record(s)\n";
        if (d.reading.wrongCountLines != 0)
          err << who << d.reading.wrongCountLines << " line(s) of " << d.reconstructionFile
              << " do not hold five numbers (first: line " << d.reading.firstWrongCountLine
              << "); records are read across line ends, so the numbers of later records are shifted\n";
        if (d.reading.stop == XyzStop::EndOfText && d.reading.leftoverValues != 0)
          err << who << d.reading.leftoverValues << " number(s) at the end of " << d.reconstructionFile
              << " do not make a whole record and are dropped\n";
      }
      for (const std::string& note : d.notes)
        err << who << note << "\n";
      if (d.surfaceNotSaved)
        ++unsaved;
    }
  }
  int code = exitcode::Success;
  if (unwritten)
    code = exitcode::OutputError;
  else if (validated == 0)
    code = exitcode::InputError;
  else if (validated < found || missingMapping || unsaved != 0)
    code = exitcode::PartialResult;
  if (code == exitcode::Success)
    out << "surfacebench: all " << found << " data set(s) validated\n";
  else
    err << "surfacebench: " << validated << " of " << found << " data set(s) validated, " << (found - validated)
        << " skipped" << (unwritten ? ", a result file was not written" : "")
        << (unsaved != 0 ? ", " + std::to_string(unsaved) + " surface(s) not saved" : std::string())
        << " (exit code " << code << ")\n";
  return code;
}
} // namespace

int runHeadless(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal)
{
  ValidationInputs inputs;
  std::string reportDir;
  CLI::App app(Description, "surfacebench");
  cmdline::configure(app);
  app.footer(Footer);
  app.add_option("REFERENCE", inputs.referenceFolder, "one criterion folder or a folder that holds several")
    ->required();
  app.add_option("RECONSTRUCTION", inputs.reconstructionFolder,
                 "where reconstructions not stored with the reference data are looked for");
  app.add_flag("--rectified", inputs.rectified,
               "use the masks for rectified image coordinates (<N>_MASK_REC_eval.png)");
  app.add_flag("--save-surfaces", inputs.saveSurfaces,
               "save each triangulated reconstruction as <N>_SURFACE.stl in its data-set folder");
  app.add_option("--max-points", inputs.maxPoints, "skip a data set that keeps more than N points")
    ->type_name("N")
    ->check(cmdline::wholeNumber(1, 9223372036854775807LL))
    ->capture_default_str();
  app.add_option("--report", reportDir,
                 "write pictures of the error to DIR: per data set the points coloured by their distance to the "
                 "CT surface (DIR/F/N_distance.png), a histogram of the distances (N_histogram.png), the points "
                 "with their distances as VTK point data (N_distances.vtp, array \"Distance\" in mm) and one page "
                 "DIR/index.md with the statistics; without a display an Xvfb server is started for the pictures")
    ->type_name("DIR")
    ->check(cmdline::nonEmpty());
  try
  {
    if (!cmdline::parse(app, argc, argv, out))
      return exitcode::Success;
  }
  catch (const cmdline::Error& e)
  {
    // "unknown option --fast" as the tool always said it.
    if (e.kind() == cmdline::Error::UnknownOption)
      err << "surfacebench: unknown option " << e.subject() << " (see 'surfacebench --help')" << std::endl;
    else
      err << "surfacebench: " << e.what() << std::endl;
    return exitcode::UsageError;
  }
  inputs.keepDetails = !reportDir.empty();
  if (!isDirectory(inputs.referenceFolder))
  {
    err << "surfacebench: the reference folder " << inputs.referenceFolder << " does not exist" << std::endl;
    return exitcode::InputError;
  }
  if (!inputs.reconstructionFolder.empty() && !isDirectory(inputs.reconstructionFolder))
  {
    err << "surfacebench: the reconstruction folder " << inputs.reconstructionFolder << " does not exist"
        << std::endl;
    return exitcode::InputError;
  }

  // Under an address-space limit (ulimit -v) VTK's threaded backend aborts
  // the process when it cannot start a worker thread; its parallel loops then
  // run on the calling thread, the run's distance workers among them.
  rlimit addressSpace{};
  if (::getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
    vtkSMPTools::SetBackend("Sequential");

  // Information on standard output, warnings and errors on standard error.
  const zeblog::Sink previousLog = zeblog::SetSink([&out, &err](const zeblog::LogMessage& message) {
    std::ostream& stream = message.level == 0 ? out : err;
    stream << zeblog::LevelName(message.level) << ": " << message.text << std::endl;
  });
  Progress display(err, terminal);
  zorv::ProgressBar* progress = zorv::ProgressBar::GetInstance();
  const zorv::ProgressBar::Sink previousProgress =
    progress->SetSink([&display](unsigned int done, unsigned int total) { display.count(done, total); });

  SurfaceBenchValidation validation(zorv::DataStorage::New(),
                                    [&err](const std::string& title, const std::string& text) {
                                      err << title << ": " << text << std::endl;
                                    });
  validation.setNoticeSink([&err](const std::string& text) { err << "surfacebench: " << text << std::endl; });
  const ValidationOutcome outcome = validation.run(inputs);

  progress->SetSink(previousProgress);
  zeblog::SetSink(previousLog);

  if (!outcome.foundFolders)
  {
    err << "surfacebench: " << inputs.referenceFolder << " holds no criterion folder (";
    const char* separator = "";
    for (const std::string& name : SurfaceBenchValidation::criterionFolders())
    {
      err << separator << name;
      separator = ", ";
    }
    err << ")" << std::endl;
    return exitcode::InputError;
  }
  printSummary(out, outcome);
  int code = reportProblems(out, err, outcome);
  if (!reportDir.empty())
  {
    const ReportOutcome report = writeReport(outcome, reportDir);
    for (const std::string& problem : report.problems)
      err << "surfacebench: report: " << problem << "\n";
    out << "surfacebench: report in " << report.page << "\n";
    if (!report.complete && code == exitcode::Success)
      code = exitcode::RuntimeFailure;
  }
  out.flush();
  err.flush();
  return code;
}

} // namespace surfacebench
