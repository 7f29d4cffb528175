// Progress of a transfer on standard error: a line redrawn in place on a
// terminal, nothing but the final line elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cli/Texts.h"

namespace vmx::cli {

// Seconds on a monotonic clock; tests give their own.
using Clock = std::function<double()>;
Clock SteadyClock();

std::string FormatDuration(double seconds, Language language);
// Bytes per second over elapsed seconds; "-" before a rate can be told.
std::string FormatRate(std::uint64_t bytes, double elapsed, Language language);
// Sending: done of total, rate, time left at that rate.
std::string SendProgressLine(std::uint64_t done, std::uint64_t total, double elapsed, Language language);
// Receiving: bytes so far, rate from the first byte to the last, time since the start.
std::string ReceiveProgressLine(std::uint64_t done, double flowing, double elapsed, Language language);

class ProgressLine {
 public:
  // live: redraw in place (standard error is a terminal).
  ProgressLine(std::FILE* stream, bool live, Clock clock);
  ~ProgressLine();

  bool live() const { return m_live; }
  // Redraws with text from make(), at most ten times a second.
  void Update(const std::function<std::string()>& make);
  // Clears the live line so a message can be printed on a line of its own.
  void Clear();
  // Clears the live line and prints text as a line of its own.
  void Print(const std::string& text);

 private:
  std::FILE* m_stream;
  bool m_live;
  Clock m_clock;
  std::optional<double> m_lastDraw;
  bool m_shown = false;
};

// Whether standard error is a terminal that takes a line redrawn in place.
bool StderrIsTerminal();

}  // namespace vmx::cli
