#include "zorvProgressBar.h"

#include <algorithm>

namespace zorv
{

ProgressBar* ProgressBar::GetInstance()
{
  static ProgressBar instance;
  return &instance;
}

void ProgressBar::AddStepsToDo(unsigned int steps)
{
  m_Total += steps;
  Report(m_Done, m_Total);
}

void ProgressBar::Progress(unsigned int steps)
{
  // Saturating: a huge step count completes the bar instead of wrapping.
  m_Done = steps > m_Total - std::min(m_Done, m_Total) ? m_Total : m_Done + steps;
  if (m_Done >= m_Total)
  {
    const unsigned int total = m_Total;
    m_Done = m_Total = 0;
    ++m_Completed;
    Report(total, total);
    return;
  }
  Report(m_Done, m_Total);
}

void ProgressBar::Reset()
{
  m_Done = m_Total = 0;
}

ProgressBar::Sink ProgressBar::SetSink(Sink sink)
{
  std::swap(sink, m_Sink);
  return sink;
}

void ProgressBar::Report(unsigned int done, unsigned int total)
{
  if (m_Sink)
    m_Sink(done, total);
}

} // namespace zorv
