#ifndef RAMULUS_APP_STAGETIMES_H
#define RAMULUS_APP_STAGETIMES_H

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

// Wall time and peak memory of each stage of a command, for the summary
// table that `ramulus demo` and the benchmarks print.
class StageTimes
{
public:
  struct Stage
  {
    std::string name;
    double seconds;
    double peakMegabytes; // peak resident memory of the process during the stage
  };

  void start(const std::string& name);
  void stop();
  const std::vector<Stage>& stages() const { return m_stages; }
  void print(std::ostream& out) const;

  // The process's peak resident memory since it started.
  static double peakResidentMegabytes();

private:
  std::vector<Stage> m_stages;
  std::string m_running;
  std::chrono::steady_clock::time_point m_started;
};

#endif
