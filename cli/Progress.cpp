#include "cli/Progress.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cli/CliCatalogue.h"
#include "platform/Text.h"

namespace vmx::cli {

Clock SteadyClock() {
  return [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

std::string FormatDuration(double seconds, Language language) {
  if (!(seconds >= 0)) seconds = 0;
  char buf[32];
  if (seconds < 10) {
    std::snprintf(buf, sizeof buf, "%.1f", seconds);
    return Format(cli_msg::kSeconds, language, {buf});
  }
  long total = std::lround(seconds);
  if (total < 60) {
    std::snprintf(buf, sizeof buf, "%ld", total);
    return Format(cli_msg::kSeconds, language, {buf});
  }
  if (total < 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

std::string FormatRate(std::uint64_t bytes, double elapsed, Language language) {
  // Under a tenth of a second the figure says more about the clock than the port.
  if (elapsed < 0.1) return Format(cli_msg::kRate, language, {"-"});
  const double rate = static_cast<double>(bytes) / elapsed;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", rate);
  return Format(cli_msg::kRate, language, {buf});
}

std::string SendProgressLine(std::uint64_t done, std::uint64_t total, double elapsed, Language language) {
  std::string left = "-";
  if (elapsed >= 0.1 && done > 0) {
    const double rate = static_cast<double>(done) / elapsed;
    left = FormatDuration(static_cast<double>(total - std::min(done, total)) / rate, language);
  }
  return Format(cli_msg::kSendProgress, language,
                {std::to_string(done), std::to_string(total), FormatRate(done, elapsed, language), left});
}

std::string ReceiveProgressLine(std::uint64_t done, double flowing, double elapsed, Language language) {
  return Format(cli_msg::kReceiveProgress, language,
                {std::to_string(done), FormatRate(done, flowing, language), FormatDuration(elapsed, language)});
}

ProgressLine::ProgressLine(std::FILE* stream, bool live, Clock clock)
    : m_stream(stream), m_live(live), m_clock(std::move(clock)) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Update(const std::function<std::string()>& make) {
  if (!m_live) return;
  const double now = m_clock();
  if (m_lastDraw && now - *m_lastDraw < 0.1) return;
  m_lastDraw = now;
  // Back to the start of the line, the text, then erase what an older, longer text left.
  std::fprintf(m_stream, "\r%s\x1b[K", vmx::EscapeControls(make()).c_str());
  std::fflush(m_stream);
  m_shown = true;
}

void ProgressLine::Clear() {
  if (!m_shown) return;
  std::fputs("\r\x1b[K", m_stream);
  std::fflush(m_stream);
  m_shown = false;
  m_lastDraw.reset();
}

void ProgressLine::Print(const std::string& text) {
  Clear();
  std::fprintf(m_stream, "%s\n", vmx::EscapeControls(text).c_str());
  std::fflush(m_stream);
}

bool StderrIsTerminal() {
  if (!::isatty(STDERR_FILENO)) return false;
  const char* term = std::getenv("TERM");
  return !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace vmx::cli
