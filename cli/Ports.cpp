#include "cli/Ports.h"

#include <cerrno>
#include <cstring>

#include "status/StatusCatalogue.h"
#include "cli/CliCatalogue.h"
#include "framework/core/File.h"
#include "midi/Midi.h"
#include "midi/PortSettings.h"
#include "midi/StoredPort.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/midi/MmSystem.h"

namespace vmx::cli {

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

const char* Name(CMidi& midi, bool output, WORD device) {
  return output ? midi.GetOutDeviceName(device) : midi.GetInDeviceName(device);
}

// The driver's own words for result.
std::string MidiErrorText(MMRESULT result, Language language) {
  if (language != Language::Japanese) return vmx::midi::EnglishErrorText(result);
  char text[256];
  midiOutGetErrorText(result, text, sizeof text);
  return text;
}

UINT Count(CMidi& midi, bool output) { return output ? midi.GetOutDeviceCount() : midi.GetInDeviceCount(); }

// Told once per command, however many ports it resolves.
void TellUnreadableSettings(const std::string& file, const Io& io) {
  static bool told = false;
  const int err = vmx::SettingsReadError(file);
  if (told || err == 0) return;
  told = true;
  const std::string why = err == EFBIG ? RowText(cli_msg::kSettingsTooLarge, io.language)
                                       : RowText(file_error_msg::ForCause(CFileException::CauseFromErrno(err)),
                                                 io.language);
  io.Error(cli_msg::kSettingsUnreadable, {file, why});
}

// Why the instrument may be missing from the list: each system MIDI that
// could not be reached, with its cause, on one line. True when one of them
// is a server that did not answer (a failure, where a missing server is not).
bool TellUnreachedMidi(const Io& io) {
  const auto unreached = vmx::midi::UnreachedSystemMidi();
  if (unreached.empty()) return false;
  using Api = vmx::midi::UnreachedMidi::Api;
  std::string causes;
  bool noAnswer = false;
  for (const auto& u : unreached) {
    if (!causes.empty()) causes += RowText(cli_msg::kListSeparator, io.language);
    if (u.api == Api::Jack && u.error == ETIMEDOUT) {
      causes += MidiErrorText(MIDIERR_NOANSWER, io.language);
      noAnswer = true;
    } else if (u.api == Api::Jack) {
      causes += RowText(u.error == ECONNREFUSED ? cli_msg::kJackNoServer : cli_msg::kJackRefused, io.language);
    } else if (u.error == ENOENT) {
      causes += RowText(cli_msg::kAlsaNoSequencer, io.language);
    } else {
      const bool denied = u.error == EACCES || u.error == EPERM;
      causes += Format(cli_msg::kAlsaRefused, io.language,
                       {denied ? RowText(cli_msg::kNoPermission, io.language) : std::strerror(u.error)});
    }
  }
  io.Error(cli_msg::kSystemMidiUnreached, {causes});
  return noAnswer;
}

// A server that did not answer leaves its ports out of the list: said once
// per command, before a port is looked for in that list.
void TellServerGaveUp(const Io& io) {
  static bool told = false;
  if (told) return;
  for (const auto& u : vmx::midi::UnreachedSystemMidi())
    if (u.error == ETIMEDOUT) {
      told = true;
      io.Error(cli_msg::kSystemMidiUnreached, {MidiErrorText(MIDIERR_NOANSWER, io.language)});
      return;
    }
}

}  // namespace

bool ResolvePort(const std::optional<std::string>& given, bool output, CMidi& midi, const Io& io, WORD& device) {
  TellServerGaveUp(io);
  if (!given) {
    namespace ps = port_settings;
    const std::string file = vmx::SettingsFilePath();
    TellUnreadableSettings(file, io);
    const char* key = output ? ps::kOut : ps::kIn;
    int stored = GetPrivateProfileInt(ps::kSection, key, MIDI_DEVICE_NONE, file.c_str());
    if (stored < 0 || stored > 0xFFFF) {
      // Cast to 16 bits it would name some other port.
      io.Error(cli_msg::kStoredPortOutOfRange, {ps::kSection, key, std::to_string(stored)});
      stored = MIDI_DEVICE_NONE;
    }
    const std::string name = vmx::midi::ReadStoredPortName(output, file);
    // A stored name no longer listed gives a number no device has: the open names the fault.
    device = vmx::midi::StoredPortDevice(static_cast<WORD>(stored), name, vmx::midi::ListedPortNames(midi, output));
    return true;
  }
  if (AllDigits(*given)) {
    // A number no device can have goes to the open, which names the fault.
    device = given->size() > 5 || std::stoul(*given) > 0xFFFF ? 0xFFFF : static_cast<WORD>(std::stoul(*given));
    return true;
  }
  const UINT count = Count(midi, output);
  for (UINT i = 0; i < count; ++i) {
    const char* name = Name(midi, output, static_cast<WORD>(i));
    // The name as the system has it, or as velmorax ports shows it.
    if (name && (*given == name || *given == vmx::EscapeControls(name))) {
      device = static_cast<WORD>(i);
      return true;
    }
  }
  // The system's full name or address, as the user's other tools show it.
  const auto aliases = vmx::midi::PortAliases(output);
  std::vector<WORD> named;
  for (std::size_t i = 0; i < aliases.size() && i < count; ++i)
    for (const std::string& alias : aliases[i])
      if (alias == *given) {
        named.push_back(static_cast<WORD>(i));
        break;
      }
  const char* word = RowText(output ? cli_msg::kOutWord : cli_msg::kInWord, io.language);
  if (named.size() == 1) {
    device = named[0];
    return true;
  }
  if (named.size() > 1) {
    io.Error(cli_msg::kAmbiguousPort, {word, *given});
    return false;
  }
  io.Error(cli_msg::kUnknownPort, {word, *given});
  return false;
}

int RunPorts(const Options&, const Io& io) {
  CMidi midi;
  int code = TellUnreachedMidi(io) ? kExitFailure : kExitOk;
  for (bool output : {true, false}) {
    const UINT count = Count(midi, output);
    for (UINT i = 0; i < count; ++i) {
      if (const char* name = Name(midi, output, static_cast<WORD>(i))) {
        std::fprintf(io.out, "%s %u %s\n", output ? "out" : "in", i, vmx::EscapeControls(name).c_str());
      } else {
        io.Error(midi.m_status);
        code = kExitFailure;
      }
    }
  }
  if (io.FlushOut() != kExitOk) code = kExitFailure;
  return code;
}

}  // namespace vmx::cli
