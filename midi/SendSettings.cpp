#include "midi/SendSettings.h"

#include <cstdlib>
#include <limits>

#include "platform/Profile.h"

namespace vmx {

namespace {

std::optional<std::uint64_t> WholeNumber(const std::string& text, std::uint64_t max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  const std::uint64_t v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > max) return std::nullopt;
  return v;
}

}  // namespace

std::optional<unsigned> ParseSendInterval(const std::string& text) {
  const auto v = WholeNumber(text, send_settings::kMaxIntervalMs);
  if (!v) return std::nullopt;
  return static_cast<unsigned>(*v);
}

std::optional<std::uint32_t> ParseSendRate(const std::string& text) {
  const auto v = WholeNumber(text, std::numeric_limits<std::uint32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

SendSettings ResolveSendSettings(const std::string& settingsFile, const SendOverrides& overrides,
                                 std::vector<BadSendSetting>* bad) {
  SendSettings s;
  // An absent key, or no settings file at all, is no fault.
  const auto stored = [&](const char* key) -> std::optional<std::string> {
    if (settingsFile.empty()) return std::nullopt;
    std::string v = GetPrivateProfileString(send_settings::kSection, key, "", settingsFile.c_str());
    if (v.empty()) return std::nullopt;
    return v;
  };
  const auto tell = [&](const char* key, const std::string& value) {
    if (bad) bad->push_back({key, value});
  };

  if (overrides.intervalMs) {
    s.intervalMs = *overrides.intervalMs;
  } else if (const auto v = stored(send_settings::kInterval)) {
    if (const auto ms = ParseSendInterval(*v)) s.intervalMs = *ms;
    else tell(send_settings::kInterval, *v);
  }

  const char* env = std::getenv("VELMORAX_MIDI_RATE");
  if (overrides.bytesPerSecond) {
    s.bytesPerSecond = *overrides.bytesPerSecond;
  } else if (env && *env) {
    s.bytesPerSecond = midi::MidiRateFromEnvironment();
  } else if (const auto v = stored(send_settings::kRate)) {
    if (const auto rate = ParseSendRate(*v)) s.bytesPerSecond = *rate;
    else tell(send_settings::kRate, *v);
  }
  return s;
}

ScopedSendRate::ScopedSendRate(const SendSettings& settings)
    : m_previous(midi::SetMidiRate(settings.bytesPerSecond)) {}

ScopedSendRate::~ScopedSendRate() { midi::SetMidiRate(m_previous); }

}  // namespace vmx
