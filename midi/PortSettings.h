// Where the settings file keeps the chosen MIDI ports: the device numbers of
// the output and the input, absent (read as MIDI_DEVICE_NONE) until chosen.
#pragma once

namespace vmx::port_settings {

inline constexpr const char kSection[] = "MIDI device ID";
inline constexpr const char kOut[] = "Out";
inline constexpr const char kIn[] = "In";

}  // namespace vmx::port_settings
