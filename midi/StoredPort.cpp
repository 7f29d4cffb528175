#include "midi/StoredPort.h"

#include "midi/Midi.h"
#include "midi/PortSettings.h"
#include "platform/Profile.h"

namespace vmx::midi {

WORD StoredPortDevice(WORD number, std::string_view name, const std::vector<std::string>& listed) {
  if (number == MIDI_DEVICE_NONE || name.empty()) return number;
  if (number < listed.size() && listed[number] == name) return number;
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed[i] == name) return static_cast<WORD>(i);
  return kUnlistedDevice;
}

std::string EscapePortName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string UnescapePortName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == '\\' || next == 'n' || next == 'r')) {
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ReadStoredPortName(bool output, const std::string& file) {
  namespace ps = port_settings;
  const std::string plain = GetPrivateProfileString(ps::kSection, output ? ps::kOutName : ps::kInName, "", file.c_str());
  if (!plain.empty()) return plain;
  return UnescapePortName(
      GetPrivateProfileString(ps::kSection, output ? ps::kOutNameEscaped : ps::kInNameEscaped, "", file.c_str()));
}

BOOL WriteStoredPortName(bool output, const std::string& name, const std::string& file) {
  namespace ps = port_settings;
  const char* plainKey = output ? ps::kOutName : ps::kInName;
  const char* escapedKey = output ? ps::kOutNameEscaped : ps::kInNameEscaped;
  const bool breaks = name.find_first_of("\r\n") != std::string::npos;
  const std::string escaped = EscapePortName(name);
  const char* plain = name.empty() || breaks ? nullptr : name.c_str();
  const char* other = name.empty() || !breaks ? nullptr : escaped.c_str();
  return WritePrivateProfileString(ps::kSection, plainKey, plain, file.c_str()) &&
                 WritePrivateProfileString(ps::kSection, escapedKey, other, file.c_str())
             ? TRUE
             : FALSE;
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
