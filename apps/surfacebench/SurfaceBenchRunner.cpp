#include "SurfaceBenchRunner.h"

#include <SurfaceBenchValidation.h>
#include <zeblog.h>
#include <zorvDataStorage.h>
#include <zorvProgressBar.h>

#include <iomanip>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace surfacebench
{
namespace
{
const char* const Usage =
  "usage: surfacebench [--rectified] [--save-surfaces] <reference folder> [<reconstruction folder>]";

bool isDirectory(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void drawProgress(std::ostream& err, bool terminal, unsigned int done, unsigned int total)
{
  if (total == 0)
    return;
  const int width = 40;
  const int filled = static_cast<int>(static_cast<unsigned long long>(done) * width / total);
  if (terminal)
    err << "\r";
  err << "[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] " << done << "/" << total;
  if (!terminal || done == total)
    err << "\n";
  err.flush();
}

void printSummary(std::ostream& out, const ValidationOutcome& outcome)
{
  out << "\nSummary\n";
  for (const FolderResult& folder : outcome.folders)
  {
    out << folder.name << ": " << folder.records.size() << " data set(s), results in " << folder.resultFile
        << (folder.mappingFound ? "" : " (mapping.csv not found)") << "\n";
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
} // namespace

int runHeadless(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal)
{
  ValidationInputs inputs;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i)
  {
    const std::string argument = argv[i];
    if (argument == "--rectified")
      inputs.rectified = true;
    else if (argument == "--save-surfaces")
      inputs.saveSurfaces = true;
    else if (argument == "-h" || argument == "--help")
    {
      out << Usage << std::endl;
      return 0;
    }
    else if (!argument.empty() && argument[0] == '-')
    {
      err << "surfacebench: unknown option " << argument << "\n" << Usage << std::endl;
      return 2;
    }
    else
      folders.push_back(argument);
  }
  if (folders.empty() || folders.size() > 2)
  {
    err << Usage << std::endl;
    return 2;
  }
  inputs.referenceFolder = folders[0];
  if (folders.size() == 2)
    inputs.reconstructionFolder = folders[1];
  if (!isDirectory(inputs.referenceFolder))
  {
    err << "surfacebench: the reference folder " << inputs.referenceFolder << " does not exist" << std::endl;
    return 1;
  }
  if (!inputs.reconstructionFolder.empty() && !isDirectory(inputs.reconstructionFolder))
  {
    err << "surfacebench: the reconstruction folder " << inputs.reconstructionFolder << " does not exist"
        << std::endl;
    return 1;
  }

  const zeblog::Sink previousLog = zeblog::SetSink([&out](const zeblog::LogMessage& message) {
    out << zeblog::LevelName(message.level) << ": " << message.text << std::endl;
  });
  zorv::ProgressBar* progress = zorv::ProgressBar::GetInstance();
  const zorv::ProgressBar::Sink previousProgress =
    progress->SetSink([&err, terminal](unsigned int done, unsigned int total) {
      drawProgress(err, terminal, done, total);
    });

  SurfaceBenchValidation validation(zorv::DataStorage::New(),
                                    [&err](const std::string& title, const std::string& text) {
                                      err << title << ": " << text << std::endl;
                                    });
  const ValidationOutcome outcome = validation.run(inputs);

  progress->SetSink(previousProgress);
  zeblog::SetSink(previousLog);

  if (!outcome.foundFolders)
  {
    err << "surfacebench: " << inputs.referenceFolder << " holds no criterion folder (Stereo_SD_d_all, "
        << "Stereo_SD_d_distance, Stereo_SD_d_angle, Stereo_SD_d_smoke, Stereo_SD_d_blood, Stereo_SD_d_complete)"
        << std::endl;
    return 1;
  }
  printSummary(out, outcome);
  out.flush();
  return 0;
}

} // namespace surfacebench
