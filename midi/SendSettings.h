// How dumps go out, for the window's SEND and the terminal's send alike: a
// pause after each message (older instruments drop messages sent back to
// back) and the pace of sending. Both are kept in the settings file under
// [Send]; the terminal's --interval and --rate override them for one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/Pacer.h"

namespace vmx::send_settings {

inline constexpr const char kSection[] = "Send";
inline constexpr const char kInterval[] = "Interval";  // milliseconds after each message (each F7); 0: none
inline constexpr const char kRate[] = "Rate";          // bytes a second; 0: as fast as the port takes them
// Ten minutes between two messages is a mistake.
inline constexpr unsigned kMaxIntervalMs = 600000;

}  // namespace vmx::send_settings

namespace vmx {

struct SendSettings {
  unsigned intervalMs = 0;
  std::uint32_t bytesPerSecond = midi::kCableBytesPerSecond;
  bool operator==(const SendSettings&) const = default;
};

// Values given for one run (the terminal's options).
struct SendOverrides {
  std::optional<unsigned> intervalMs;
  std::optional<std::uint32_t> bytesPerSecond;
};

// A whole decimal number, nothing else: 0 to kMaxIntervalMs, or a rate that
// fits 32 bits. The same for the options and the settings file.
std::optional<unsigned> ParseSendInterval(const std::string& text);
std::optional<std::uint32_t> ParseSendRate(const std::string& text);

// A value of the settings file that is not used, as the front ends tell it.
struct BadSendSetting {
  std::string key;    // send_settings::kInterval or kRate
  std::string value;  // as the file has it
};

// The one rule: a value given for this run, else for the pace the
// environment's VELMORAX_MIDI_RATE (tests and benchmarks), else the settings
// file's [Send] value, else no pause at the cable's 3125 bytes a second. A
// value of the file that is no such number is passed over and listed in bad.
SendSettings ResolveSendSettings(const std::string& settingsFile, const SendOverrides& overrides = {},
                                 std::vector<BadSendSetting>* bad = nullptr);

// While one lives, outputs opened take settings' pace.
class ScopedSendRate {
 public:
  explicit ScopedSendRate(const SendSettings& settings);
  ~ScopedSendRate();
  ScopedSendRate(const ScopedSendRate&) = delete;
  ScopedSendRate& operator=(const ScopedSendRate&) = delete;

 private:
  std::optional<std::uint32_t> m_previous;
};

}  // namespace vmx
