#ifndef ZORV_PROGRESSBAR_H
#define ZORV_PROGRESSBAR_H

// The process-wide progress bar. Work announces steps with AddStepsToDo and
// reports them with Progress; once the steps done reach the steps to do, the
// bar reports completion and starts afresh at 0 of 0 (so Progress with a
// large number completes it). The display belongs to the host: a sink set
// with SetSink receives (steps done, steps to do) after every change.

#include <functional>

namespace zorv
{

class ProgressBar
{
public:
  using Sink = std::function<void(unsigned int done, unsigned int total)>;

  static ProgressBar* GetInstance();

  void AddStepsToDo(unsigned int steps);
  void Progress(unsigned int steps = 1);
  /// Back to 0 of 0 without reporting.
  void Reset();

  unsigned int GetStepsToDo() const { return m_Total; }
  unsigned int GetStepsDone() const { return m_Done; }
  /// Number of completions since the process started.
  unsigned long GetCompletedCount() const { return m_Completed; }

  /// Installs the display; an empty function removes it. Returns the old one.
  Sink SetSink(Sink sink);

private:
  ProgressBar() = default;
  void Report(unsigned int done, unsigned int total);

  unsigned int m_Total = 0;
  unsigned int m_Done = 0;
  unsigned long m_Completed = 0;
  Sink m_Sink;
};

} // namespace zorv

#endif
