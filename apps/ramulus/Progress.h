#ifndef RAMULUS_APP_PROGRESS_H
#define RAMULUS_APP_PROGRESS_H

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

// Shows on the terminal which step is running and for how long. The library
// runs each step as one call without progress callbacks, so a ticker thread
// redraws one status line ("skeletonizing ... 12 s") while the step runs on
// the calling thread; the ticker touches nothing but the terminal. A step
// that reports how far it is shows a percentage too. Quiet when
// standard error is not a terminal or when the user asked for quiet output.
class Progress
{
public:
  explicit Progress(bool enabled);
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

  // True when standard error is an interactive terminal.
  static bool terminalAttached();

private:
  void run();
  void draw();

  bool m_enabled;
  std::mutex m_mutex;
  std::string m_step;
  double m_fraction = -1.0; // below 0: not known
  std::chrono::steady_clock::time_point m_started;
  std::atomic<bool> m_stop{false};
  std::thread m_ticker;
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
