#include "Progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <ostream>

Progress::Progress(bool enabled) : m_out(enabled ? &std::cerr : nullptr), m_terminal(true) {}

Progress::Progress(std::ostream& out, bool terminal) : m_out(&out), m_terminal(terminal) {}

Progress::~Progress()
{
  end();
  m_stop = true;
  if (m_ticker.joinable())
    m_ticker.join();
}

bool Progress::terminalAttached()
{
  return ::isatty(STDERR_FILENO) == 1;
}

void Progress::begin(const std::string& step)
{
  if (!m_out || !m_terminal)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_step = step;
  m_fraction = -1.0;
  m_started = std::chrono::steady_clock::now();
  if (!m_ticker.joinable())
    m_ticker = std::thread([this] { run(); });
  draw();
}

void Progress::end()
{
  if (!m_out || !m_terminal)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_step.empty())
    return;
  m_step.clear();
  *m_out << "\r\033[K" << std::flush;
}

void Progress::setFraction(double done)
{
  if (!m_out || !m_terminal)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fraction = done;
}

void Progress::count(unsigned int done, unsigned int total)
{
  if (!m_out || total == 0)
    return;
  const int width = 40;
  const int filled = static_cast<int>(static_cast<unsigned long long>(done) * width / total);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_terminal)
    *m_out << "\r\033[K";
  *m_out << "[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] " << done << "/" << total;
  if (!m_terminal || done == total)
    *m_out << "\n";
  m_out->flush();
}

void Progress::run()
{
  while (!m_stop)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_step.empty())
      draw();
  }
}

void Progress::draw()
{
  if (m_step.empty())
    return;
  const double seconds =
    std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
  char elapsed[64];
  if (m_fraction >= 0.0)
    std::snprintf(elapsed, sizeof elapsed, " ... %.0f %% %.0f s", 100.0 * m_fraction, seconds);
  else
    std::snprintf(elapsed, sizeof elapsed, " ... %.0f s", seconds);
  *m_out << "\r\033[K" << m_step << elapsed << std::flush;
}
