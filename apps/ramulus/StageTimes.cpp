#include "StageTimes.h"

#include <sys/resource.h>

#include <cstdio>

void StageTimes::start(const std::string& name)
{
  stop();
  m_running = name;
  m_started = std::chrono::steady_clock::now();
}

void StageTimes::stop()
{
  if (m_running.empty())
    return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
  m_stages.push_back(Stage{m_running, seconds, peakResidentMegabytes()});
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
