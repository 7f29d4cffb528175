// Where the settings file keeps the chosen MIDI ports: the device numbers of
// the output and the input, absent (read as MIDI_DEVICE_NONE) until chosen,
// and beside each the name of its port (midi/StoredPort.h), which the choice
// follows when other ports come or go.
#pragma once

namespace vmx::port_settings {

inline constexpr const char kSection[] = "MIDI device ID";
inline constexpr const char kOut[] = "Out";
inline constexpr const char kIn[] = "In";
inline constexpr const char kOutName[] = "OutName";
inline constexpr const char kInName[] = "InName";
// A name holding a line break, which no line of the file can carry as it is,
// goes under these keys instead, escaped (midi/StoredPort.h).
inline constexpr const char kOutNameEscaped[] = "OutNameEscaped";
inline constexpr const char kInNameEscaped[] = "InNameEscaped";

}  // namespace vmx::port_settings
