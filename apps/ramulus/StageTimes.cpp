#include "StageTimes.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
// Linux keeps the process's resident high-water mark in VmHWM and resets it
// to the current size when "5" is written to clear_refs; that gives each
// stage its own peak. Elsewhere the peak since the start is all there is.
void resetPeak()
{
  std::ofstream clear("/proc/self/clear_refs");
  if (clear)
    clear << "5";
}

double highWaterMarkMegabytes()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0)
      return std::strtod(line.c_str() + 6, nullptr) / 1024.0; // kB
  return StageTimes::peakResidentMegabytes();
}
}

void StageTimes::start(const std::string& name)
{
  stop();
  m_running = name;
  resetPeak();
  m_started = std::chrono::steady_clock::now();
}

void StageTimes::stop()
{
  if (m_running.empty())
    return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
  m_stages.push_back(Stage{m_running, seconds, highWaterMarkMegabytes()});
  m_running.clear();
}

double StageTimes::peakResidentMegabytes()
{
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0)
    return 0.0;
  return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

void StageTimes::print(std::ostream& out) const
{
  char line[160];
  std::snprintf(line, sizeof line, "%-22s %10s %14s\n", "stage", "seconds", "peak RSS (MB)");
  out << line;
  double total = 0.0;
  for (const Stage& s : m_stages)
  {
    std::snprintf(line, sizeof line, "%-22s %10.3f %14.1f\n", s.name.c_str(), s.seconds, s.peakMegabytes);
    out << line;
    total += s.seconds;
  }
  std::snprintf(line, sizeof line, "%-22s %10.3f\n", "total", total);
  out << line;
}
