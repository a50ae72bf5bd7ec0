#ifndef RAMULUS_TOOLS_PROGRESS_H
#define RAMULUS_TOOLS_PROGRESS_H

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

// The progress line of the command-line tools, in two forms:
// - Steps (begin, end, setFraction): which step is running and for how long.
//   The library runs each step as one call without progress callbacks, so a
//   ticker thread redraws the line ("skeletonizing ... 12 s") while the step
//   runs on the calling thread; the ticker touches nothing but the output. A
//   step that reports how far it is shows a percentage too. Steps are shown
//   on a terminal only.
// - Counts (count): a bar of the steps done out of a total,
//   "[##########          ] 5/10". On a terminal the line is redrawn in place
//   and ended with the last step; elsewhere (a log, a pipe) every count is a
//   line of its own.
// Nothing is shown by a disabled display.
class Progress
{
public:
  // On standard error, as a terminal; quiet unless `enabled`.
  explicit Progress(bool enabled);
  // On `out`, which is a terminal when `terminal` says so.
  Progress(std::ostream& out, bool terminal);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Starts a new step; the previous one ends.
  void begin(const std::string& step);
  // Ends the running step and clears the line.
  void end();
  // The share of the running step done (0 to 1), shown as a percentage;
  // may be called from any thread.
  void setFraction(double done);
  // Shows `done` of `total` steps as a bar; nothing for a total of 0. May be
  // called from any thread.
  void count(unsigned int done, unsigned int total);

  // True when standard error is an interactive terminal.
  static bool terminalAttached();

private:
  void run();
  void draw();

  std::ostream* m_out; // null: disabled
  bool m_terminal;
  std::mutex m_mutex;
  std::string m_step;
  double m_fraction = -1.0; // below 0: not known
  std::chrono::steady_clock::time_point m_started;
  std::atomic<bool> m_stop{false};
  std::thread m_ticker; // started with the first step
};

// A step that ends when it goes out of scope.
class ProgressStep
{
public:
  ProgressStep(Progress& progress, const std::string& step) : m_progress(progress) { m_progress.begin(step); }
  ~ProgressStep() { m_progress.end(); }
  ProgressStep(const ProgressStep&) = delete;
  ProgressStep& operator=(const ProgressStep&) = delete;

private:
  Progress& m_progress;
};

#endif
