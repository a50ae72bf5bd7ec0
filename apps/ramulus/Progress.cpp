#include "Progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(bool enabled) : m_enabled(enabled)
{
  if (m_enabled)
    m_ticker = std::thread([this] { run(); });
}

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
  if (!m_enabled)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_step = step;
  m_fraction = -1.0;
  m_started = std::chrono::steady_clock::now();
  draw();
}

void Progress::end()
{
  if (!m_enabled)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_step.empty())
    return;
  m_step.clear();
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void Progress::setFraction(double done)
{
  if (!m_enabled)
    return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fraction = done;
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
  if (m_fraction >= 0.0)
    std::fprintf(stderr, "\r\033[K%s ... %.0f %% %.0f s", m_step.c_str(), 100.0 * m_fraction, seconds);
  else
    std::fprintf(stderr, "\r\033[K%s ... %.0f s", m_step.c_str(), seconds);
  std::fflush(stderr);
}
