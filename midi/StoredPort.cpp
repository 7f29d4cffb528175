#include "midi/StoredPort.h"

#include "midi/Midi.h"

namespace vmx::midi {

WORD StoredPortDevice(WORD number, std::string_view name, const std::vector<std::string>& listed) {
  if (number == MIDI_DEVICE_NONE || name.empty()) return number;
  if (number < listed.size() && listed[number] == name) return number;
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed[i] == name) return static_cast<WORD>(i);
  return kUnlistedDevice;
}

std::vector<std::string> ListedPortNames(CMidi& midi, bool output) {
  std::vector<std::string> names;
  const UINT count = output ? midi.GetOutDeviceCount() : midi.GetInDeviceCount();
  for (UINT i = 0; i < count; ++i) {
    const WORD device = static_cast<WORD>(i);
    const char* name = output ? midi.GetOutDeviceName(device) : midi.GetInDeviceName(device);
    names.emplace_back(name ? name : "");
  }
  midi.m_status.Reset();
  return names;
}

}  // namespace vmx::midi
